/*
 * Browses tile files as scaled thumbnails and turns clicks on them into the placement set held in
 * editorstate. Opening a folder, going up, choosing an orientation or changing the scale alters
 * one public field and then calls rebuildList, which reads the folder and its tile files again. A
 * chosen tile travels as a path from its list entry through onTileSelected to chooseTile, which
 * finds or adds it in the World's map and stores its id. Tile set files save that placement set
 * and load tiles back into it.
 */
#include "editor/WEditorTileWindow.h"

#include <cmath>
#include <vector>

#include "editor/EditorState.h"
#include "editor/TileSetFile.h"
#include "editor/WEditorMain.h"
#include "engine/file/File.h"
#include "engine/filemanager/FileManager.h"
#include "engine/font/Font.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/SaveFile.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WFileDialog.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WText.h"
#include "engine/image/Image32.h"
#include "engine/image/ImageZAR.h"
#include "engine/map/FallbackTiles.h"
#include "engine/map/Tile.h"
#include "engine/map/TileData.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/style/Style.h"
#include "engine/window/KeyState.h"
#include "game/world/World.h"

namespace {

constexpr const char* kTilePaletteSource = "editor/tile_palette";
constexpr std::int32_t kPaletteFolderHeight = 18;

// Pairs the text beside a box with the value copied into orientationFilter when that box is
// chosen. The order of the table is the order of orientationBoxes_, so the header's array size and
// the order given at orientationBox must change with it.
struct OrientationChoice {
    const char* label;
    const char* filter;
};
constexpr OrientationChoice kOrientationChoices[] = {
    {"All", "ALL"}, {"N", "_NE"}, {"S", "_SW"}, {"E", "_SE"}, {"W", "_NW"}, {"None", "NONE"},
};

// The text goes through "%s", so a percent sign in it is not taken for a format.
void paletteWarning(const char* text) {
    ErrorReporter::reportAt(ErrorReporter::warningReporter(), kTilePaletteSource, __LINE__, "%s", text);
}

/// A thumbnail of the picture, the scale applied; null when it cannot be made.
Ref<Image> tileThumbnail(Image* picture, float scale) {
    // The cast gives null for a null picture as well as for another image type, so both end here
    // without a warning.
    auto* zar = dynamic_cast<ImageZAR*>(picture);
    if (zar == nullptr) return Ref<Image>();
    Ref<Image32> decoded = zar->createImage32(Rect(0, 0, zar->width(), zar->height()));
    if (!decoded) {
        paletteWarning("failed to create image32 with alpha");
        return Ref<Image>();
    }
    // Sizes are cut down to whole pixels: 64 at scale 0.5 gives 32, while 5 at 0.1 gives 0. A
    // picture reduced to nothing gets no thumbnail, and rebuildList then leaves its tile out.
    const auto width = static_cast<std::int32_t>(static_cast<float>(zar->width()) * scale);
    const auto height = static_cast<std::int32_t>(static_cast<float>(zar->height()) * scale);
    if (width <= 0 || height <= 0) return Ref<Image>();
    Ref<Image32> scaled = makeRef<Image32>(Point(width, height));
    if (!decoded->resample(*scaled, String("triangle"), 1.0f)) return Ref<Image>();
    Ref<ImageZAR> encoded = makeRef<ImageZAR>();
    if (encoded->encode(*scaled, true)) return Ref<Image>(encoded);
    // Kept as decoded when the run-length encoder refuses it.
    return Ref<Image>(scaled);
}

bool isSpecialTile(const String& name) {
    return name.compareNoCase(String(fallbacktiles::kNoTileName)) == 0 ||
           name.compareNoCase(String(fallbacktiles::kCorruptTileName)) == 0;
}

}  // namespace

// Building the palette empties the shared placement set: id 0 in the first slot means nothing is
// chosen. The children are made with empty rectangles and placed by layout(), which uses them
// without null tests and so must run after the last one is made. rebuildList comes last because it
// fills tileList_.
WEditorTileWindow::WEditorTileWindow(WWindow* parent, const Rect& rect)
    : WWindow(parent, rect), currentFolder(kTileRoot), tileSetPath("editor/tileSets/.tse"), orientationFilter("ALL") {
    editorstate::tilePlacementSet[0] = 0;
    editorstate::tilePlacementLast = 0;
    editorstate::tilePlacementCurrent = 0;
    folderIcon_ = imageFormatManager().getImage(String("gui/misc/folder"), true);
    placementText_ = new WText(this, Rect(), String("Selected for Placement: 0"), 0);
    loadTileSetButton_ =
        new WButton(this, Rect(), EventCallback(this, &WEditorTileWindow::onLoadTileSet), String("Load Tile Set"));
    saveTileSetButton_ =
        new WButton(this, Rect(), EventCallback(this, &WEditorTileWindow::onSaveTileSet), String("Save Tile Set"));
    orientationGroup_ = new WGroupBox(this, Rect());
    for (std::size_t i = 0; i < std::size(kOrientationChoices); ++i) {
        orientationBoxes_[i] =
            new WCheckBox(orientationGroup_, Rect(), EventCallback(this, &WEditorTileWindow::onOrientation),
                          String(kOrientationChoices[i].label), false);
    }
    // Ticks "All" to agree with orientationFilter, which starts as "ALL".
    orientationGroup_->selectCheckBox(orientationBoxes_[0]);
    scaleLabel_ = new WText(this, Rect(), String("Tile List Scale:"), 0);
    scaleBox_ = new WFloatBox(this, Rect(), thumbnailScale, EventCallback(this, &WEditorTileWindow::onScale));
    upButton_ = new WButton(this, Rect(), EventCallback(this, &WEditorTileWindow::onUp), String("Up"));
    tileList_ = new WListBox(this, Rect());
    layout();
    rebuildList();
}

WEditorTileWindow::~WEditorTileWindow() = default;

void WEditorTileWindow::layout() {
    const std::int32_t w = width();
    const std::int32_t h = height();
    placementText_->setRect(Rect(5, 5, w - 5, 25));
    loadTileSetButton_->setRect(Rect(5, 25, w / 2 - 2, 45));
    saveTileSetButton_->setRect(Rect(w / 2 + 2, 25, w - 5, 45));
    orientationGroup_->setRect(Rect(5, 45, w - 5, 67));
    // Each box as wide as its tick and its label need.
    Font* font = controls::styleOf(*this).font_normal;
    std::int32_t left = 2;
    for (std::size_t i = 0; i < std::size(kOrientationChoices); ++i) {
        // Without a font the label is taken to be 12 wide, so the boxes still get a usable width.
        const std::int32_t label = font != nullptr ? font->textSize(String(kOrientationChoices[i].label)).x : 12;
        // Width is tick room, label and 2 spare, with a gap of 1 to the next box. If the tick
        // needs 16 and the label 12, the first box runs from 2 to 32 and the second starts at 33.
        const std::int32_t right = left + WCheckBox::labelRoom(Point(0, 0)).left + label + 2;
        orientationBoxes_[i]->setRect(Rect(left, 2, right, 20));
        left = right + 1;
    }
    scaleLabel_->setRect(Rect(5, 70, w - 92, 90));
    scaleBox_->setRect(Rect(w - 90, 70, w - 50, 90));
    upButton_->setRect(Rect(w - 42, 70, w - 23, 90));
    tileList_->setRect(Rect(5, 95, w - 5, h - 4));
}

void WEditorTileWindow::draw(DrawContext& context) {
    // The frame lies 2 outside the list's own rectangle, so the list does not paint over it.
    const Rect& r = tileList_->rect();
    controls::styleOf(*this).drawSunkenFrame(context, Rect(r.left - 2, r.top - 2, r.right + 2, r.bottom + 2), false);
}

// A file that cannot be opened or read gives a warning and null; one that reads well but holds no
// frames gives null silently. rebuildList answers both by trying the corrupt-tile picture.
Ref<Image> WEditorTileWindow::loadTileImage(const String& path) {
    Ref<File> file = fileManager().openRef(path, 1);
    if (!file) {
        paletteWarning("Failed to open tile file, will not load tile into list");
        return Ref<Image>();
    }
    BIStream in(true, file.get());
    Ref<TileData> data = TileData::readTileFile(in);
    if (!data) {
        paletteWarning("Failed to read tile image(ZAR)");
        return Ref<Image>();
    }
    if (data->frames().empty()) return Ref<Image>();
    return Ref<Image>(data->frames().front());
}

void WEditorTileWindow::rebuildList() {
    FolderListing listing;
    // On failure the old entries stay in the list, although currentFolder may already name the new
    // folder.
    if (!fileManager().getFolderSorted(currentFolder, listing)) {
        paletteWarning("could not get folder information");
        return;
    }
    std::vector<WListItem*> items;
    for (const String& name : listing.folders) {
        // A folder entry carries only its name, which onFolderOpened appends to currentFolder.
        // Tile entries below carry the whole path, since chooseTile needs it to find the file.
        items.push_back(new WStdItem(Point(0, kPaletteFolderHeight), folderIcon_.get(), name, EventCallback(),
                                     EventCallback(this, &WEditorTileWindow::onFolderOpened), true, 0, false));
    }
    for (std::size_t i = 0; i < listing.names.size(); ++i) {
        if (listing.infos[i].isFolder()) continue;
        const String& name = listing.names[i];
        String extension;
        FileManager::splitPath(name, nullptr, nullptr, &extension);
        if (extension.compareNoCase(String("til")) != 0) continue;
        // The length test keeps the start of the substring from dropping below 0. For
        // "wall_NE.til", 11 characters long, the three characters from index 4 are "_NE".
        if (orientationFilter != String("ALL")) {
            // The tag stands just before the four characters of ".til".
            if (name.length() < 7 || name.substr(name.length() - 7, 3) != orientationFilter) continue;
        }
        if (isSpecialTile(name)) continue;
        const String path = currentFolder + name;
        Ref<Image> picture = loadTileImage(path);
        // An unreadable tile is shown with the corrupt-tile picture but keeps its own path, so it
        // can still be seen and picked.
        if (!picture) picture = loadTileImage(String(fallbacktiles::kCorruptTilePath));
        if (!picture) {
            paletteWarning("Failed to read tile image(ZAR)");
            continue;
        }
        Ref<Image> thumbnail = tileThumbnail(picture.get(), thumbnailScale);
        if (!thumbnail) continue;
        items.push_back(new WStdItem(Point(thumbnail->width(), thumbnail->height()), thumbnail.get(), path,
                                     EventCallback(this, &WEditorTileWindow::onTileSelected), EventCallback(), false, 0,
                                     false));
    }
    // The list is replaced in one step, after every entry has been made.
    tileList_->setItems(items);
}

void WEditorTileWindow::showPlacementCount(std::int32_t count) {
    String text;
    text.format("Selected for Placement: %d", static_cast<int>(count));
    placementText_->setText(text);
}

void WEditorTileWindow::onTileSelected(WindowEvent* event) {
    // The cast also guards against an event sent by something other than a list entry; such an
    // event is ignored.
    auto* item = event != nullptr ? dynamic_cast<WStdItem*>(event->window) : nullptr;
    if (item == nullptr) return;
    chooseTile(item->itemText(), isKeyDown(key::kLeftShift) || isKeyDown(key::kRightShift));
}

void WEditorTileWindow::chooseTile(const String& path, bool shift) {
    if (theWorld == nullptr) return;
    MapManager& map = theWorld->map;
    // Id 0 means the map does not know this file yet. Looking first avoids adding the same tile
    // again each time it is picked.
    std::uint16_t id = map.findTileFile(path);
    if (id == 0) id = map.addTileFile(path);
    // Shift extends only a set that has a first tile; on an empty set it acts as a plain pick.
    // tilePlacementLast is an index, not a count: a plain pick sets it to 0 and shows 1, and a
    // shift pick after that fills slot 1 and shows 2.
    if (shift && editorstate::tilePlacementSet[0] != 0) {
        // Checked before the index moves, so a full set stays as it was. With room for 4, index 3
        // is the last and a further shift pick is refused.
        if (editorstate::tilePlacementLast + 1 >= static_cast<std::int32_t>(editorstate::kTilePlacementSize)) {
            reportWarning(kTilePaletteSource, __LINE__, "The placement set holds %d tiles; no more can be added",
                          static_cast<int>(editorstate::kTilePlacementSize));
            return;
        }
        ++editorstate::tilePlacementLast;
    } else {
        editorstate::tilePlacementLast = 0;
    }
    showPlacementCount(editorstate::tilePlacementLast + 1);
    // The tile just picked becomes the current one, also when it extends a longer set.
    editorstate::tilePlacementCurrent = editorstate::tilePlacementLast;
    editorstate::tilePlacementSet[static_cast<std::size_t>(editorstate::tilePlacementLast)] = id;
    if (WEditorMain* frame = editorstate::editorMain) {
        String base;
        // Only the bare name is shown: "tiles/a/wall.til" appears as "wall".
        FileManager::splitPath(path, nullptr, &base, nullptr);
        frame->infoText()->setText(base);
    }
}

void WEditorTileWindow::onFolderOpened(WindowEvent* event) {
    auto* item = event != nullptr ? dynamic_cast<WStdItem*>(event->window) : nullptr;
    if (item == nullptr) return;
    // currentFolder must end in a slash, because rebuildList joins file names straight onto it and
    // onUp skips one character at the end.
    currentFolder = currentFolder + item->itemText() + String("/");
    rebuildList();
}

void WEditorTileWindow::onUp(ButtonPressEvent*) {
    // The root is the upper limit; browsing never climbs above it.
    if (currentFolder.compareNoCase(String(kTileRoot)) == 0) return;
    // The search starts before the closing slash. "tiles/walls/" has length 12, so it runs down
    // from index 10, stops at the slash at 5 and keeps the first 6 characters, "tiles/".
    for (std::int32_t i = static_cast<std::int32_t>(currentFolder.length()) - 2; i >= 0; --i) {
        const char c = currentFolder.c_str()[i];
        if (c == '/' || c == '\\') {
            currentFolder = currentFolder.substr(0, static_cast<std::uint32_t>(i) + 1);
            break;
        }
    }
    rebuildList();
}

void WEditorTileWindow::onOrientation(CheckBoxChangeEvent* event) {
    for (std::size_t i = 0; i < std::size(kOrientationChoices); ++i) {
        // The sender is matched by pointer against the boxes. An event from elsewhere, or none,
        // leaves the filter and the list alone.
        if (event != nullptr && event->window == orientationBoxes_[i]) {
            orientationFilter = String(kOrientationChoices[i].filter);
            rebuildList();
            return;
        }
    }
}

void WEditorTileWindow::onScale(TextChangedEvent* event) {
    if (event == nullptr) return;
    float value = event->floatValue;
    // Written as a negated comparison so that NaN, for which every ordering test is false, also
    // becomes 2.0. The scale therefore stays within 0.1 and 2.0, and the box is given the limited
    // value back.
    if (!(value < 2.0f)) value = 2.0f;
    if (value < 0.1f) value = 0.1f;
    thumbnailScale = value;
    scaleBox_->setValue(value);
    rebuildList();
}

void WEditorTileWindow::onSaveTileSet(ButtonPressEvent*) {
    // An index of 0 means at most one tile is chosen, and then no file is offered; a tile set
    // needs two or more.
    if (editorstate::tilePlacementLast == 0 || theWorld == nullptr) return;
    // The next start path is the name saved under, not one a failed save refused.
    String chosen = tileSetPath;
    if (!saveFileBox(getRoot(), chosen, String("Save As"))) return;
    if (saveFile(this, chosen, [](const String& at) { return tilesetfile::writeTileSet(at, theWorld->map); }))
        tileSetPath = chosen;
}

void WEditorTileWindow::onLoadTileSet(ButtonPressEvent*) { loadTileSet(); }

// False covers a missing World, a cancelled dialog and a failed read, but only the failed read
// shows an error.
bool WEditorTileWindow::loadTileSet() {
    if (theWorld == nullptr) return false;
    // The dialog starts from tileSetPath and leaves its choice there, so a caller can set that
    // field beforehand to steer where it opens.
    if (!openFileBox(getRoot(), tileSetPath, String("Open"))) return false;
    std::int32_t appended = 0;
    if (!tilesetfile::readTileSet(tileSetPath, theWorld->map, appended)) {
        errorBox(this, String("Failed read!"));
        return false;
    }
    showPlacementCount(appended);
    return true;
}
