// The level editor's "File", "Edit" and "View" drop lists and the edit
// commands they share with the keys.

#include <memory>

#include "common/Options.h"
#include "editor/EditorState.h"
#include "editor/EntityOperations.h"
#include "editor/TileOperations.h"
#include "editor/WEditorMain.h"
#include "editor/WEditorMap.h"
#include "editor/WMinimapDlg.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WPullDown.h"
#include "engine/gui/WText.h"
#include "engine/map/MapEditorHooks.h"
#include "game/world/World.h"

namespace {

// The lists hang directly below the top bar.
constexpr std::int32_t kMenuTop = WEditorMain::kTopBarHeight;
constexpr std::int32_t kMenuRowHeight = 18;
constexpr std::int32_t kMenuRuleHeight = 8;

/// A "View" item: its label and the settings field it flips; a null field
/// is one of the two values kept outside the settings.
struct ViewToggle {
    // Also the key by which onViewItem finds the row again from the pressed item's text, so two
    // items must not share a label.
    const char* label;
    // A pointer to member, so one handler can read and flip whichever Options field the row names.
    bool Options::*field;
    // Whether onViewItem redraws the map view after the flip.
    bool redraws;
};

// Named because rows without a field are told apart by label in both viewValue and onViewItem; the
// table and those tests must use the same text.
constexpr const char* kLevelColorGhostingLabel = "Level Color Ghosting";
constexpr const char* kStippleRevealLabel = "Stipple Reveal";
/// Opens a minimap dialog; it flips nothing.
constexpr const char* kShowMiniMapLabel = "Show Mini Map";

/// The "View" list in order; an empty label is a rule.
const std::vector<ViewToggle>& viewToggles() {
    // Built on the first call and kept from then on. A new row with a field needs nothing more,
    // but a new row without one needs its own branch in viewValue and onViewItem, or it is taken
    // for Stipple Reveal.
    static const std::vector<ViewToggle> toggles{
        {"Origin", &Options::viewOrigin, true},
        {"Region", &Options::viewRegion, true},
        {"Camera Boundary", &Options::viewCameraBoundary, true},
        {"Place Height Guide", &Options::viewPlaceHeight, true},
        {"Show Floor Tile Grid", &Options::viewTileGrid, true},
        {"", nullptr, false},
        {"Placement Bounding Box", &Options::viewPlacementBB, true},
        {"Selection Bounding Box", &Options::viewSelectedTileBB, true},
        {"Show Tile Graphic", &Options::viewGraphic, true},
        {"Show Tile Bounding Box", &Options::viewBBox, true},
        {"Show Tile Poly", &Options::viewPoly, true},
        {"Show Level Zones", &Options::viewZones, true},
        {"Show Invisible Objects", &Options::viewInvisibleEntities, true},
        {"Show Invisible Tiles", &Options::viewInvisibleTiles, true},
        {"", nullptr, false},
        {"Level Ghosting", &Options::viewLevelGhosting, true},
        {kLevelColorGhostingLabel, nullptr, true},
        {"Flag Coloring", &Options::viewFlags, true},
        {"Only show tiles on current level", &Options::viewLevelHiding, true},
        {"Reveal Cursor Position", &Options::viewReveal, true},
        {kStippleRevealLabel, nullptr, true},
        {"Enable Roof Popping", &Options::viewRoofPopping, true},
        {"Floor Hiding", &Options::viewFloorHiding, true},
        {"Enable Occlusion", &Options::viewOcclusion, true},
        {"", nullptr, false},
        {"Antialiased Sprites", &Options::aaSprites, true},
        {"Antialiased Tiles", &Options::aaTiles, true},
        {"Dynamic Lighting", &Options::dynamicLight, true},
        {"Smooth Shading", &Options::smoothShade, true},
        {"Dynamic Shadows", &Options::dynamicShadow, true},
        {"", nullptr, false},
        {kShowMiniMapLabel, nullptr, false},
        {"Show Tile Info Pop Up", &Options::viewTileInfo, false},
    };
    return toggles;
}

// Compares the text and not the pointers, so equal labels match wherever they are stored.
bool isLabel(const ViewToggle& toggle, const char* label) { return String(toggle.label) == String(label); }

/// The value a "View" item shows checked.
bool viewValue(const ViewToggle& toggle) {
    // Applies the member pointer to the shared settings record.
    if (toggle.field != nullptr) return Options::instance().*(toggle.field);
    if (isLabel(toggle, kLevelColorGhostingLabel)) return MapDrawOptions::current().levelColorGhosting;
    // Reached by whatever has no field and is not the ghosting row, which is meant to be Stipple
    // Reveal. Without a world it shows unchecked.
    return theWorld != nullptr && theWorld->map.getDrawingValue() == 1;
}

void addRule(WPullDown* menu) { menu->addEntry(new WPullDownSeperator(Point(0, kMenuRuleHeight))); }

// The shortcut is text beside the label; the key itself is answered in handleKey, so a change
// there must be repeated here.
void addItem(WPullDown* menu, const String& label, const char* shortcut, const EventCallback& command) {
    menu->addEntry(
        new WPullDownItem(Point(0, kMenuRowHeight), nullptr, label, String(shortcut), EventCallback(), command, true));
}

}  // namespace

// ---- Drop lists --------------------------------------------------------------------

WPullDown* WEditorMain::newMenu(std::int32_t left, std::int32_t width) {
    // One list at a time: a second title press replaces the first list.
    if (WPullDown* old = openMenu()) old->close(DialogResult::kCancel);
    // The list starts just its two margins high, before entries are added. The left edge and width
    // are in the frame's coordinates: 10 and 180 span 10 to 190. The frame is its parent, and
    // callers do not delete it.
    return new WPullDown(this, Rect(left, kMenuTop, left + width, kMenuTop + 2 * WPullDown::kMargin));
}

// Returns the open list or null. A list that was closed but not yet deleted is skipped, so newMenu
// does not close it a second time.
WPullDown* WEditorMain::openMenu() const {
    for (WWindow* child = firstChild(); child != nullptr; child = child->next()) {
        auto* menu = dynamic_cast<WPullDown*>(child);
        if (menu != nullptr && !menu->hasState(kDeletePending)) return menu;
    }
    return nullptr;
}

void WEditorMain::showFileMenu(ButtonPressEvent* event) {
    (void)event;
    WPullDown* menu = newMenu(10, 180);
    addItem(menu, String("New"), "Ctrl+N", EventCallback(this, &WEditorMain::onNewItem));
    addItem(menu, String("Open"), "Ctrl+O", EventCallback(this, &WEditorMain::onOpenItem));
    addItem(menu, String("Open Tiles Only"), "", EventCallback(this, &WEditorMain::onOpenTilesOnlyItem));
    addItem(menu, String("Save"), "Ctrl+S", EventCallback(this, &WEditorMain::onSaveItem));
    addItem(menu, String("Save As"), "", EventCallback(this, &WEditorMain::onSaveAsItem));
    addRule(menu);
    addItem(menu, String("Quit"), "Ctrl+Q", EventCallback(this, &WEditorMain::onQuitItem));
}

void WEditorMain::showEditMenu(ButtonPressEvent* event) {
    (void)event;
    WPullDown* menu = newMenu(60, 290);
    // The names are read as the list is built, and it is built anew on each title press, so they
    // fit the undo list of that moment.
    addItem(menu, String("Undo ") + undoManager.undoName(), "Ctrl+Z", EventCallback(this, &WEditorMain::onUndoItem));
    addItem(menu, String("Redo ") + undoManager.redoName(), "Ctrl+Y", EventCallback(this, &WEditorMain::onRedoItem));
    addItem(menu, String("Block Undo"), "Alt+Z", EventCallback(this, &WEditorMain::onBlockUndoItem));
    addItem(menu, String("Block Redo"), "Alt+Y", EventCallback(this, &WEditorMain::onBlockRedoItem));
    addRule(menu);
    addItem(menu, String("Undo Options ..."), "", EventCallback(this, &WEditorMain::onUndoOptionsItem));
    addRule(menu);
    addItem(menu, String("Cut"), "Ctrl+X", EventCallback(this, &WEditorMain::onCutItem));
    addItem(menu, String("Copy"), "Ctrl+C", EventCallback(this, &WEditorMain::onCopyItem));
    addItem(menu, String("Paste"), "Ctrl+V", EventCallback(this, &WEditorMain::onPasteItem));
    addRule(menu);
    addItem(menu, String("Select All"), "Ctrl+A", EventCallback(this, &WEditorMain::onSelectAllItem));
    addItem(menu, String("UnSelect"), "Ctrl+U", EventCallback(this, &WEditorMain::onUnselectItem));
    addRule(menu);
    addItem(menu, String("Delete Entities"), "", EventCallback(this, &WEditorMain::onDeleteEntitiesItem));
    addItem(menu, String("Delete Leaked Entities"), "", EventCallback(this, &WEditorMain::onDeleteLeakedItem));
    addRule(menu);
    addItem(menu, String("Resize Map"), "", EventCallback(this, &WEditorMain::onResizeItem));
}

void WEditorMain::showViewMenu(ButtonPressEvent* event) {
    (void)event;
    WPullDown* menu = newMenu(110, 240);
    for (const ViewToggle& toggle : viewToggles()) {
        if (toggle.label[0] == '\0') {
            addRule(menu);
            continue;
        }
        // The minimap row holds no value and has a command of its own, so it must be told apart
        // before its state is asked for.
        const bool miniMap = isLabel(toggle, kShowMiniMapLabel);
        const EventCallback command = miniMap ? EventCallback(this, &WEditorMain::onShowMiniMapItem)
                                              : EventCallback(this, &WEditorMain::onViewItem);
        // The test for the minimap comes first and cuts off viewValue, which would otherwise
        // report the Stipple Reveal state for it. The remaining rows show their current value as a
        // check mark.
        menu->addEntry(new WPullDownItem(Point(0, kMenuRowHeight), nullptr, String(toggle.label),
                                         !miniMap && viewValue(toggle), EventCallback(), command, true));
    }
}

void WEditorMain::onViewItem(WindowEvent* event) {
    // One handler serves all the toggles, so the pressed item has to come from the event. A null
    // event or a window of another type gives null here and nothing is flipped.
    const auto* item = dynamic_cast<const WPullDownItem*>(event != nullptr ? event->window : nullptr);
    if (item == nullptr) return;
    for (const ViewToggle& toggle : viewToggles()) {
        // Rules have an empty label and can match no item; the first row with the item's text is
        // the one that was pressed.
        if (toggle.label[0] == '\0' || item->itemText() != String(toggle.label)) continue;
        if (toggle.field != nullptr) {
            Options& options = Options::instance();
            options.*(toggle.field) = !(options.*(toggle.field));
            // The map's copies follow the record; the file keeps it at the next save.
            options.changed();
        } else if (isLabel(toggle, kLevelColorGhostingLabel)) {
            // This value lives in the map's drawing options, outside the settings record, so
            // options.changed() is not called for it.
            bool& value = MapDrawOptions::current().levelColorGhosting;
            value = !value;
        } else if (theWorld != nullptr) {
            // Toggles between 0 and 1, where anything other than 1 counts as off: a value of 2
            // becomes 1.
            theWorld->map.setDrawingValue(theWorld->map.getDrawingValue() == 1 ? 0 : 1);
        }
        // Of the rows that reach this handler, just the tile info pop up goes without a redraw.
        if (toggle.redraws) mapView()->invalidate();
        return;
    }
}

void WEditorMain::onShowMiniMapItem(WindowEvent* event) {
    (void)event;
    // The frame is the dialog's parent, and the dialog gets the map view it works with.
    new WMinimapDlg(this, Rect(0, 0, 400, 400), mapView());
}

// ---- File commands -------------------------------------------------------------------

void WEditorMain::onNewItem(WindowEvent* event) {
    (void)event;
    newLevel();
}

void WEditorMain::onOpenItem(WindowEvent* event) {
    (void)event;
    openMission(false);
    mapView()->invalidate();
}

void WEditorMain::onOpenTilesOnlyItem(WindowEvent* event) {
    (void)event;
    // When nothing was opened, the current level keeps its path.
    if (!openMission(true)) return;
    // The entities stayed behind: saving must not overwrite the file they came from.
    missionPath = String(kNoMissionPath);
    // The shown path has to follow the change just made to missionPath.
    refreshPathText();
    mapView()->invalidate();
}

// Shared by Ctrl+S and the Save item. The tiles outside the play area are flagged first so that
// the saved file holds the flags. Returns false when there is no world, otherwise what saveMission
// answers.
bool WEditorMain::saveWithBorder() {
    if (theWorld == nullptr) return false;
    theWorld->map.flagTilesOutsideArea();
    return saveMission(false);
}

void WEditorMain::onSaveItem(WindowEvent* event) {
    (void)event;
    saveWithBorder();
}

void WEditorMain::onSaveAsItem(WindowEvent* event) {
    (void)event;
    saveMission(true);
}

void WEditorMain::onQuitItem(WindowEvent* event) { closeCancel(event); }

// ---- Edit commands ---------------------------------------------------------------------

void WEditorMain::pushStep(std::unique_ptr<UndoOperation> step) {
    // Ownership passes to the undo manager and step is empty afterwards. No caller runs the step
    // itself, so pushing it is what carries the command out; the redraw then shows its effect.
    undoManager.push(std::move(step));
    mapView()->invalidate();
}

// The switch on which the edit commands depend: the two entity modes use entity steps, and the
// others, Level and Zone included, use tile steps.
bool WEditorMain::inEntityModes() const {
    return mapView_->mode == WEditorMap::PlaceEntity || mapView_->mode == WEditorMap::EditEntities;
}

// Gathers the complete selection to learn whether it is empty, so the cost grows with the number
// of selected tiles.
bool WEditorMain::hasSelectedTiles() const {
    if (theWorld == nullptr) return false;
    TileRecordList tiles;
    theWorld->map.getSelectedTiles(tiles);
    return !tiles.empty();
}

// Chosen by mode and not by what is selected. The command becomes a step on the undo list, as copy
// and paste do.
void WEditorMain::cut() {
    if (inEntityModes())
        pushStep(std::make_unique<OperationCutEntity>());
    else
        pushStep(std::make_unique<OperationCut>());
}

// Copying is a step on the undo list as well, although it is not an edit of the map as such.
void WEditorMain::copy() {
    if (inEntityModes())
        pushStep(std::make_unique<OperationCopyEntity>());
    else
        pushStep(std::make_unique<OperationCopy>());
}

// The tile step is given the drag box's first element at the moment of pasting; the entity step
// takes no position.
void WEditorMain::paste() {
    if (inEntityModes())
        pushStep(std::make_unique<OperationPasteEntity>());
    else
        pushStep(std::make_unique<OperationPaste>(mapView_->dragBox[0]));
}

void WEditorMain::selectAll() {
    // Entities have no select-all step.
    if (!inEntityModes())
        pushStep(std::make_unique<OperationSelectTiles>());
    else
        mapView_->invalidate();
}

// Builds the step without pushing it and hands ownership to the caller. For tiles it is the same
// step type that selectAll uses, here with an empty box and false to clear the selection.
std::unique_ptr<UndoOperation> WEditorMain::unselectStep() const {
    if (inEntityModes()) return std::make_unique<OperationUnSelectEntity>();
    return std::make_unique<OperationSelectTiles>(Box3(), false);
}

void WEditorMain::unselect() { pushStep(unselectStep()); }

void WEditorMain::onUndoItem(WindowEvent* event) {
    (void)event;
    // The undo manager is called directly, not through pushStep, so the redraw has to be asked for
    // here. Ctrl+Z gets it from handleKey's true result instead.
    undoManager.undo();
    mapView()->invalidate();
}

void WEditorMain::onRedoItem(WindowEvent* event) {
    (void)event;
    undoManager.redo();
    mapView()->invalidate();
}

void WEditorMain::onBlockUndoItem(WindowEvent* event) {
    (void)event;
    // Block undo also bypasses pushStep and needs its own redraw.
    undoManager.undoBlock();
    mapView()->invalidate();
}

void WEditorMain::onBlockRedoItem(WindowEvent* event) {
    (void)event;
    undoManager.redoBlock();
    mapView()->invalidate();
}

void WEditorMain::onUndoOptionsItem(WindowEvent* event) {
    (void)event;
    // The dialog works on the frame's own undo manager, so the options it changes apply to the
    // steps already recorded there.
    auto* dialog = new WUndoOptionsDialog(this, undoManager);
    dialog->execute();
}

void WEditorMain::onCutItem(WindowEvent* event) {
    (void)event;
    cut();
}

void WEditorMain::onCopyItem(WindowEvent* event) {
    (void)event;
    copy();
}

void WEditorMain::onPasteItem(WindowEvent* event) {
    (void)event;
    paste();
}

void WEditorMain::onSelectAllItem(WindowEvent* event) {
    (void)event;
    selectAll();
}

void WEditorMain::onUnselectItem(WindowEvent* event) {
    (void)event;
    unselect();
}

void WEditorMain::onDeleteEntitiesItem(WindowEvent* event) {
    (void)event;
    if (theWorld == nullptr) return;
    theWorld->resetEntities();
    // The list holds handles of entities that are now gone. The key commands test it for emptiness
    // before they act, so leaving it filled would let them run on nothing.
    editorstate::selectedEntities.clear();
    // Gone for good: no step can bring them back, and the level counts as changed.
    undoManager.resetDirty();
    // Comes after the clearing, so the status reflects the empty selection.
    updateSelectionStatus();
}

void WEditorMain::onDeleteLeakedItem(WindowEvent* event) {
    (void)event;
    if (theWorld == nullptr) return;
    theWorld->deleteLeakedEntities();
    // The deletion did not go through a step, so the undo list is reset here too.
    undoManager.resetDirty();
    mapView()->invalidate();
}

void WEditorMain::onResizeItem(WindowEvent* event) {
    (void)event;
    resizeLevel();
}
