/*
 * Lists the map's tile groups and lets the user select, switch on, fill, create and delete them.
 * One class serves both the manual and the automatic groups, and automatic_ picks the table for
 * the map calls. A clicked row is turned back into a group number in currentGroup_, which the
 * buttons then act on; a negative value means none. Selecting a group's tiles goes through the
 * undo manager, while the other edits change the map directly and are reported by groupsChanged.
 */
#include "editor/WEditorGroupWindow.h"

#include <memory>
#include <string>
#include <vector>

#include "editor/EditorState.h"
#include "editor/TileOperations.h"
#include "editor/WEditorMain.h"
#include "editor/WEditorMap.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WListBox.h"
#include "engine/undo/UndoManager.h"
#include "engine/window/KeyState.h"
#include "game/world/World.h"

namespace {

MapManager* groupWindowMap() { return theWorld != nullptr ? &theWorld->map : nullptr; }

void redrawGroupWindowMap() {
    if (WEditorMain* frame = editorstate::editorMain) {
        if (frame->mapView() != nullptr) frame->mapView()->invalidate();
    }
}

}  // namespace

WEditorGroupWindow::WEditorGroupWindow(WWindow* parent, const Rect& rect, UndoManager& undoManager, bool automatic)
    : WWindow(parent, rect), undoManager_(undoManager), automatic_(automatic) {
    const std::int32_t w = rect.width();
    const std::int32_t h = rect.height();
    // The automatic window leaves out the top two buttons, so the rest moves up by 40: the select
    // button sits at 0 there and at 40 in the manual window.
    const std::int32_t d = automatic ? 0 : 40;
    if (!automatic) {
        new WButton(this, Rect(5, 0, w - 5, 18), EventCallback(this, &WEditorGroupWindow::onAddSelected),
                    String("Add Selected Tiles To Group"));
        new WButton(this, Rect(5, 20, w - 5, 38), EventCallback(this, &WEditorGroupWindow::onRemoveSelected),
                    String("Remove Selected From Group"));
    }
    new WButton(this, Rect(5, d, w - 5, d + 18), EventCallback(this, &WEditorGroupWindow::onSelectGroupTiles),
                String("Select Tiles In Current Group"));
    new WButton(this, Rect(5, d + 20, w - 5, d + 36), EventCallback(this, &WEditorGroupWindow::onEnableAll),
                String("Enabled All Groups"));
    groupList_ = new WListBox(this, Rect(5, d + 40, w - 5, h - 60));
    if (!automatic) {
        new WButton(this, Rect(5, h - 55, w / 2 - 5, h - 35), EventCallback(this, &WEditorGroupWindow::onNewGroup),
                    String("New Group"));
        new WButton(this, Rect(w / 2 + 5, h - 55, w - 5, h - 35),
                    EventCallback(this, &WEditorGroupWindow::onDeleteGroup), String("Delete Group"));
    }
    refreshList();
}

WEditorGroupWindow::~WEditorGroupWindow() = default;

std::int32_t WEditorGroupWindow::groupCount() const {
    // The manual table has a fixed size, so unnamed entries count too; the automatic count follows
    // the map and is 0 without one.
    if (!automatic_) return MapManager::kManualGroupCount;
    const MapManager* map = groupWindowMap();
    return map != nullptr ? static_cast<std::int32_t>(map->autoGroups().size()) : 0;
}

void WEditorGroupWindow::refreshList() {
    std::vector<WListItem*> rows;
    const MapManager* map = groupWindowMap();
    const std::int32_t count = map != nullptr ? groupCount() : 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const auto index = static_cast<std::uint16_t>(i);
        const String name = map->getGroupName(index, automatic_);
        // Unnamed groups get no row, so a row's position in the list is not its group number.
        if (name.empty()) continue;
        // State 0 means on, anything else off. Group 3 named "Walls" reads "3(On) Walls";
        // takeRowGroup depends on this form, with no blank before the name.
        const std::string row = std::to_string(i) + (map->getGroupState(index, automatic_) != 0 ? "(Off) " : "(On) ") +
                                std::string(name.c_str());
        rows.push_back(new WStdItem(Point(0, kRowHeight), nullptr, String(row.c_str()),
                                    EventCallback(this, &WEditorGroupWindow::onRowSelected),
                                    EventCallback(this, &WEditorGroupWindow::onRowActivated), true, 0, false));
    }
    groupList_->setItems(rows);
}

std::int32_t WEditorGroupWindow::findGroupByName(const String& name) const {
    const MapManager* map = groupWindowMap();
    if (map == nullptr) return -1;
    const std::int32_t count = groupCount();
    // The manual search skips 0, the number onRemoveSelected gives to tiles that leave their
    // group. The first match wins, so names need to be unique.
    for (std::int32_t i = automatic_ ? 0 : 1; i < count; ++i) {
        if (map->getGroupName(static_cast<std::uint16_t>(i), automatic_) == name) return i;
    }
    return -1;
}

void WEditorGroupWindow::takeRowGroup(WindowEvent* event) {
    const auto* row = event != nullptr ? dynamic_cast<const WStdItem*>(event->window) : nullptr;
    // An event that comes from no row keeps the current group.
    if (row == nullptr) return;
    const std::string text(row->itemText().c_str());
    const std::size_t blank = text.find(' ');
    // Cuts at the first blank only, so names may contain blanks: "3(On) North Wall" has it at
    // index 5 and gives "North Wall". A name that is no longer found gives -1.
    currentGroup_ = blank == std::string::npos ? -1 : findGroupByName(String(text.substr(blank + 1).c_str()));
}

void WEditorGroupWindow::switchOn(std::int32_t group) {
    if (MapManager* map = groupWindowMap())
        map->setGroupState(static_cast<std::uint16_t>(group), 0, automatic_, false, 0, 0);
}

void WEditorGroupWindow::groupsChanged() {
    // These edits have no undo step that could show the map as modified, so the main window is
    // told directly.
    if (WEditorMain* frame = editorstate::editorMain) frame->markChangedOutsideUndo();
    redrawGroupWindowMap();
}

void WEditorGroupWindow::onRowSelected(WindowEvent* event) { takeRowGroup(event); }

void WEditorGroupWindow::onRowActivated(WindowEvent* event) {
    // Must run before refreshList, which replaces the row the event points to.
    takeRowGroup(event);
    if (currentGroup_ < 0) return;
    switchOn(currentGroup_);
    refreshList();
    groupsChanged();
}

void WEditorGroupWindow::onAddSelected(ButtonPressEvent*) {
    // Without a current group there is no number to give the tiles.
    MapManager* map = groupWindowMap();
    // The sign is tested before the cast, since -1 as a 16-bit number would become group 65535.
    if (map == nullptr || currentGroup_ < 0) return;
    map->setSelectedTilesGroup(static_cast<std::uint16_t>(currentGroup_), false);
    groupsChanged();
}

void WEditorGroupWindow::onRemoveSelected(ButtonPressEvent*) {
    MapManager* map = groupWindowMap();
    if (map == nullptr) return;
    // Group 0 takes the selected tiles out of whatever group they are in, so no current group is
    // needed.
    map->setSelectedTilesGroup(0, false);
    groupsChanged();
}

void WEditorGroupWindow::onSelectGroupTiles(ButtonPressEvent*) {
    if (currentGroup_ < 0 || groupWindowMap() == nullptr) return;
    // Either Shift or Control key keeps the present selection and adds the group's tiles to it.
    const bool keep = isKeyDown(key::kLeftShift) || isKeyDown(key::kRightShift) || isKeyDown(key::kLeftControl) ||
                      isKeyDown(key::kRightControl);
    undoManager_.push(
        std::make_unique<OperationSelectTiles>(static_cast<std::uint16_t>(currentGroup_), automatic_, keep));
    switchOn(currentGroup_);
    // Redraws without groupsChanged, so selecting a group does not mark the map as changed.
    redrawGroupWindowMap();
    refreshList();
    if (WEditorMain* frame = editorstate::editorMain) frame->updateSelectionStatus();
}

void WEditorGroupWindow::onEnableAll(ButtonPressEvent*) {
    MapManager* map = groupWindowMap();
    if (map == nullptr) return;
    const std::int32_t count = automatic_ ? groupCount() : static_cast<std::int32_t>(MapManager::kManualGroupCount);
    // Runs over the whole table, so groups without a name, which have no row, are switched on as
    // well.
    for (std::int32_t i = 0; i < count; ++i)
        map->setGroupState(static_cast<std::uint16_t>(i), 0, automatic_, false, 0, 0);
    refreshList();
    groupsChanged();
}

void WEditorGroupWindow::onNewGroup(ButtonPressEvent*) {
    MapManager* map = groupWindowMap();
    if (map == nullptr) return;
    String name;
    // Asks until the name is unused, because rows are matched to groups by name. An empty answer
    // leaves without changing anything.
    for (;;) {
        name = inputBox(this, String("Group Name"), String());
        if (name.empty()) return;
        if (findGroupByName(name) < 0) break;
    }
    const std::int32_t group = map->findFreeManualGroup(false);
    if (group < 0) {
        errorBox(this, String("No free group"));
        return;
    }
    // Set only once a free number is found, so a full table keeps the earlier current group.
    currentGroup_ = group;
    const auto index = static_cast<std::uint16_t>(group);
    map->setGroupName(index, name, false);
    switchOn(group);
    // The tiles selected at this moment become the new group's first members.
    map->setSelectedTilesGroup(index, false);
    refreshList();
    groupsChanged();
}

void WEditorGroupWindow::onDeleteGroup(ButtonPressEvent*) {
    MapManager* map = groupWindowMap();
    if (map == nullptr || currentGroup_ < 0) return;
    const auto index = static_cast<std::uint16_t>(currentGroup_);
    // The empty name is what removes the group from the list, as refreshList skips unnamed ones;
    // its tiles are then released separately.
    map->setGroupName(index, String(), automatic_);
    map->clearGroupFromTiles(index, automatic_);
    // The number no longer stands for a listed group, so the buttons that need one do nothing
    // until another row is chosen.
    currentGroup_ = -1;
    refreshList();
    groupsChanged();
}
