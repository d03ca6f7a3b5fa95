#pragma once
// One change of one property row of the entity editor: the row's index, the
// value set and the value it replaced. The entity is found again by handle
// at every apply and revert.

#include <cstdint>

#include "common/ToolBarParam.h"
#include "engine/map/EntityHandle.h"
#include "engine/undo/UndoManager.h"

class WEntityEditor;

class OperationToolBarChange : public UndoOperation {
public:
    /// The editor's toolbar row and preview follow the value; it must outlive the step.
    OperationToolBarChange(std::int32_t row, const ToolBarParam& newValue, EntityHandle entity, WEntityEditor* editor);

    /// The row's label and " Change": block undo groups changes of one row.
    String name() const override;
    std::int32_t size() const override;
    bool isModification() const override { return true; }
    void apply() override;
    void revert() override;

    const ToolBarParam& newValue() const { return newValue_; }
    const ToolBarParam& oldValue() const { return oldValue_; }

private:
    /// Sets the field to value; what it held goes into replaced.
    void exchange(const ToolBarParam& value, ToolBarParam& replaced);

    std::int32_t row_;
    ToolBarParam oldValue_;
    ToolBarParam newValue_;
    EntityHandle entity_;
    WEntityEditor* editor_;
};
