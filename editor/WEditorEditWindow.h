#pragma once
// The level editor's entity edit window (Entity Edit mode): for the one
// selected entity its owner, its type and name and a property row per field
// the level editor may change. Every change of a row is an undo step.

#include <cstdint>

#include "common/ToolBarParam.h"
#include "engine/gui/WWindow.h"
#include "engine/undo/UndoManager.h"

class Event;
class WText;
class WToolBar;

class WEditorEditWindow : public WWindow {
public:
    WEditorEditWindow(WWindow* parent, const Rect& rect);
    ~WEditorEditWindow() override;

    void draw(DrawContext& context) override;
    bool isTransparent() const override { return true; }
    void layout() override;

    /// Both lines and the rows again from the entity selection.
    void refresh();
    /// Shows "Player: " and the owner's name of the first selected entity, or nothing.
    void refreshPlayerLine();
    /// The toolbar's change: one step on the undo stack.
    void onParamChanged(Event* event);

    WToolBar* toolBar() const { return toolBar_; }
    WText* playerText() const { return playerText_; }
    WText* nameText() const { return nameText_; }

private:
    WToolBar* toolBar_ = nullptr;
    WText* playerText_ = nullptr;
    WText* nameText_ = nullptr;
};

/// A change of one property row of the first selected entity. It keeps copies
/// of both row records and finds the entity and the row again when it runs,
/// so it outlives both.
class OperationEntityEdit : public UndoOperation {
public:
    OperationEntityEdit(std::int32_t paramIndex, const ToolBarParam& newValue);
    String name() const override { return newValue_.label + " Change"; }
    std::int32_t size() const override { return 308; }
    bool isModification() const override { return true; }
    void apply() override;
    void revert() override;

private:
    /// Sets value into the entity, its previous value into replaced, and shows value in the row.
    void exchange(const ToolBarParam& value, ToolBarParam& replaced);

    std::int32_t paramIndex_;
    ToolBarParam oldValue_;
    ToolBarParam newValue_;
};
