/*
 * Runs the level editor's main frame: it builds the top bar, map view, height slider, mode bar and
 * one tool panel per mode, and publishes itself as editorstate::editorMain for the tool windows. A
 * mode button leads to setMode, which closes all panels and then opens the one wanted. Cursor
 * events from the map move the placement preview or drag the selected entities, the latter as undo
 * steps. Undo steps and edits made outside the undo stack both end in refreshPathText, which shows
 * unsaved work as a "*" after the path. The hooks and option flags set on construction are shared
 * with the rest of the program and must be taken back by leaveSharedState.
 */
#include "editor/WEditorMain.h"

#include <algorithm>
#include <cstdio>

#include "common/Options.h"
#include "editor/EditorState.h"
#include "editor/EntityOperations.h"
#include "editor/WEditorEditWindow.h"
#include "editor/WEditorEntityWindow.h"
#include "editor/WEditorGroupWindow.h"
#include "editor/WEditorLevelWindow.h"
#include "editor/WEditorMap.h"
#include "editor/WEditorSelectWindow.h"
#include "editor/WEditorTileWindow.h"
#include "editor/WEditorToolPanel.h"
#include "editor/WEditorZoneWindow.h"
#include "editor/WHeightSlider.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/display/DrawContext.h"
#include "engine/font/Font.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WColorButtons.h"
#include "engine/gui/WColorPicker.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WText.h"
#include "engine/map/MapViewOptions.h"
#include "engine/style/Style.h"
#include "game/entity/Entity.h"
#include "game/world/World.h"

static_assert(WEditorMap::kFrameCounterRoom > WFPSBox::kWidth,
              "the map's tile panel leaves the frame counter its corner");

namespace {

constexpr std::int32_t kUndoByteLimit = 1000000;
constexpr std::int32_t kNoLevelLimit = -1;

// A mode's number is its index here, in kMapModes, in modeButtons_ and in toolWindows_, so all
// four must keep the same order. Both group modes give the map mouse mode 0, the same as Select;
// the map's mode alone therefore cannot tell which editor mode is on, and currentMode asks the
// buttons instead.
constexpr std::array<const char*, WEditorMain::kModeCount> kModeLabels{
    "Select", "Tile", "Entity", "Entity Edit", "Auto Group", "Man Group", "Level", "Zone"};

/// The map view's mouse mode for each editor mode.
constexpr std::array<std::int32_t, WEditorMain::kModeCount> kMapModes{0, 1, 2, 3, 0, 0, 6, 7};

/// The start path of the first "Open": "def_mission" of "/c:/def_mission.txt".
String startBrowsePath() {
    Dictionary settings;
    settings.Load(String("/c:/def_mission.txt"));
    const String path = settings.lookup(String("def_mission"));
    // An empty lookup falls back to kNoMissionPath, so the path line and the file dialogs never
    // start from an empty string.
    return path.empty() ? String(WEditorMain::kNoMissionPath) : path;
}

}  // namespace

// The leading :: is needed: without it the name would find this method again and the call would
// recurse without end.
ColorVector WEditorMain::Hooks::heightBandColor(std::int32_t height) const { return ::heightBandColor(height); }

WEditorMain::WEditorMain(WWindow* parent, std::function<void()> onLeave)
    : WWindow(parent, Rect(0, 0, parent != nullptr ? parent->width() : 0, parent != nullptr ? parent->height() : 0)),
      undoManager(EventCallback(this, &WEditorMain::onDirtyChanged), kUndoByteLimit, kNoLevelLimit),
      onLeave_(std::move(onLeave)) {
    setText(String("editor"));
    // The installed pointer refers to a member of this frame, so it must be withdrawn before the
    // frame is destroyed; leaveSharedState does that.
    MapEditorHooks::install(&hooks_);
    browsePath = startBrowsePath();
    missionPath = browsePath;
    // Both flags are set before Options::changed() is called, so that whatever it updates already
    // sees the editor as active.
    Options::instance().editorActive = true;
    MapViewOptions::current().inEditor = true;
    // Copies the "editor." switches into the map's options.
    Options::instance().changed();
    focus();

    // The bar's texts and boxes are made with empty rectangles here and get their places from the
    // onParentResized call further down.
    buildTopBar();
    mapView_ = new WEditorMap(this, &viewer_, Rect(kToolWidth, kToolTop, width() - 34, height() - 4),
                              EventCallback(this, &WEditorMain::onMapEvent));
    heightSlider_ = new WHeightSlider(this, Rect(width() - 32, 2, width() - 2, height() - 2),
                                      EventCallback(this, &WEditorMain::onHeightChanged));
    buildModeBar();
    // The panels sit in the frame's coordinates. The windows placed in them use the panel's own,
    // which is why their rectangles start at 0, 0 and are height() - kToolTop high.
    const Rect toolRect(0, kToolTop, kToolWidth, height());
    for (std::size_t i = 0; i < toolWindows_.size(); ++i)
        toolWindows_[i] = new WEditorToolPanel(this, toolRect, String(kModeLabels[i]));
    // The panels' titles give way to the windows that fill them.
    toolWindows_[TileMode]->setText(String());
    tileWindow_ = new WEditorTileWindow(toolWindows_[TileMode], Rect(0, 0, kToolWidth, toolRect.height()));
    toolWindows_[SelectMode]->setText(String());
    selectWindow_ = new WEditorSelectWindow(toolWindows_[SelectMode], Rect(0, 0, kToolWidth, toolRect.height()));
    entityWindow_ = new WEditorEntityWindow(toolWindows_[EntityMode], Rect(0, 0, kToolWidth, height() - kToolTop));
    editWindow_ = new WEditorEditWindow(toolWindows_[EntityEditMode], Rect(0, 0, kToolWidth, height() - kToolTop));
    levelWindow_ = new WEditorLevelWindow(toolWindows_[LevelMode], Rect(0, 0, kToolWidth, height() - kToolTop));
    zoneWindow_ = new WEditorZoneWindow(toolWindows_[ZoneMode], Rect(0, 0, kToolWidth, height() - kToolTop));
    // One class serves both group modes; the last argument picks the automatic or the manual
    // table. Both windows push their steps onto this frame's undo stack.
    autoGroupWindow_ = new WEditorGroupWindow(toolWindows_[AutoGroupMode], Rect(0, 0, kToolWidth, height() - kToolTop),
                                              undoManager, true);
    manGroupWindow_ = new WEditorGroupWindow(toolWindows_[ManGroupMode], Rect(0, 0, kToolWidth, height() - kToolTop),
                                             undoManager, false);
    // Their own windows cover these panels, title line included.
    for (const EditorMode mode : {EntityMode, EntityEditMode, AutoGroupMode, ManGroupMode, LevelMode, ZoneMode})
        toolWindows_[mode]->setText(String());
    fpsBox_ = new WFPSBox(this);
    // Called with the frame's own size once all parts exist, so the first layout and later resizes
    // share one set of formulas.
    onParentResized(Point(width(), height()));

    // Published only after the windows are built: code that finds the frame through this pointer
    // goes straight on to its map view and undo stack.
    editorstate::editorMain = this;
    resetForNewLevel(emptyLevelBounds());
    // "Stipple Reveal" starts off with every editor window; level changes keep it.
    if (theWorld != nullptr) theWorld->map.setDrawingValue(0);
}

// Closing and destruction both lead to leaveSharedState. Whichever comes first clears the global
// pointer, and the second call then returns at once.
WEditorMain::~WEditorMain() { leaveSharedState(); }

void WEditorMain::onClose() { leaveSharedState(); }

void WEditorMain::leaveSharedState() {
    // If another editor frame has taken over the pointer, the shared flags and the preview are its
    // own and must stay.
    if (editorstate::editorMain != this) return;
    editorstate::editorMain = nullptr;
    // The preview is the editor's; the placement choice itself outlives it.
    removePlacementPrototype();
    // Only this frame's hooks are withdrawn; hooks that someone else installed since then stay in
    // place.
    if (&MapEditorHooks::current() == &hooks_) MapEditorHooks::install(nullptr);
    Options::instance().editorActive = false;
    MapViewOptions::current().inEditor = false;
    // Has to follow the two flags, as in the constructor, so that the options are worked out again
    // without the editor.
    Options::instance().changed();
}

WButton* WEditorMain::triggersButton() const {
    return levelWindow_ != nullptr ? levelWindow_->triggersButton() : nullptr;
}

void WEditorMain::buildTopBar() {
    struct MenuTitle {
        const char* label;
        EventCallback command;
    };
    const std::array<MenuTitle, 4> menus{{{"File", EventCallback(this, &WEditorMain::showFileMenu)},
                                          {"Edit", EventCallback(this, &WEditorMain::showEditMenu)},
                                          {"View", EventCallback(this, &WEditorMain::showViewMenu)},
                                          {"Tools", EventCallback(this, &WEditorMain::showToolsMenu)}}};
    for (std::size_t i = 0; i < menus.size(); ++i) {
        // The titles start at 10, 60, 110 and 160, each 50 wide, so the last ends at 210, just
        // before the path text at 215.
        const auto left = static_cast<std::int32_t>(10 + 50 * i);
        new WButton(this, Rect(left, 2, left + 50, 22), menus[i].command, String(menus[i].label));
    }
    // Right-aligned: a long path keeps its file name and the "*" of unsaved work in view.
    pathText_ = new WText(this, Rect(), String(), Style::kRight);
    infoText_ = new WText(this, Rect(), String(), 0);
    selectionText_ = new WText(this, Rect(), String(), 0);
    saveNoteText_ = new WText(this, Rect(), String(), 0);
    entPathButton_ = new WButton(this, Rect(), EventCallback(this, &WEditorMain::onEntPathButton), String("..."));
    cursorText_ = new WText(this, Rect(), String(), 0);
    gridLabel_ = new WText(this, Rect(), String("Grid Res:"), 0);
    gridBox_ = new WIntBox(this, Rect(), 1, EventCallback(this, &WEditorMain::onGridChanged));
    colorButton_ = new WColorPickButton(this, Rect(), editorstate::mapBackgroundColor,
                                        EventCallback(this, &WEditorMain::onColorPicked), String());
    // The info line, the selection line and the save note share one rectangle, so at most one of
    // them may be visible at a time. They start hidden; setMode and hideSaveNote decide which one
    // shows.
    infoText_->hide();
    selectionText_->hide();
    saveNoteText_->hide();
    entPathButton_->hide();
    showGridResolution();
}

void WEditorMain::buildModeBar() {
    modeBar_ = new WGroupBox(this, Rect(0, kTopBarHeight, width() - 35, kToolTop));
    for (std::size_t i = 0; i < modeButtons_.size(); ++i) {
        modeButtons_[i] = new WCheckBox(modeBar_, Rect(), EventCallback(this, &WEditorMain::onModeButton),
                                        String(kModeLabels[i]), false);
    }
    layoutModeButtons();
    modeBar_->selectCheckBox(modeButtons_[TileMode]);
}

void WEditorMain::layoutModeButtons() {
    // A hundred pixels each where the bar has room; narrower frames share the bar out, so all eight show.
    const auto count = static_cast<std::int32_t>(modeButtons_.size());
    // A frame 800 wide has a bar of 765, which gives (765 - 10) / 8 = 94 pixels per button; at
    // 1024 the quotient is 122 and the limit of 100 applies.
    const std::int32_t each = std::min(100, (modeBar_->width() - 10) / count);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t left = 5 + each * i;
        modeButtons_[static_cast<std::size_t>(i)]->setRect(Rect(left, 5, left + each, 25));
    }
}

void WEditorMain::onParentResized(const Point& parentSize) {
    // Scrolling by key is stopped before any rectangle changes, so that it does not run on through
    // the new layout.
    if (mapView_ != nullptr) mapView_->stopKeyScroll();
    setRect(Rect(rect().left, rect().top, rect().left + parentSize.x, rect().top + parentSize.y));
    const std::int32_t w = parentSize.x;
    const std::int32_t h = parentSize.y;
    const std::int32_t d = w - 280;
    // The path (with the "*" of unsaved work) takes a little over half of what lies between the
    // menu titles and the cursor box; the info line the rest.
    const std::int32_t split = 215 + (d - 215) * 11 / 20;
    pathText_->setRect(Rect(215, 0, split, 20));
    infoText_->setRect(Rect(split + 5, 0, d, 20));
    selectionText_->setRect(Rect(split + 5, 0, d, 20));
    saveNoteText_->setRect(Rect(split + 5, 0, d, 20));
    entPathButton_->setRect(Rect(w - 298, 3, w - 281, 17));
    cursorText_->setRect(Rect(w - 275, 0, w - 160, 20));
    // Four pixels wider on the left than its place: the label's text needs 54.
    gridLabel_->setRect(Rect(w - 159, 0, w - 105, 20));
    gridBox_->setRect(Rect(w - 100, 0, w - 80, 20));
    colorButton_->setRect(Rect(w - 75, 2, w - 35, 18));
    // In the map's bottom right corner: at the top bar's end it lay over the
    // colour button and the height slider's top.
    if (fpsBox_ != nullptr) fpsBox_->moveTo(Point(w - 34 - WFPSBox::kWidth, h - 4 - WFPSBox::kHeight));
    // The same edges as in the constructor: 34 pixels on the right are left to the height slider
    // and 4 at the bottom to the frame. A change to one place must be made in the other too.
    if (mapView_ != nullptr) mapView_->setRect(Rect(kToolWidth, kToolTop, w - 34, h - 4));
    if (heightSlider_ != nullptr) heightSlider_->setRect(Rect(w - 32, 2, w - 2, h - 2));
    if (modeBar_ != nullptr) {
        modeBar_->setRect(Rect(0, kTopBarHeight, w - 35, kToolTop));
        layoutModeButtons();
    }
    for (WEditorToolPanel* tool : toolWindows_) {
        if (tool != nullptr) tool->setRect(Rect(0, kToolTop, kToolWidth, h));
    }
    if (tileWindow_ != nullptr) tileWindow_->setRect(Rect(0, 0, kToolWidth, h - kToolTop));
    if (selectWindow_ != nullptr) selectWindow_->setRect(Rect(0, 0, kToolWidth, h - kToolTop));
    if (entityWindow_ != nullptr) entityWindow_->setRect(Rect(0, 0, kToolWidth, h - kToolTop));
    if (editWindow_ != nullptr) editWindow_->setRect(Rect(0, 0, kToolWidth, h - kToolTop));
    if (levelWindow_ != nullptr) levelWindow_->setRect(Rect(0, 0, kToolWidth, h - kToolTop));
    if (zoneWindow_ != nullptr) zoneWindow_->setRect(Rect(0, 0, kToolWidth, h - kToolTop));
    invalidate();
}

void WEditorMain::draw(DrawContext& context) {
    Style* drawStyle = style();
    if (drawStyle == nullptr) return;
    // The background goes first, since the frame around the map and the grey outlines are drawn
    // over it. The sunken frame lies two pixels outside the map view, where the view's own drawing
    // does not cover it.
    drawStyle->fillRect(context, Rect(0, 0, width(), height()), drawStyle->color_windowFill, true);
    if (mapView_ != nullptr) {
        const Rect& view = mapView_->rect();
        drawStyle->drawSunkenFrame(context, Rect(view.left - 2, view.top - 2, view.right + 2, view.bottom + 2), false);
    }
    const Color grey(120, 120, 120, 255);
    // The outline of infoText_ is drawn even while that text is hidden, and so also frames the
    // selection line and the save note, which use the same rectangle.
    for (const WText* text : {pathText_, infoText_, cursorText_}) {
        if (text != nullptr) context.rect(text->rect(), grey, 0, nullptr);
    }
}

// ---- Modes ----------------------------------------------------------------------

std::int32_t WEditorMain::currentMode() const {
    // The selected button is the only record of the editor mode. The answer is -1 when the bar's
    // current button is none of these.
    for (std::size_t i = 0; i < modeButtons_.size(); ++i) {
        if (modeBar_->current() == modeButtons_[i]) return static_cast<std::int32_t>(i);
    }
    return -1;
}

void WEditorMain::setMode(std::int32_t mode) {
    // Closing comes before the range check, so a mode out of range leaves all panels closed while
    // the map's mouse mode and the selected button stay as they were. It also hides the info line,
    // the selection line and the path button, which is why they are shown only further down.
    closeToolWindows();
    if (mode < 0 || mode >= kModeCount) return;
    const auto index = static_cast<std::size_t>(mode);
    // The button edits the path of one entity, so it appears only when exactly one is selected.
    if (mode == EntityEditMode && editorstate::selectedEntities.size() == 1) entPathButton_->show();
    mapView_->mode = kMapModes[index];
    modeBar_->selectCheckBox(modeButtons_[index]);
    toolWindows_[index]->show();
    if (mode == TileMode) infoText_->show();
    if (mode == SelectMode) selectWindow_->refreshFromLevel();
    if (mode == EntityMode) openEntityWindow();
    if (mode == EntityEditMode) openEditWindow();
    if (mode == AutoGroupMode) openAutoGroupWindow();
    if (mode == ManGroupMode) openManGroupWindow();
    if (mode == LevelMode) openLevelWindow();
    if (mode == ZoneMode) openZoneWindow();
    // The save's note keeps the line until the level changes.
    if (saveNoteText_->isVisible()) {
        infoText_->hide();
        selectionText_->hide();
    }
    mapView_->invalidate();
}

void WEditorMain::openEntityWindow() {
    toolWindows_[EntityMode]->show();
    entityWindow_->showPlayerName();
    selectionText_->show();
    // The preview entity exists only while Entity mode is open: it is made again here and removed
    // by closeEntityWindow, so it does not stay on the map in other modes.
    rebuildPlacementPrototype();
}

void WEditorMain::closeEntityWindow() {
    toolWindows_[EntityMode]->hide();
    selectionText_->hide();
    removePlacementPrototype();
}

void WEditorMain::openEditWindow() {
    toolWindows_[EntityEditMode]->show();
    // The selection may have changed in another mode, so the window is brought up to date each
    // time it opens.
    editWindow_->refresh();
    selectionText_->show();
}

void WEditorMain::closeEditWindow() {
    toolWindows_[EntityEditMode]->hide();
    selectionText_->hide();
}

void WEditorMain::openLevelWindow() {
    toolWindows_[LevelMode]->show();
    levelWindow_->refreshFromLevel();
}

void WEditorMain::closeLevelWindow() {
    // A corner armed by Set Top or Set Bottom must not survive leaving the mode, or the first map
    // click after coming back would move the camera bounds.
    levelWindow_->disarm();
    toolWindows_[LevelMode]->hide();
}

void WEditorMain::openZoneWindow() {
    toolWindows_[ZoneMode]->show();
    zoneWindow_->refresh();
}

void WEditorMain::closeZoneWindow() { toolWindows_[ZoneMode]->hide(); }

void WEditorMain::openAutoGroupWindow() {
    // The rows are built from the group table at each opening, so groups named or switched while
    // the panel was closed show correctly.
    autoGroupWindow_->refreshList();
    toolWindows_[AutoGroupMode]->show();
}

void WEditorMain::closeAutoGroupWindow() { toolWindows_[AutoGroupMode]->hide(); }

void WEditorMain::openManGroupWindow() {
    manGroupWindow_->refreshList();
    toolWindows_[ManGroupMode]->show();
}

void WEditorMain::closeManGroupWindow() { toolWindows_[ManGroupMode]->hide(); }

void WEditorMain::closeToolWindows() {
    // All closers run whatever mode is on, so each must be harmless for a panel that is already
    // closed. The Select and Tile panels have no closer of their own and are hidden by the loop
    // below.
    closeEntityWindow();
    closeEditWindow();
    closeLevelWindow();
    closeZoneWindow();
    closeAutoGroupWindow();
    closeManGroupWindow();
    for (WEditorToolPanel* tool : toolWindows_) tool->hide();
    infoText_->hide();
    selectionText_->hide();
    // Ends a map gesture begun in the old mode before the new mode's mouse handling takes over.
    mapView_->clearGesture();
    entPathButton_->hide();
}

void WEditorMain::onModeButton(CheckBoxChangeEvent* event) {
    for (std::size_t i = 0; i < modeButtons_.size(); ++i) {
        // The event names the button that changed; its index is the mode to enter. A window that
        // is not one of the mode buttons changes nothing.
        if (event->window == modeButtons_[i]) {
            setMode(static_cast<std::int32_t>(i));
            return;
        }
    }
}

void WEditorMain::showFittingInfo(const std::vector<String>& texts) { showFitting(*selectionText_, texts); }

// Takes the first text that fits the line, so callers list them from the fullest to the shortest.
// If none fits, the last one is used all the same; an empty list leaves the line alone, and
// without a font the first text is taken.
void WEditorMain::showFitting(WText& line, const std::vector<String>& texts) {
    if (texts.empty()) return;
    const Font* font = line.labelFont();
    for (const String& text : texts) {
        if (font == nullptr || font->textSize(text).x <= line.width()) {
            line.setText(text);
            return;
        }
    }
    line.setText(texts.back());
}

void WEditorMain::updateSelectionStatus() {
    // Hidden first and shown again only in the branch for a single entity, so it cannot remain
    // from an earlier selection.
    entPathButton_->hide();
    const std::size_t count = editorstate::selectedEntities.size();
    if (count == 1) {
        String path;
        if (theWorld != nullptr) path = theWorld->lookup(editorstate::selectedEntities[0])->entPath;
        selectionText_->setText(path);
        entPathButton_->show();
    } else if (count >= 2) {
        // Room enough for the longest result: 11 characters for the number, 18 for the words and
        // the closing zero make 30.
        char line[48];
        std::snprintf(line, sizeof line, "%d Entities Selected", static_cast<int>(count));
        selectionText_->setText(String(line));
    } else {
        selectionText_->setText(String());
    }
    editWindow_->refresh();
    mapView_->invalidate();
}

void WEditorMain::onEntPathButton(ButtonPressEvent* event) {
    (void)event;
    if (editorstate::selectedEntities.empty() || theWorld == nullptr) return;
    String path("entities/.ent");
    if (!openFileBox(this, path, String("Select new entPath"))) return;
    Entity* entity = theWorld->lookup(editorstate::selectedEntities[0]);
    // A handle whose entity is gone gives the World's shared null entity. Writing a path into that
    // would change an object that stands for every missing entity.
    if (entity == theWorld->getNullEntity()) return;
    entity->entPath = path;
    // The new path is written straight into the entity with no undo step, so the level has to be
    // marked as modified by hand.
    markChangedOutsideUndo();
    updateSelectionStatus();
}

// ---- Top bar ----------------------------------------------------------------------

void WEditorMain::showGridResolution() {
    const std::uint16_t snap = theWorld != nullptr ? theWorld->map.getGridSnap() : 1;
    // The "no snap" value is a marker and not a distance a user should read, so the box shows 1
    // for it.
    gridBox_->setValue(snap == MapManager::kNoGridSnap ? 1 : snap);
}

void WEditorMain::onGridChanged(TextChangedEvent* event) {
    auto value = static_cast<std::uint16_t>(event->intValue);
    // Entries at or above the marker are stored as the marker, and 0 is stored as 1, so the map is
    // not given a grid of zero. The box is then filled from the map again and shows the value in
    // effect, not the one typed.
    if (value >= MapManager::kNoGridSnap) value = MapManager::kNoGridSnap;
    if (value == 0) value = 1;
    if (theWorld != nullptr) theWorld->map.setGridSnap(value);
    showGridResolution();
}

void WEditorMain::onColorPicked(ColorChangedEvent* event) {
    // The colour is kept in the editor's shared state and not in the World, so picking one does
    // not mark the level as modified.
    editorstate::mapBackgroundColor = event->color;
    invalidate();
}

void WEditorMain::onHeightChanged(WindowEvent* event) {
    (void)event;
    ++heightNotifications_;
    if (heightSlider_ == nullptr || mapView_ == nullptr) return;
    Vector3 centre = mapView_->viewCentre();
    // The slider counts in quarter units: level 10 puts the view at a height of 2.5. The centre's
    // x and z stay as they are.
    centre.y = static_cast<float>(heightSlider_->getLevel()) * 0.25f;
    // The editing height is the view's height, as the camera's is in the game (the mini map reads it).
    if (theWorld != nullptr) theWorld->map.setViewHeight(centre.y);
    mapView_->centreOn(centre);
}

void WEditorMain::onMapEvent(CursorMoveEvent* event) {
    const Integer3 cell = event->cell;
    // Three numbers of up to 11 characters, four signs and the closing zero take at most 38, well
    // inside the buffer.
    char line[64];
    std::snprintf(line, sizeof line, "[%d,%d,%d]", cell.x, cell.y, cell.z);
    cursorText_->setText(String(line));
    if (theWorld == nullptr) return;
    // Cells are quarter units as well, so cell 5 lies at 1.25. The cursor box shows the cell
    // numbers, while the placing below works with the converted point.
    const Vector3 target =
        Vector3(static_cast<float>(cell.x), static_cast<float>(cell.y), static_cast<float>(cell.z)) * 0.25f;
    if (Entity* prototype = liveEntity(editorstate::placementPrototype)) {
        // The preview shows only where the entity may stand.
        if (theWorld->placeEntityAt(editorstate::placementPrototype, target)) {
            prototype->updateMapCells();
        } else if (prototype->isOnMap()) {
            // The area of the last image is marked for repainting before the preview leaves the
            // map; otherwise its picture would stay on screen where it last stood.
            mapView_->invalidateRect(prototype->screenRect);
            theWorld->map.removeObject(prototype);
        }
    }
    // The mouse mode is checked as well as the drag, because other modes drag on the map without
    // meaning to move entities.
    if (mapView_->mode == WEditorMap::EditEntities && mapView_->dragging) dragSelectionTo(target);
}

void WEditorMain::dragSelectionTo(const Vector3& target) {
    const std::vector<Vector3>& grabs = mapView_->entityGrabOffsets;
    // Holds one entry per selected entity in the same order. An entity that is gone or has no grab
    // offset still gets an entry, as skipping it would shift the offsets of those after it.
    std::vector<Vector3> offsets;
    for (std::size_t i = 0; i < editorstate::selectedEntities.size(); ++i) {
        const EntityHandle handle = editorstate::selectedEntities[i];
        Entity* entity = liveEntity(handle);
        if (entity == nullptr || i >= grabs.size()) {
            offsets.emplace_back();
            continue;
        }
        const Vector3 old = entity->worldPosition();
        // An entity that cannot stand at its target keeps its place.
        if (!theWorld->placeEntityAt(handle, target - grabs[i])) entity->placeAtPoint(old);
        offsets.push_back(entity->worldPosition() - old);
        // Put back so that the step alone makes the move; leaving it at the target would move it
        // twice. It also means that each entity is tried while the others stand at their old
        // places.
        entity->placeAtPoint(old);
    }
    pushStep(std::make_unique<OperationMoveEntity>(offsets));
}

// ---- Modified state -----------------------------------------------------------------

void WEditorMain::refreshPathText() {
    // The "*" is added only to the text shown; missionPath itself stays a usable file path.
    pathText_->setText(isModified() ? missionPath + String("*") : missionPath);
    // A note of the last save no longer tells of the level once it changed.
    if (isModified()) hideSaveNote();
}

void WEditorMain::hideSaveNote() {
    // Without a visible note the line already belongs to the current mode, and nothing may be
    // shown or hidden here.
    if (!saveNoteText_->isVisible()) return;
    saveNoteText_->hide();
    saveNoteText_->setText(String());
    const std::int32_t mode = currentMode();
    // Hands the shared line back as setMode would have done: the info line in Tile mode, the
    // selection line in the two entity modes, and nothing in the others.
    if (mode == TileMode) infoText_->show();
    if (mode == EntityMode || mode == EntityEditMode) selectionText_->show();
}

// The undo stack calls this through the callback given to it in the constructor, so steps need not
// refresh the path line themselves.
void WEditorMain::onDirtyChanged(Event* event) {
    (void)event;
    refreshPathText();
}

void WEditorMain::markChangedOutsideUndo() {
    // For edits that no undo step records. The flag is set before the refresh, so that the path
    // line is written from the new state.
    changedOutsideUndo_ = true;
    refreshPathText();
}

// ---- Running and leaving ------------------------------------------------------------

void WEditorMain::tick() {
    if (theWorld != nullptr) theWorld->flushDeletedEntities();
}

bool WEditorMain::canClose() {
    // The question is asked only when there is unsaved work. A refusal returns before anything is
    // closed, so the editor goes on in its present mode.
    if (isModified() && !askSaveChanges()) return false;
    // Saying yes has an effect: the panels are hidden and the preview entity is removed. Call this
    // only when the frame is really about to close, not as a mere query.
    closeToolWindows();
    return true;
}

void WEditorMain::tryClose(std::int32_t result) {
    (void)result;
    if (!canClose()) return;
    // The opener is told first and may already close the frame in this call. The test below then
    // finds the parent gone or the deletion pending, and the frame is not closed a second time.
    if (onLeave_) onLeave_();
    // The opener's title menu closes the frame as its holder's old child.
    if (parent() != nullptr && !hasState(kDeletePending)) close(DialogResult::kCancel);
}
