#pragma once
// The Auto Group and Man Group windows: the named groups of one of the map's
// two group tables in a list, the undoable selection of a group's tiles and
// switching groups On. The manual form also makes, fills, empties and
// deletes groups; those edits change the map directly, outside the undo stack.

#include <cstdint>

#include "engine/gui/WWindow.h"

class ButtonPressEvent;
class UndoManager;
class WListBox;
class WindowEvent;

class WEditorGroupWindow : public WWindow {
public:
    static constexpr std::int32_t kRowHeight = 18;

    /// automatic: the automatic table and each tile's autoGroup; otherwise
    /// the manual table and manualGroup. The undo stack outlives the window.
    WEditorGroupWindow(WWindow* parent, const Rect& rect, UndoManager& undoManager, bool automatic);
    ~WEditorGroupWindow() override;

    void draw(DrawContext&) override {}
    bool isTransparent() const override { return true; }
    void layout() override {}

    /// One row per named group: "<number>(On) <name>" or "<number>(Off) <name>".
    void refreshList();
    /// The first number of the window's table named so; -1 when none.
    std::int32_t findGroupByName(const String& name) const;

    void onRowSelected(WindowEvent* event);
    void onRowActivated(WindowEvent* event);
    void onAddSelected(ButtonPressEvent* event);
    void onRemoveSelected(ButtonPressEvent* event);
    void onSelectGroupTiles(ButtonPressEvent* event);
    void onEnableAll(ButtonPressEvent* event);
    void onNewGroup(ButtonPressEvent* event);
    void onDeleteGroup(ButtonPressEvent* event);

    std::int32_t currentGroup() const { return currentGroup_; }
    bool automatic() const { return automatic_; }
    WListBox* groupList() const { return groupList_; }

private:
    /// The numbers the window lists: the automatic table's size, or 1024.
    std::int32_t groupCount() const;
    /// The current group from a row's text: the name after its first blank.
    void takeRowGroup(WindowEvent* event);
    void switchOn(std::int32_t group);
    /// A group edit no step records: the level is modified, the map redrawn.
    void groupsChanged();

    UndoManager& undoManager_;
    WListBox* groupList_ = nullptr;
    std::int32_t currentGroup_ = -1;
    bool automatic_;
};
