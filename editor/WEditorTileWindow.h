#pragma once
// The Tile mode's palette: the tile files under "tiles/" as thumbnails,
// filtered by orientation tag; choosing one (or several with shift) fills
// the placement set the map view lays, which ".tse" files keep.

#include <cstdint>

#include "engine/gui/WWindow.h"
#include "engine/object/Ref.h"

class ButtonPressEvent;
class CheckBoxChangeEvent;
class Image;
class TextChangedEvent;
class WButton;
class WCheckBox;
class WFloatBox;
class WGroupBox;
class WListBox;
class WText;
class WindowEvent;

class WEditorTileWindow : public WWindow {
public:
    static constexpr const char* kTileRoot = "tiles/";

    WEditorTileWindow(WWindow* parent, const Rect& rect);
    ~WEditorTileWindow() override;

    void draw(DrawContext& context) override;
    bool isTransparent() const override { return true; }
    void layout() override;

    /// Lists currentFolder afresh: its folders, then its tiles that pass the filter.
    void rebuildList();
    void showPlacementCount(std::int32_t count);
    /// Reads a tile file's first picture; null when it cannot be read.
    static Ref<Image> loadTileImage(const String& path);

    // Commands.
    void onTileSelected(WindowEvent* event);
    void onFolderOpened(WindowEvent* event);
    void onUp(ButtonPressEvent* event);
    void onOrientation(CheckBoxChangeEvent* event);
    void onScale(TextChangedEvent* event);
    void onSaveTileSet(ButtonPressEvent* event);
    /// Also run by the New Level window after it set tileSetPath.
    void onLoadTileSet(ButtonPressEvent* event);
    /// Asks for a tile set and adds its tiles to the placement set; false when cancelled or unreadable.
    bool loadTileSet();
    /// Picks a tile by path as a press on its entry does; shift adds it to the set.
    void chooseTile(const String& path, bool shift);

    WListBox* tileList() const { return tileList_; }
    WText* placementText() const { return placementText_; }
    WFloatBox* scaleBox() const { return scaleBox_; }
    WButton* upButton() const { return upButton_; }
    WButton* saveTileSetButton() const { return saveTileSetButton_; }
    WButton* loadTileSetButton() const { return loadTileSetButton_; }
    /// The orientation boxes in the order All, N, S, E, W, None.
    WCheckBox* orientationBox(std::size_t index) const { return orientationBoxes_[index]; }

    float thumbnailScale = 0.5f;
    String currentFolder;
    String tileSetPath;
    String orientationFilter;

private:
    Ref<Image> folderIcon_;
    WFloatBox* scaleBox_ = nullptr;
    WText* scaleLabel_ = nullptr;
    WListBox* tileList_ = nullptr;
    WButton* upButton_ = nullptr;
    WButton* saveTileSetButton_ = nullptr;
    WButton* loadTileSetButton_ = nullptr;
    WGroupBox* orientationGroup_ = nullptr;
    WCheckBox* orientationBoxes_[6] = {};
    WText* placementText_ = nullptr;
};
