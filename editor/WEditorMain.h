#pragma once
// The level editor's frame: the top bar (menu titles, path, selection,
// cursor, grid and colour boxes), the mode bar with eight modes, one tool
// window per mode in the left column, the map view and the height column.
// It owns the undo stack every edit goes through, opens, saves and resizes
// levels, and when left calls the leave callback its opener gave it.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/gui/WWindow.h"
#include "engine/map/Box3.h"
#include "engine/map/MapEditorHooks.h"
#include "engine/undo/UndoManager.h"
#include "game/gui/map/WMapWindow.h"

class ButtonPressEvent;
class CheckBoxChangeEvent;
class CursorMoveEvent;
class ColorChangedEvent;
class TextChangedEvent;
class WButton;
class WCheckBox;
class WColorPickButton;
class WEditorEditWindow;
class WEditorEntityWindow;
class WEditorGroupWindow;
class WEditorLevelWindow;
class WEditorMap;
class WEditorSelectWindow;
class WEditorTileWindow;
class WEditorZoneWindow;
class WEditorToolPanel;
class WFPSBox;
class WGroupBox;
class WHeightSlider;
class WIntBox;
class WPullDown;
class WText;
class WindowEvent;

/// The editor's modes, in mode-bar order.
enum EditorMode : std::int32_t {
    SelectMode = 0,
    TileMode = 1,
    EntityMode = 2,
    EntityEditMode = 3,
    AutoGroupMode = 4,
    ManGroupMode = 5,
    LevelMode = 6,
    ZoneMode = 7,
};

class WEditorMain : public WWindow {
public:
    static constexpr std::int32_t kModeCount = 8;
    static constexpr std::int32_t kTopBarHeight = 22;
    static constexpr std::int32_t kToolTop = 52;
    static constexpr std::int32_t kToolWidth = 200;
    /// The level an editor starts on and every reset gives: 10 by 10 regions.
    static Box3 emptyLevelBounds() { return Box3(0, 0, 0, 2560, 0, 2560); }
    /// The path that stands for a level without a file.
    static constexpr const char* kNoMissionPath = "missions/.mis";

    /// Covers the parent. onLeave runs when the editor is left (it opens the
    /// title menu, which closes the frame); without one the frame closes itself.
    WEditorMain(WWindow* parent, std::function<void()> onLeave);
    ~WEditorMain() override;

    // ---- Modes and tool windows -----------------------------------------------------
    void setMode(std::int32_t mode);
    /// The selected mode button's mode; -1 when none.
    std::int32_t currentMode() const;
    void closeToolWindows();
    /// The tool window of a mode.
    WEditorToolPanel* toolWindow(std::int32_t mode) const { return toolWindows_[static_cast<std::size_t>(mode)]; }
    void updateSelectionStatus();
    /// Entity mode's palette: shown with the preview entity built from the
    /// placement template; hidden with the preview removed.
    void openEntityWindow();
    void closeEntityWindow();
    /// Entity Edit mode's window, refreshed from the selection when opened.
    void openEditWindow();
    void closeEditWindow();
    WEditorEntityWindow* entityWindow() const { return entityWindow_; }
    WEditorEditWindow* editWindow() const { return editWindow_; }
    /// Level mode's window, brought up to the level when opened; closing it
    /// disarms its corner buttons.
    void openLevelWindow();
    void closeLevelWindow();
    /// Zone mode's window, its list rebuilt when opened.
    void openZoneWindow();
    void closeZoneWindow();
    WEditorLevelWindow* levelWindow() const { return levelWindow_; }
    WEditorZoneWindow* zoneWindow() const { return zoneWindow_; }
    /// Auto Group and Man Group modes' windows, their lists rebuilt when opened.
    void openAutoGroupWindow();
    void closeAutoGroupWindow();
    void openManGroupWindow();
    void closeManGroupWindow();
    WEditorGroupWindow* autoGroupWindow() const { return autoGroupWindow_; }
    WEditorGroupWindow* manGroupWindow() const { return manGroupWindow_; }

    // ---- Level files (WEditorMainFiles.cpp) -----------------------------------------
    void resetForNewLevel(const Box3& bounds);
    /// "New": after unsaved changes were dealt with, runs the "New Level" dialog.
    bool newLevel();
    bool openMission(bool tilesOnly);
    /// Loads the mission file in place of the level, without asking; false when it failed.
    bool loadMission(const String& path, bool tilesOnly);
    bool saveMission(bool askName);
    /// True when the caller may go on: saved, or the changes are to be dropped.
    bool askSaveChanges();
    /// Runs the "Resize Level" dialog; true when the map was resized.
    bool resizeLevel();

    // ---- Menus and edit commands (WEditorMainMenus.cpp) -------------------------------
    /// The title buttons' commands: each builds its drop list afresh ("Tools" with its commands).
    void showFileMenu(ButtonPressEvent* event);
    void showEditMenu(ButtonPressEvent* event);
    void showViewMenu(ButtonPressEvent* event);
    void showToolsMenu(ButtonPressEvent* event);
    /// The open drop list among the frame's children; null when none.
    WPullDown* openMenu() const;
    /// The "Edit" commands, on the entities in the entity modes and on the tiles otherwise.
    void cut();
    void copy();
    void paste();
    void selectAll();
    void unselect();
    /// "Save": the tiles outside the play area flagged, then saved without asking.
    bool saveWithBorder();

    // Drop-list item commands.
    void onNewItem(WindowEvent* event);
    void onOpenItem(WindowEvent* event);
    void onOpenTilesOnlyItem(WindowEvent* event);
    void onSaveItem(WindowEvent* event);
    void onSaveAsItem(WindowEvent* event);
    void onQuitItem(WindowEvent* event);
    void onUndoItem(WindowEvent* event);
    void onRedoItem(WindowEvent* event);
    void onBlockUndoItem(WindowEvent* event);
    void onBlockRedoItem(WindowEvent* event);
    void onUndoOptionsItem(WindowEvent* event);
    void onCutItem(WindowEvent* event);
    void onCopyItem(WindowEvent* event);
    void onPasteItem(WindowEvent* event);
    void onSelectAllItem(WindowEvent* event);
    void onUnselectItem(WindowEvent* event);
    void onDeleteEntitiesItem(WindowEvent* event);
    void onDeleteLeakedItem(WindowEvent* event);
    void onResizeItem(WindowEvent* event);
    /// Every "View" item: the item's label names the value it flips.
    void onViewItem(WindowEvent* event);
    /// Opens another "Mini Map" dialog on the frame.
    void onShowMiniMapItem(WindowEvent* event);

    // ---- "Tools" commands (WEditorMainTools.cpp) -----------------------------------------
    /// The slow rebuilds run only after Yes in their warning box.
    void rebuildOcclusionData(WindowEvent* event);
    void rebuildGroupData(WindowEvent* event);
    void resortTiles(WindowEvent* event);
    void outputTileList(WindowEvent* event);
    /// The level's tile files, then the two fallback tiles, below "min_tile_set/".
    void copyMinTileSet(WindowEvent* event);
    /// The whole map as "<mission> - NNNN.jpg" beside the mission file.
    void makePicture(WindowEvent* event);
    void importSoundsFile(WindowEvent* event);
    /// A ".szn" file's zones in place of the level's sound zones; a damaged file changes nothing.
    void importSoundZones(WindowEvent* event);
    /// The sound zones to a ".szn" file named after browsePath.
    void exportSoundZones(WindowEvent* event);
    void updateTilesUsed(WindowEvent* event);
    void refreshBorders(WindowEvent* event);
    /// Every flag item: the item's label names its bit and whether it sets or clears it.
    void setSelectedTileFlag(WindowEvent* event);
    /// The actors by team and player into "/c:/dump_actors.txt".
    void dumpActors(WindowEvent* event);

    // ---- Keys and the wheel (WEditorMainKeys.cpp) ---------------------------------------
    /// The frame's key commands; true when the map should be redrawn.
    bool handleKey(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers);
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;
    bool onKeyRelease(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;
    bool onMouseWheel(const Point& point, float delta, std::uint16_t modifiers) override;
    /// The open entity list among the frame's children; null when none.
    WWindow* entityList() const;

    // ---- Modified state -------------------------------------------------------------
    /// Unsaved work: undo steps since the save, or a change no step records.
    bool isModified() const { return undoManager.isDirty() || changedOutsideUndo_; }
    /// A change the undo stack cannot take back (resize, template paths, group edits).
    void markChangedOutsideUndo();

    // ---- Window operations ------------------------------------------------------------
    void draw(DrawContext& context) override;
    bool canClose() override;
    /// Leaves the editor when canClose agrees; never closes the frame by itself
    /// while a leave callback exists.
    void tryClose(std::int32_t result) override;
    void tick() override;
    /// A closed frame waits for deletion: from here on the editor is not running.
    void onClose() override;
    void onParentResized(const Point& parentSize) override;

    // ---- Callbacks --------------------------------------------------------------------
    void onModeButton(CheckBoxChangeEvent* event);
    void onGridChanged(TextChangedEvent* event);
    void onColorPicked(ColorChangedEvent* event);
    void onHeightChanged(WindowEvent* event);
    void onMapEvent(CursorMoveEvent* event);
    void onDirtyChanged(Event* event);
    void onEntPathButton(ButtonPressEvent* event);

    UndoManager undoManager;
    String browsePath;
    String missionPath;

    WText* pathText() const { return pathText_; }
    WText* infoText() const { return infoText_; }
    WText* selectionText() const { return selectionText_; }
    /// What the last save noted of how the level plays; shown in every mode
    /// until the level changes or another is opened.
    WText* saveNoteText() const { return saveNoteText_; }
    /// Shows on the info line the first of the texts (longest first) that fits it whole.
    void showFittingInfo(const std::vector<String>& texts);
    /// The first of the texts that fits the line, else the last.
    static void showFitting(WText& line, const std::vector<String>& texts);
    /// Takes the save's note off the line, giving it back to the mode's own.
    void hideSaveNote();
    /// After a save, a line on the info box for what the level would play like
    /// as saved: no character for a player, or tiles outside the camera bounds.
    void showSaveNotes();
    WText* cursorText() const { return cursorText_; }
    WButton* entPathButton() const { return entPathButton_; }
    WIntBox* gridBox() const { return gridBox_; }
    WColorPickButton* colorButton() const { return colorButton_; }
    WEditorMap* mapView() const { return mapView_; }
    WHeightSlider* heightSlider() const { return heightSlider_; }
    WGroupBox* modeBar() const { return modeBar_; }
    /// The Level panel's "Triggers..." button.
    WButton* triggersButton() const;
    WCheckBox* modeButton(std::int32_t mode) const { return modeButtons_[static_cast<std::size_t>(mode)]; }
    /// The Tile mode's palette and the Select mode's window, inside their panels.
    WEditorTileWindow* tileWindow() const { return tileWindow_; }
    WEditorSelectWindow* selectWindow() const { return selectWindow_; }
    /// Notifications the height slider sent so far.
    std::int32_t heightNotifications() const { return heightNotifications_; }

private:
    /// What the map's drawing asks of the editor.
    class Hooks final : public MapEditorHooks {
    public:
        bool editorMainWindowExists() const override { return true; }
        ColorVector heightBandColor(std::int32_t height) const override;
    };

    void buildTopBar();
    /// Takes the editor's marks off the shared state (hooks, flags, editorMain).
    void leaveSharedState();
    void buildModeBar();
    void refreshPathText();
    void showGridResolution();
    /// A drop list under the title at x, the given width.
    WPullDown* newMenu(std::int32_t left, std::int32_t width);
    /// Sets the grid resolution as the grid box does.
    void setGridResolution(std::int32_t value);
    /// True when the map view's mode is one of the entity modes.
    /// Spreads the mode buttons over the mode bar.
    void layoutModeButtons();
    bool inEntityModes() const;
    /// The step unselect pushes: the entities in the entity modes, else the tiles.
    std::unique_ptr<UndoOperation> unselectStep() const;
    bool hasSelectedTiles() const;
    /// Pushes a step, then redraws the map view.
    void pushStep(std::unique_ptr<UndoOperation> step);
    /// One move step of the dragged selection towards the cursor (world units).
    void dragSelectionTo(const Vector3& target);
    /// Developer keys by character; they never end the handling.
    void runDeveloperKey(std::uint8_t character, std::uint16_t modifiers);

    std::function<void()> onLeave_;
    FixedMapViewer viewer_{0};
    Hooks hooks_;
    bool changedOutsideUndo_ = false;
    std::int32_t heightNotifications_ = 0;

    WIntBox* gridBox_ = nullptr;
    WText* gridLabel_ = nullptr;
    WFPSBox* fpsBox_ = nullptr;
    WText* pathText_ = nullptr;
    WText* infoText_ = nullptr;
    WText* selectionText_ = nullptr;
    WText* saveNoteText_ = nullptr;
    WText* cursorText_ = nullptr;
    WButton* entPathButton_ = nullptr;
    WColorPickButton* colorButton_ = nullptr;
    WEditorMap* mapView_ = nullptr;
    WHeightSlider* heightSlider_ = nullptr;
    WGroupBox* modeBar_ = nullptr;
    std::array<WCheckBox*, kModeCount> modeButtons_{};
    std::array<WEditorToolPanel*, kModeCount> toolWindows_{};
    WEditorTileWindow* tileWindow_ = nullptr;
    WEditorSelectWindow* selectWindow_ = nullptr;
    WEditorEntityWindow* entityWindow_ = nullptr;
    WEditorEditWindow* editWindow_ = nullptr;
    WEditorLevelWindow* levelWindow_ = nullptr;
    WEditorZoneWindow* zoneWindow_ = nullptr;
    WEditorGroupWindow* autoGroupWindow_ = nullptr;
    WEditorGroupWindow* manGroupWindow_ = nullptr;
};
