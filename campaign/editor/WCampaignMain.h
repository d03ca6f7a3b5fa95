#pragma once
// The campaign editor: the world map view in editor mode, the File, Edit,
// View and Tools menus, five edit modes with a side panel each, the brush
// boxes and the undo stack every edit goes through. It works on the program's
// one campaign record, which it replaces (deleted and made anew behind
// theCampaign) when it opens and for New and Open; nothing here keeps a
// pointer to the record. Leaving it calls the leave callback its opener gave
// it, which opens the title menu in its place.

#include <array>
#include <cstdint>
#include <functional>

#include "campaign/world_map/WorldMapOwner.h"
#include "engine/gui/WWindow.h"
#include "engine/undo/UndoManager.h"

class ButtonPressEvent;
class CheckBoxChangeEvent;
class TextChangedEvent;
class WCampaignCoreWindow;
class WCampaignLandscapeWindow;
class WCampaignPosWindow;
class WCampaignRandomWindow;
class WCampaignSpecialWindow;
class WCampaignWeightWindow;
class WCheckBox;
class WFPSBox;
class WGroupBox;
class WIntBox;
class WPullDown;
class WText;
class WWorldWindow;
class WindowEvent;

/// The editor's modes, in the order of the check boxes and the panels.
enum CampaignEditMode : std::int32_t {
    CampaignPosMode = 0,
    CampaignCoreMode = 1,
    CampaignSpecialMode = 2,
    CampaignRandomMode = 3,
    CampaignLandscapeMode = 4,
};

class WCampaignMain : public WWindow, public WorldMapOwner {
public:
    static constexpr std::int32_t kModeCount = 5;
    static constexpr std::int32_t kUndoByteLimit = 1000000;
    /// The name that stands for a campaign without a file.
    static constexpr const char* kNoCampaignPath = "campaigns/.cam";
    static constexpr const char* kDefaultTablePath = "tables/campaign.txt";
    static constexpr const char* kDefaultImagePath = "campaigns/maps/.png";
    static constexpr std::int32_t kMinCellSize = 50;
    static constexpr std::int32_t kMaxCellSize = 100;
    // Key codes and modifier bits the editor acts on.
    static constexpr std::uint8_t kLeftKey = 24;
    static constexpr std::uint8_t kRightKey = 25;
    static constexpr std::uint8_t kUpKey = 26;
    static constexpr std::uint8_t kDownKey = 27;
    static constexpr std::uint8_t kFirstModeKey = 129;  // F1
    static constexpr std::uint16_t kControlHeld = 0x08;
    static constexpr std::uint16_t kAltHeld = 0x40;

    /// Covers the parent and starts on a new empty campaign (the running one
    /// goes). onLeave runs when a close request is allowed.
    WCampaignMain(WWindow* parent, std::function<void()> onLeave);
    ~WCampaignMain() override;

    // ---- What the world map view asks --------------------------------------------------
    void enterMission(const String& missionPath, std::int32_t kind) override;
    std::int32_t cellValue(std::int32_t column, std::int32_t row) override;
    std::int32_t cellTotal(std::int32_t column, std::int32_t row) override;
    /// Green to yellow to red over 0..100, unclamped; white in the modes without weights.
    ColorVector weightColour(std::int32_t value) override;
    /// A press over the map, in map pixels, to the mode's panel.
    void mapClick(float x, float y, std::uint8_t button, std::uint16_t modifiers) override;

    // ---- Modes -----------------------------------------------------------------------------
    void selectMode(std::int32_t mode);
    void hidePanels();
    void onModeCheckBox(CheckBoxChangeEvent* event);
    /// Ctrl + arrow: the squad or the selected story location by one map pixel.
    void moveSelection(std::uint8_t key);

    // ---- Campaign files (WCampaignMainFiles.cpp) ----------------------------------------
    /// A new empty record behind theCampaign, mode Pos, no name, a clean stack.
    void newCampaign();
    bool saveCampaign(bool saveAs);
    bool openCampaign();
    /// True when the caller may go on: saved, or the changes are to be dropped.
    bool askSaveChanges();
    void onNew(WindowEvent* event);
    void onOpen(WindowEvent* event);
    void onSave(WindowEvent* event);
    void onSaveAs(WindowEvent* event);
    void onQuit(WindowEvent* event);

    // ---- Menus (WCampaignMainMenus.cpp) --------------------------------------------------
    void onFileMenu(ButtonPressEvent* event);
    void onEditMenu(ButtonPressEvent* event);
    void onViewMenu(ButtonPressEvent* event);
    void onToolsMenu(ButtonPressEvent* event);
    /// The open drop list among the editor's children; null when none.
    WPullDown* openMenu() const;
    void onUndo(WindowEvent* event);
    void onRedo(WindowEvent* event);
    void onBlockUndo(WindowEvent* event);
    void onBlockRedo(WindowEvent* event);
    void onUndoOptions(WindowEvent* event);
    void onShowTotals(WindowEvent* event);

    // ---- Imports (WCampaignMainImports.cpp) ----------------------------------------------
    /// Every Tools entry but "Import Image": the entry's label names the table import.
    void onImportTable(WindowEvent* event);
    /// The table import of the label with the chosen file, as the entry runs it.
    void importTable(const String& label, const String& path);
    void onImportImage(WindowEvent* event);
    /// Cuts the picture into the grid's tile pictures and loads its "_move"
    /// terrain; false when the picture cannot be loaded.
    bool importImage(const String& path);

    // ---- Window operations -----------------------------------------------------------------
    void draw(DrawContext& context) override;
    bool canClose() override;
    void tryClose(std::int32_t result) override;
    void tick() override;
    bool onMouseMove(const Point& point, std::uint16_t modifiers) override;
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onMouseWheel(const Point& point, float delta, std::uint16_t modifiers) override;
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;
    bool onKeyRelease(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;
    void onParentResized(const Point& parentSize) override;
    /// The editor's key commands; true when the map should be repainted.
    bool handleKey(std::uint8_t key, std::uint16_t modifiers);

    void onDirtyChanged(Event* event);
    void onBrushWidth(TextChangedEvent* event);
    void onBrushHeight(TextChangedEvent* event);
    void onBrushStrength(TextChangedEvent* event);

    UndoManager undo;
    String path;

    std::int32_t mode() const { return mode_; }
    WText* fileNameText() const { return fileNameText_; }
    WText* statusText() const { return statusText_; }
    WWorldWindow* worldView() const { return worldView_; }
    WGroupBox* modeGroup() const { return modeGroup_; }
    WCheckBox* modeCheck(std::int32_t mode) const { return modeChecks_[static_cast<std::size_t>(mode)]; }
    WIntBox* brushWidthBox() const { return brushBoxes_[0]; }
    WIntBox* brushHeightBox() const { return brushBoxes_[1]; }
    WIntBox* brushStrengthBox() const { return brushBoxes_[2]; }
    /// The label right of the three brush boxes.
    WText* brushLabel() const { return brushLabel_; }
    WCampaignPosWindow* posPanel() const { return posPanel_; }
    WCampaignCoreWindow* corePanel() const { return corePanel_; }
    WCampaignSpecialWindow* specialPanel() const { return specialPanel_; }
    WCampaignRandomWindow* randomPanel() const { return randomPanel_; }
    WCampaignLandscapeWindow* landscapePanel() const { return landscapePanel_; }
    /// The panel of a mode (null for Pos and Core among the weight panels).
    WWindow* panel(std::int32_t mode) const;
    WCampaignWeightWindow* weightPanel() const;

private:
    /// The file name, with "*" while the stack is dirty.
    void showFileName();
    /// A drop list under the menu button at the rectangle's left.
    WPullDown* newMenu(const Rect& rect);

    std::function<void()> onLeave_;
    WFPSBox* fpsBox_ = nullptr;
    WText* fileNameText_ = nullptr;
    WText* statusText_ = nullptr;
    WWorldWindow* worldView_ = nullptr;
    WGroupBox* modeGroup_ = nullptr;
    std::array<WCheckBox*, kModeCount> modeChecks_{};
    std::array<WIntBox*, 3> brushBoxes_{};
    WText* brushLabel_ = nullptr;
    WCampaignPosWindow* posPanel_ = nullptr;
    WCampaignCoreWindow* corePanel_ = nullptr;
    WCampaignSpecialWindow* specialPanel_ = nullptr;
    WCampaignRandomWindow* randomPanel_ = nullptr;
    WCampaignLandscapeWindow* landscapePanel_ = nullptr;
    std::int32_t mode_ = CampaignPosMode;
};
