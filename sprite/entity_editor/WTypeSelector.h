#pragma once
// The "Select Type" dialog of the entity editor's New: the placeable entity
// classes in registration order; Ok or a double click chooses one.

#include "engine/gui/WDialog.h"

class DrawContext;
class WListBox;

class WTypeSelector : public WDialog {
public:
    /// At (100, 100), 180 x 400 over the parent, row 0 selected.
    explicit WTypeSelector(WWindow* parent);
    ~WTypeSelector() override;

    void draw(DrawContext& context) override;
    WListBox* classList() const { return classList_; }

private:
    WListBox* classList_ = nullptr;
};

/// Runs the dialog modally; true (with the name) when a class was chosen with Ok.
bool chooseEntityClass(WWindow* parent, String& className);
