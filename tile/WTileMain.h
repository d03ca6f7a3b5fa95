#pragma once
// The tile tool: a window on the GUI root in which one map tile at a time is
// given its size, texture coordinates, type, material and flags, previewed
// frame by frame, opened and saved, chosen from a folder list of tile files,
// or built from render images and their configuration files. It has no undo:
// every change sets a modified flag, and leaving or replacing a modified tile
// asks "Save Changes?".

#include <array>
#include <cstdint>
#include <functional>

#include "engine/gui/WWindow.h"
#include "engine/map/Tile.h"
#include "engine/map/TileData.h"
#include "engine/object/Ref.h"
#include "engine/time/TimeManager.h"

class CheckBoxChangeEvent;
class Event;
class Image;
class Status;
class TexChangedEvent;
class WButton;
class WCheckBox;
class WIntBox;
class WListBox;
class WPullDownList;
class WText;
class WTileAnimation;

class WTileMain : public WWindow {
public:
    /// Called when the tool is left, before it closes (opens the title menu).
    using LeaveCallback = std::function<void()>;
    static constexpr std::uint32_t kAnimationPeriodMs = 166;
    /// The check boxes' flag bits, in the boxes' order from the top.
    static constexpr std::size_t kFlagBoxCount = 8;

    WTileMain(WWindow* parent, const Rect& rect, LeaveCallback onLeave);
    ~WTileMain() override;

    void draw(DrawContext& context) override;
    /// True when nothing is modified, else what "Save Changes?" answers.
    bool canClose() override;
    /// With canClose's consent: stops the timer, the leave callback, then close(16).
    void tryClose(std::int32_t result) override;
    /// Up and Down open the previous or next file of the list; every key counts as handled.
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;
    void onParentResized(const Point& parentSize) override;

    // Files.
    void newTile();
    /// The Open dialog; reads the chosen file.
    bool openTileDialog();
    /// Reads the file into fresh objects; on failure the shown tile stays.
    bool openTile(const String& path);
    /// Opens the list's selected entry, saving a modified tile first.
    bool openSelectedTile();
    /// Writes the controls' values and the tile to the path through a safe save.
    bool saveTile(const String& path);
    bool saveCurrent(bool asNew);
    /// Yes saves; No goes on; Cancel (or a failed save) answers false.
    bool askSaveChanges();
    void refreshFileList();
    void showTile();
    /// The controls' values into the tile.
    void applyControls();
    void markModified();

    // Imports from render images and their configurations.
    /// Reads the configuration into the current tile; false when the box or foot cannot be read.
    bool readTileConfig(const String& path);
    /// A new tile and tile data from the configuration and its render images;
    /// on failure the tool keeps its file, tile and mark.
    bool importTileFromConfig(const String& path);
    /// Imports every configuration of the path's folder and saves each tile
    /// beside it; a tile not saved (refused or failed) leaves the tool as it was.
    bool importFolder(const String& path, Status& status);
    /// Where "Import Tile" saves: the configuration's path with ".til" for its last four characters.
    static String tilePathForConfig(const String& configPath);
    void onImportTile(Event* event = nullptr);
    void onImportDir(Event* event = nullptr);

    // Handlers.
    void onAnimationTimer(Event* event);
    void onPreviewTexChanged(TexChangedEvent* event);
    void onSizeChanged(Event* event);
    void onTextureChanged(Event* event);
    void onListChanged(Event* event);
    void onFlagChanged(CheckBoxChangeEvent* event);
    void onOneByOne(CheckBoxChangeEvent* event);
    void onFileMenu(Event* event);
    void onChangeDir(Event* event);
    void onFileSelected(Event* event);
    void onNewItem(Event* event);
    void onOpenItem(Event* event);
    void onSaveItem(Event* event);
    void onSaveAsItem(Event* event);
    void onQuitItem(Event* event);

    Tile* tile() const { return tile_.get(); }
    TileData* tileData() const { return tileData_.get(); }
    WTileAnimation* preview() const { return preview_; }
    WText* fileNameText() const { return fileNameText_; }
    WText* modifiedMarker() const { return modifiedMarker_; }
    WIntBox* sizeBox(int axis) const { return sizeBoxes_[static_cast<std::size_t>(axis)]; }
    WIntBox* textureBox(int axis) const { return textureBoxes_[static_cast<std::size_t>(axis)]; }
    WPullDownList* typeList() const { return typeList_; }
    WPullDownList* materialList() const { return materialList_; }
    WCheckBox* flagBox(std::size_t n) const { return flagBoxes_[n]; }
    WListBox* fileList() const { return fileList_; }
    RepeatTimer& animationTimer() { return animationTimer_; }

    /// The bit of each flag check box, in the boxes' order.
    static const std::array<std::uint16_t, kFlagBoxCount> kFlagBits;
    /// The program-wide frame counter the timer steps.
    static std::int32_t frameCounter;

    String openPath;
    String currentFile;
    String importConfigPath;
    String tileFolder;
    bool modified = false;
    bool oneByOne = false;

private:
    /// What the tool shows and edits: put back when an imported tile is not saved.
    struct Shown {
        Ref<Tile> tile;
        Ref<TileData> tileData;
        String file;
        bool modified = false;
    };
    Shown shown();
    void showAgain(const Shown& before);
    /// Imports the configuration and saves it at the target when mayWrite
    /// agrees; else the tool shows what it did before. False when the import
    /// or the save failed.
    bool importAndSave(const String& config, const String& target, const std::function<bool()>& mayWrite);
    void placeMovableControls();
    /// Reads the tile file into the objects; false when the stream failed.
    static bool readTileFile(const String& path, Tile& tile, TileData& tileData);

    LeaveCallback onLeave_;
    Ref<Tile> tile_;
    Ref<TileData> tileData_;
    RepeatTimer animationTimer_;
    Ref<Image> fileIcon_;
    WText* fileNameText_ = nullptr;
    WText* modifiedMarker_ = nullptr;
    WTileAnimation* preview_ = nullptr;
    std::array<WIntBox*, 3> sizeBoxes_{};
    std::array<WIntBox*, 2> textureBoxes_{};
    WPullDownList* typeList_ = nullptr;
    WPullDownList* materialList_ = nullptr;
    std::array<WCheckBox*, kFlagBoxCount> flagBoxes_{};
    WWindow* fpsBox_ = nullptr;
    WButton* changeDirButton_ = nullptr;
    WListBox* fileList_ = nullptr;
};

/// Builds the tile tool over the whole of the root window; onLeave runs when
/// it is left (the title menu's opener).
WTileMain* openTileTool(WWindow* root, WTileMain::LeaveCallback onLeave);
