/*
 * Edits the settings that belong to a whole level. A control's event reaches a handler, which
 * takes one of two roads: camera bounds, game type and player limit are pushed as undo steps whose
 * apply and revert write the World, while the other settings are written into the World at once.
 * Those direct edits then either drop the undo history or mark the level as changed outside it.
 * Everything works on the global World and reaches the editor frame through
 * editorstate::editorMain, and either may be null. The controls hold copies of the level's values,
 * so refreshFromLevel has to run whenever another level or an outside edit may have changed them.
 */
#include "editor/WEditorLevelWindow.h"

#include <algorithm>
#include <string>
#include <utility>

#include "editor/EditorState.h"
#include "editor/WEditorMain.h"
#include "editor/WEditorMap.h"
#include "editor/WMinimapSetup.h"
#include "editor/WPlayerSetup.h"
#include "editor/WSpeechSetup.h"
#include "editor/WTeamSetup.h"
#include "engine/file/StringFile.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WPullDown.h"
#include "engine/gui/WText.h"
#include "engine/map/MapProjection.h"
#include "engine/object/Ref.h"
#include "engine/style/Style.h"
#include "game/world/World.h"
#include "script/editor/WTriggerMenu.h"

namespace {

/// The window's rows: a label or control height and the gap below it.
constexpr std::int32_t kLevelRowHeight = 20;
constexpr std::int32_t kLevelRowGap = 4;
constexpr std::int32_t kLevelColumnLeft = 10;

// Steps can be applied or reverted while no editor frame is published, so both pointers are tested
// before the map view is told to repaint.
void redrawEditorMap() {
    if (WEditorMain* frame = editorstate::editorMain) {
        if (frame->mapView() != nullptr) frame->mapView()->invalidate();
    }
}

/// The game type's text; its key where the game texts have none, so the
/// five entries stay apart.
String gameTypeEntry(std::int32_t type) {
    String text = gameTypeName(type);
    return text.empty() ? gameTypeKey(type) : text;
}

}  // namespace

// ---- Undo steps -------------------------------------------------------------------

void OperationChangeCameraBounds::apply() {
    // The four values go in the order of CameraBounds: x0, z0, x1, z1. onMapClick has already
    // sorted them, so the first pair is the lower one on both axes.
    if (theWorld != nullptr) theWorld->map.setPlayArea(newBounds_[0], newBounds_[1], newBounds_[2], newBounds_[3]);
    redrawEditorMap();
}

void OperationChangeCameraBounds::revert() {
    if (theWorld != nullptr) theWorld->map.setPlayArea(oldBounds_[0], oldBounds_[1], oldBounds_[2], oldBounds_[3]);
    redrawEditorMap();
}

// Shared by apply and revert: the World and the pull-down change together, so an undo also moves
// the list back. The type doubles as the list index, which holds because the constructor adds the
// entries in type order from 0.
void OperationChangeGameType::show(std::int32_t type) {
    if (theWorld != nullptr) theWorld->mplayerHeader.gameType = type;
    if (list_ != nullptr) list_->setSelectedIndex(type);
}

// Works as the game type step does: one value goes to both the World and the box, so undo and redo
// keep them equal.
void OperationChangeMaxPlayers::show(std::int32_t value) {
    if (theWorld != nullptr) theWorld->mplayerHeader.maxPlayers = value;
    if (box_ != nullptr) box_->setValue(value);
}

// ---- The window ---------------------------------------------------------------------

WEditorLevelWindow::WEditorLevelWindow(WWindow* parent, const Rect& rect) : WWindow(parent, rect) {
    const std::int32_t right = rect.width() - kLevelColumnLeft;
    std::int32_t top = kLevelColumnLeft;
    // Hands out the next row and moves top on by 24, the row height plus the gap: the first call
    // gives 10 to 30, the second 34 to 54. The order of the calls below is therefore the order on
    // screen, and a control added in between shifts those after it down.
    const auto row = [&top, right]() {
        const Rect r(kLevelColumnLeft, top, right, top + kLevelRowHeight);
        top += kLevelRowHeight + kLevelRowGap;
        return r;
    };
    // The window may be built before there is a level; the controls then start at zero, unchecked
    // or empty until refreshFromLevel fills them. The game type list gets only its entries here,
    // and its selection also comes from refreshFromLevel.
    const World* world = theWorld;
    new WText(this, row(), String("Camera Bounds"), 0);
    new WButton(this, row(), EventCallback(this, &WEditorLevelWindow::onSetTop), String("Set Top"));
    new WButton(this, row(), EventCallback(this, &WEditorLevelWindow::onSetBottom), String("Set Bottom"));
    forceStartHourBox_ = new WCheckBox(this, row(), EventCallback(this, &WEditorLevelWindow::onForceStartHour),
                                       String("Force Start Hour"), world != nullptr && world->forceStartHour != 0);
    new WText(this, row(), String("Start Hour"), 0);
    startHourBox_ = new WIntBox(this, row(), world != nullptr ? world->startHour : 0,
                                EventCallback(this, &WEditorLevelWindow::onStartHour));
    new WText(this, row(), String("Game Type"), 0);
    gameTypeList_ = new WPullDownList(this, row(), EventCallback(this, &WEditorLevelWindow::onGameType));
    std::vector<String> types;
    for (std::int32_t type = 0; type < kGameTypeCount; ++type) types.push_back(gameTypeEntry(type));
    gameTypeList_->setEntries(types);
    new WText(this, row(), String("Max Players (Multiplayer)"), 0);
    maxPlayersBox_ = new WIntBox(this, row(), world != nullptr ? world->mplayerHeader.maxPlayers : 0,
                                 EventCallback(this, &WEditorLevelWindow::onMaxPlayers));
    nukeTriggersBox_ =
        new WCheckBox(this, row(), EventCallback(this, &WEditorLevelWindow::onNukeTriggers),
                      String("Nuke Triggers on Exit"), world != nullptr && world->nukeTriggersOnExit != 0);
    isBunkerBox_ = new WCheckBox(this, row(), EventCallback(this, &WEditorLevelWindow::onIsBunker), String("Is Bunker"),
                                 world != nullptr && world->isBunker != 0);
    allowVehiclesBox_ = new WCheckBox(this, row(), EventCallback(this, &WEditorLevelWindow::onAllowVehicles),
                                      String("Allow Vehicles"), world != nullptr && world->allowVehicles != 0);
    new WButton(this, row(), EventCallback(this, &WEditorLevelWindow::onMinimap), String("Minimap..."));
    new WButton(this, row(), EventCallback(this, &WEditorLevelWindow::onTeam), String("Team..."));
    new WButton(this, row(), EventCallback(this, &WEditorLevelWindow::onPlayer), String("Player..."));
    new WButton(this, row(), EventCallback(this, &WEditorLevelWindow::onSpeechFile), String("Speech File..."));
    new WButton(this, row(), EventCallback(this, &WEditorLevelWindow::onSpeech), String("Speech..."));
    triggersButton_ =
        new WButton(this, row(), EventCallback(this, &WEditorLevelWindow::onTriggers), String("Triggers..."));
    // The path wraps over the rows left below: a column's width cuts most.
    const Rect pathRow = row();
    // This is the twentieth row, so it starts at 10 + 19 * 24 = 466. It reaches down to ten pixels
    // above the window's bottom edge, but in a short window it keeps at least its own row height.
    speechFileText_ =
        new WText(this,
                  Rect(pathRow.left, pathRow.top, pathRow.right,
                       std::max(pathRow.bottom, static_cast<std::int32_t>(rect.height()) - kLevelColumnLeft)),
                  world != nullptr ? world->mplayerHeader.speechFilePath : String(), Style::kWrappedLeft);
}

WEditorLevelWindow::~WEditorLevelWindow() = default;

// Passing true to setChecked makes the boxes send their change events, so onForceStartHour and
// setLevelFlag run during a refresh. Both compare with the stored value first; without that,
// merely opening Level mode would drop the history or mark the level as modified.
void WEditorLevelWindow::refreshFromLevel() {
    if (theWorld == nullptr) return;
    const World& world = *theWorld;
    speechFileText_->setText(world.mplayerHeader.speechFilePath);
    forceStartHourBox_->setChecked(world.forceStartHour != 0, true);
    startHourBox_->setValue(world.startHour);
    gameTypeList_->setSelectedIndex(world.mplayerHeader.gameType);
    maxPlayersBox_->setValue(world.mplayerHeader.maxPlayers);
    nukeTriggersBox_->setChecked(world.nukeTriggersOnExit != 0, true);
    isBunkerBox_->setChecked(world.isBunker != 0, true);
    allowVehiclesBox_->setChecked(world.allowVehicles != 0, true);
}

void WEditorLevelWindow::disarm() {
    setTopPending_ = 0;
    setBottomPending_ = 0;
}

// ---- Camera bounds ----------------------------------------------------------------

void WEditorLevelWindow::onSetTop(ButtonPressEvent*) { setTopPending_ = 1; }

void WEditorLevelWindow::onSetBottom(ButtonPressEvent*) { setBottomPending_ = 1; }

// Does nothing unless Set Top or Set Bottom was pressed before. When there is no level or frame it
// returns with the request still armed, so a later click can serve it.
void WEditorLevelWindow::onMapClick(const Integer3& position) {
    if (setTopPending_ == 0 && setBottomPending_ == 0) return;
    WEditorMain* frame = editorstate::editorMain;
    if (theWorld == nullptr || frame == nullptr) return;
    const MapProjection& projection = theWorld->map.projection();
    // The click is taken to its screen point and back onto the plane at kBoundsPlaneHeight. The
    // bounds thus depend on the place clicked on screen and not on the height of the map position
    // that the press reported.
    const Vector3 click = projection.screenToWorldFloat(projection.worldToScreenInt(position), kBoundsPlaneHeight);
    const CameraBounds old = theWorld->map.getPlayArea();
    // Bounds changed since (undone, a new level) start again from their own corners.
    if (!cornersKnown_ || cornersGave_ != old) {
        bottomCorner_ = {old[0], old[1]};
        topCorner_ = {old[2], old[3]};
    }
    // Take bounds 50, 50, 100, 100. Set Top at (10, 20) leaves the bottom corner at (50, 50) and
    // gives 10, 20, 50, 50. Set Bottom at (80, 90) then still knows the top corner as (10, 20) and
    // gives 10, 20, 80, 90. Reading the corners back from the sorted bounds would have used (50,
    // 50) as the top and lost the first click.
    if (setTopPending_ != 0)
        topCorner_ = {click.x, click.z};
    else
        bottomCorner_ = {click.x, click.z};
    const CameraBounds bounds{std::min(bottomCorner_[0], topCorner_[0]), std::min(bottomCorner_[1], topCorner_[1]),
                              std::max(bottomCorner_[0], topCorner_[0]), std::max(bottomCorner_[1], topCorner_[1])};
    // Remembered for the comparison at the next click: only while the map still has exactly these
    // bounds do the stored corners count.
    cornersGave_ = bounds;
    cornersKnown_ = true;
    // The play area is not written here; that is left to the step's apply, so first use and redo
    // take the same path.
    frame->undoManager.push(std::make_unique<OperationChangeCameraBounds>(old, bounds));
    disarm();
}

// ---- Start hour -------------------------------------------------------------------

void WEditorLevelWindow::startHourChanged() {
    // Callers must have checked theWorld, as it is dereferenced without a test.
    World& world = *theWorld;
    if (world.forceStartHour != 0) {
        // A negative hour darkens the World for good; a later hour must light it again.
        world.alwaysDark = 0;
        world.initTimeOfDay();
    }
    // Done whether or not the hour is forced, because onForceStartHour also comes here after
    // switching the forcing off and resetting the clock itself.
    world.map.rebuildRenderLists();
    if (WEditorMain* frame = editorstate::editorMain) {
        frame->invalidate();
        frame->undoManager.resetDirty();
    }
}

void WEditorLevelWindow::onForceStartHour(CheckBoxChangeEvent* event) {
    if (theWorld == nullptr || event == nullptr) return;
    World& world = *theWorld;
    const std::uint8_t forced = event->checked ? 1 : 0;
    // Opening the mode sets the box from the level: that alone is no change.
    if (world.forceStartHour == forced) return;
    // The flag has to be stored before startHourChanged, which reads it to decide whether the
    // clock is set again.
    world.forceStartHour = forced;
    if (forced == 0) {
        // The dark a negative forced hour left goes with the forcing.
        world.alwaysDark = 0;
        world.initTimeOfDay();
    }
    startHourChanged();
}

void WEditorLevelWindow::onStartHour(TextChangedEvent*) {
    if (theWorld == nullptr) return;
    // Hours are held between -1 and 23: 30 becomes 23 and -5 becomes -1. The result is written
    // back to the box, so it shows what was stored. The hour is kept even while it is not forced,
    // and then leaves the clock alone.
    const std::int32_t hour = std::max(std::min(startHourBox_->getValue(), 23), -1);
    theWorld->startHour = hour;
    startHourBox_->setValue(hour);
    startHourChanged();
}

// ---- Multiplayer ------------------------------------------------------------------

void WEditorLevelWindow::onGameType(WindowEvent*) {
    WEditorMain* frame = editorstate::editorMain;
    const std::int32_t type = gameTypeList_->getSelectedIndex();
    // A negative index means that no entry is selected; it must not reach the World as a game
    // type.
    if (theWorld == nullptr || frame == nullptr || type < 0) return;
    frame->undoManager.push(
        std::make_unique<OperationChangeGameType>(theWorld->mplayerHeader.gameType, type, gameTypeList_));
}

void WEditorLevelWindow::onMaxPlayers(TextChangedEvent*) {
    WEditorMain* frame = editorstate::editorMain;
    if (theWorld == nullptr || frame == nullptr) return;
    // The old value is read from the World, since the box already holds the new one when this
    // runs.
    frame->undoManager.push(std::make_unique<OperationChangeMaxPlayers>(theWorld->mplayerHeader.maxPlayers,
                                                                        maxPlayersBox_->getValue(), maxPlayersBox_));
}

// ---- Level flags --------------------------------------------------------------------

void WEditorLevelWindow::setLevelFlag(std::uint8_t& flag, bool on) {
    // Stores exactly 0 or 1 so that the comparison below is reliable. Unlike the start hour, a
    // flag leaves the undo history alone and only marks the level as changed.
    const std::uint8_t value = on ? 1 : 0;
    // Opening the mode sets the box from the level: that alone is no change.
    if (flag == value) return;
    flag = value;
    if (WEditorMain* frame = editorstate::editorMain) frame->markChangedOutsideUndo();
}

void WEditorLevelWindow::onNukeTriggers(CheckBoxChangeEvent* event) {
    if (theWorld != nullptr && event != nullptr) setLevelFlag(theWorld->nukeTriggersOnExit, event->checked);
}

void WEditorLevelWindow::onIsBunker(CheckBoxChangeEvent* event) {
    if (theWorld != nullptr && event != nullptr) setLevelFlag(theWorld->isBunker, event->checked);
}

void WEditorLevelWindow::onAllowVehicles(CheckBoxChangeEvent* event) {
    if (theWorld != nullptr && event != nullptr) setLevelFlag(theWorld->allowVehicles, event->checked);
}

// ---- Speech file and setup windows ------------------------------------------------

void WEditorLevelWindow::onSpeechFile(ButtonPressEvent*) {
    if (theWorld == nullptr) return;
    String path = theWorld->mplayerHeader.speechFilePath;
    // The current path goes in as the dialog's starting value and the chosen one comes back in the
    // same variable. A cancelled dialog leaves the level, the text and the history as they were.
    if (!openFileBox(getRoot(), path, String("Select speech file"))) return;
    theWorld->mplayerHeader.speechFilePath = path;
    speechFileText_->setText(path);
    theWorld->loadSpeechFile(path);
    if (WEditorMain* frame = editorstate::editorMain) frame->undoManager.resetDirty();
}

namespace {

/// The level as a save would write it; empty when it cannot be written.
std::string levelBytes() {
    if (theWorld == nullptr) return std::string();
    Ref<StringFile> file = makeRef<StringFile>();
    if (!theWorld->writeWorldFile(file.get(), nullptr, nullptr, nullptr)) return std::string();
    // The length is passed explicitly, so a zero byte in the text would not cut the copy short.
    // The copy also outlives the file, which is released on return.
    return std::string(file->text().c_str(), file->text().length());
}

}  // namespace

void WEditorLevelWindow::runSetup(WWindow* setup) {
    // The snapshot has to come before execute, as the setup windows edit the live level. An empty
    // snapshot means the comparison cannot be trusted and counts as a change; a level that can no
    // longer be written afterwards differs from its snapshot and counts as one too.
    const std::string before = levelBytes();
    setup->execute();
    // The setups' edits have no steps: the history goes only when one of them changed the level.
    if (before.empty() || levelBytes() != before) {
        if (WEditorMain* frame = editorstate::editorMain) frame->undoManager.resetDirty();
    }
}

void WEditorLevelWindow::onMinimap(ButtonPressEvent*) { runSetup(new WMinimapSetup(getRoot())); }

void WEditorLevelWindow::onTeam(ButtonPressEvent*) { runSetup(new WTeamSetup(getRoot(), Rect(100, 100, 500, 500))); }

void WEditorLevelWindow::onPlayer(ButtonPressEvent*) {
    runSetup(new WPlayerSetup(getRoot(), Rect(100, 100, 500, 500)));
}

void WEditorLevelWindow::onSpeech(ButtonPressEvent*) { runSetup(new WSpeechSetup(getRoot())); }

void WEditorLevelWindow::onTriggers(ButtonPressEvent*) {
    // The trigger menu is given the level's own triggers, so without a level there is nothing to
    // open it on.
    if (theWorld == nullptr) return;
    runSetup(new WTriggerMenu(getRoot(), Rect(50, 50, 750, 550), theWorld->triggers));
}
