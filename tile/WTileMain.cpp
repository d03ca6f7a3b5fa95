/*
 * The tile editor window: it loads a tile and its frames from a file, shows them in controls and
 * an animated preview, and writes them back. showTile copies the tile into the controls and
 * applyControls copies the controls into the tile; sizes, foot position and flags also reach it at
 * once through their handlers, but type and material only on saving. Edits set the modified flag,
 * which decides whether leaving, opening or switching files must first save or ask. The preview
 * shares the tile objects, so whoever replaces them has to hand them over again, which showTile
 * does.
 */
#include "tile/WTileMain.h"

#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/GuiColour.h"
#include "engine/gui/SaveFile.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WPullDown.h"
#include "engine/gui/WText.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/style/Style.h"
#include "tile/WTileAnimation.h"

namespace {

constexpr std::int32_t kTileFileRead = 1;
// Truncating write: a safe save through a temporary file beside the old one.
constexpr std::uint8_t kTileKeyUp = 26;
constexpr std::uint8_t kTileKeyDown = 27;
constexpr std::int32_t kTileListItemHeight = 18;
const char* const kTileToolSource = "tile/wtile";

// The same index is used here, in kFlagBits and in flagBoxes_, so both tables must keep one order.
const char* const kFlagBoxNames[WTileMain::kFlagBoxCount] = {"Ethereal", "Cover",     "Window",    "Trellis",
                                                             "No Alpha", "Climbable", "Invisible", "NoShadow"};

// Collects names from 0 up to the first empty one, so a list row's index is also the value stored
// in the tile. The name function must return an empty string, not null, past its last value.
std::vector<String> tileNameList(const char* (*name)(int)) {
    std::vector<String> names;
    for (int n = 0; *name(n) != '\0'; ++n) names.emplace_back(name(n));
    return names;
}

/// The byte a size box's number is stored as: its low 8 bits.
std::uint8_t tileSizeByte(const WIntBox* box) { return static_cast<std::uint8_t>(box->getValue()); }

}  // namespace

const std::array<std::uint16_t, WTileMain::kFlagBoxCount> WTileMain::kFlagBits = {
    TileFlag::kEthereal, TileFlag::kCover,     TileFlag::kWindow,    TileFlag::kTrellis,
    TileFlag::kNoAlpha,  TileFlag::kClimbable, TileFlag::kInvisible, TileFlag::kNoShadow};

// Static, so a tool opened later carries on counting where the last one stopped. The number may
// grow past the frame count because the preview takes it modulo.
std::int32_t WTileMain::frameCounter = 0;

WTileMain::WTileMain(WWindow* parent, const Rect& rect, LeaveCallback onLeave)
    : WWindow(parent, rect),
      openPath("tiles/.til"),
      currentFile("tiles/.til"),
      // In the data tree, which every machine has: a folder of drive C may not exist yet.
      importConfigPath("renders/tiles/.cfg"),
      tileFolder("tiles/"),
      onLeave_(std::move(onLeave)),
      tile_(makeRef<Tile>()),
      tileData_(makeRef<TileData>()),
      animationTimer_(EventCallback(this, &WTileMain::onAnimationTimer)) {
    if (parent != nullptr) parent->requestKeyboardFocus(this);
    animationTimer_.start(kAnimationPeriodMs, true);

    new WButton(this, Rect(10, 5, 60, 25), EventCallback(this, &WTileMain::onFileMenu), String("File"));
    fileNameText_ = new WText(this, Rect(80, 10, width() - 60, 30), currentFile, 0);
    modifiedMarker_ = new WText(this, Rect(65, 10, 75, 30), String(), 0);
    preview_ = new WTileAnimation(this, Rect(100, 30, width() - 180, height() - 2), String(),
                                  EventCallback(this, &WTileMain::onPreviewTexChanged));
    // Only shares the still empty objects; newTile below fills in the starting values.
    preview_->setTile(tile_.get(), tileData_.get());

    new WButton(this, Rect(10, 50, 90, 70), EventCallback(this, &WTileMain::onImportTile), String("Import Tile"));
    new WButton(this, Rect(10, 75, 90, 95), EventCallback(this, &WTileMain::onImportDir), String("Import Dir"));
    new WCheckBox(this, Rect(10, 100, 90, 120), EventCallback(this, &WTileMain::onOneByOne), String("One by One"),
                  false);

    const char* const axisNames[] = {"x:", "y:", "z:"};
    new WText(this, Rect(10, 135, 90, 150), String("Bounding Box"), 0);
    for (std::size_t axis = 0; axis < sizeBoxes_.size(); ++axis) {
        // Rows 25 pixels apart: 155, 180 and 205 for x, y and z.
        const std::int32_t top = 155 + 25 * static_cast<std::int32_t>(axis);
        new WText(this, Rect(10, top, 25, top + 20), String(axisNames[axis]), 0);
        sizeBoxes_[axis] =
            new WIntBox(this, Rect(25, top, 90, top + 20), 0, EventCallback(this, &WTileMain::onSizeChanged));
    }
    // Wider than the boxes below: the label is longer than they are in the console font.
    new WText(this, Rect(10, 240, 100, 255), String("Texture Coords"), 0);
    for (std::size_t axis = 0; axis < textureBoxes_.size(); ++axis) {
        const std::int32_t top = 260 + 25 * static_cast<std::int32_t>(axis);
        new WText(this, Rect(10, top, 25, top + 20), String(axisNames[axis]), 0);
        textureBoxes_[axis] =
            new WIntBox(this, Rect(25, top, 90, top + 20), 0, EventCallback(this, &WTileMain::onTextureChanged));
    }
    new WText(this, Rect(10, 320, 90, 335), String("Type"), 0);
    typeList_ = new WPullDownList(this, Rect(10, 340, 90, 358), EventCallback(this, &WTileMain::onListChanged));
    typeList_->setEntries(tileNameList(&tileKindName));
    new WText(this, Rect(10, 370, 90, 385), String("Material"), 0);
    materialList_ = new WPullDownList(this, Rect(10, 390, 90, 408), EventCallback(this, &WTileMain::onListChanged));
    materialList_->setEntries(tileNameList(&tileMaterialName));
    for (std::size_t n = 0; n < kFlagBoxCount; ++n) {
        const std::int32_t top = 420 + 20 * static_cast<std::int32_t>(n);
        flagBoxes_[n] = new WCheckBox(this, Rect(10, top, 90, top + 14), EventCallback(this, &WTileMain::onFlagChanged),
                                      String(kFlagBoxNames[n]), false);
    }

    // Comes after all value controls exist, because showTile writes to the size and texture boxes,
    // both lists and the flag boxes.
    newTile();
    fpsBox_ = new WFPSBox(this);
    // The empty rectangle is a placeholder: placeMovableControls sets the real position for the
    // button and the file list.
    changeDirButton_ = new WButton(this, Rect(), EventCallback(this, &WTileMain::onChangeDir), String("Change Dir"));
    fileIcon_ = imageFormatManager().getImage(String("gui/misc/file"), true);
    fileList_ = new WListBox(this, Rect());
    // Needs the preview, file name, frame rate box, button and list to exist already, as it moves
    // them without checking for null.
    placeMovableControls();
    refreshFileList();
}

WTileMain::~WTileMain() {
    animationTimer_.stop();
    // The callback holds a pointer to this window, so it is dropped along with the timer's run.
    animationTimer_.callback = EventCallback();
    fileIcon_.reset();
}

// Covers the whole root window. Returns null without a root, and onLeave is then not called.
WTileMain* openTileTool(WWindow* root, WTileMain::LeaveCallback onLeave) {
    if (root == nullptr) return nullptr;
    return new WTileMain(root, Rect(0, 0, root->width(), root->height()), std::move(onLeave));
}

// ---- Layout and drawing ---------------------------------------------------------

void WTileMain::placeMovableControls() {
    // Only what depends on the window's size is placed here; the left column keeps its fixed
    // coordinates. At a width of 800 the preview spans 100 to 620 and the file list 630 to 795.
    const std::int32_t w = width();
    const std::int32_t h = height();
    preview_->setRect(Rect(100, 30, w - 180, h - 2));
    fileNameText_->setRect(Rect(80, 10, w - 60, 30));
    // The box is wider than the 50 pixels left of the right edge: it ends at the edge.
    fpsBox_->moveTo(Point(w - WFPSBox::kWidth, 5));
    changeDirButton_->setRect(Rect(w - 100, 30, w - 10, 46));
    fileList_->setRect(Rect(w - 170, 50, w - 5, h - 5));
}

void WTileMain::onParentResized(const Point& parentSize) {
    // Keeps the top left corner and takes over the parent's size. The rectangle must be set first,
    // since the placing reads width() and height().
    setRect(Rect(rect().left, rect().top, rect().left + parentSize.x, rect().top + parentSize.y));
    placeMovableControls();
}

void WTileMain::draw(DrawContext& context) {
    Style* look = style();
    if (look == nullptr) return;
    const ColorVector& face = look->color_panelFace;
    // The style holds colours as fractions, while Color wants bytes with blue first.
    context.rect(
        Rect(0, 0, width(), height()),
        Color(guicolour::unitToByte(face.b), guicolour::unitToByte(face.g), guicolour::unitToByte(face.r), 255), 1,
        nullptr);
    const Rect list = fileList_->rect();
    // The frame lies 2 pixels outside the list, so it has to be drawn here by the parent.
    look->drawSunkenFrame(context, Rect(list.left - 2, list.top - 2, list.right + 2, list.bottom + 2), false);
}

// ---- Showing and taking values ---------------------------------------------------

void WTileMain::markModified() {
    // Flag and marker belong together: code that clears modified also empties the marker text.
    modified = true;
    modifiedMarker_->setText(String("M"));
}

// Copies the current tile into the controls and hands both objects to the preview. Called after
// the tile has been replaced, reset or saved.
void WTileMain::showTile() {
    sizeBoxes_[0]->setValue(tile_->size.x);
    sizeBoxes_[1]->setValue(tile_->size.y);
    sizeBoxes_[2]->setValue(tile_->size.z);
    textureBoxes_[0]->setValue(tile_->footPosition.x);
    textureBoxes_[1]->setValue(tile_->footPosition.y);
    // An empty name means the value has no row in the list; the selection then stays as it is.
    if (*tileKindName(tile_->kind) != '\0') typeList_->setSelectedIndex(tile_->kind);
    if (*tileMaterialName(tile_->material) != '\0') materialList_->setSelectedIndex(tile_->material);
    preview_->setTile(tile_.get(), tileData_.get());
    fileNameText_->setText(currentFile);
    // Shows the marker without setting modified. newTile, openTile and saveTile each clear both
    // right after this call, and a new caller has to decide the same.
    modifiedMarker_->setText(String("M"));
    // Set silently: a posted change would arrive after the caller cleared the flag.
    for (std::size_t n = 0; n < kFlagBoxCount; ++n)
        flagBoxes_[n]->setChecked((tile_->flags & kFlagBits[n]) != 0, false);
}

// The reverse of showTile, run at the start of each save. It is the only place where the chosen
// type and material reach the tile.
void WTileMain::applyControls() {
    // Sizes are kept as bytes, so a 300 in a box would be stored as 300 - 256 = 44.
    tile_->size = TileSize{tileSizeByte(sizeBoxes_[0]), tileSizeByte(sizeBoxes_[1]), tileSizeByte(sizeBoxes_[2])};
    // Has to follow the new size, here as in onSizeChanged and newTile.
    tile_->updateShape();
    tile_->footPosition = Point(textureBoxes_[0]->getValue(), textureBoxes_[1]->getValue());
    const std::int32_t material = materialList_->getSelectedIndex();
    const std::int32_t kind = typeList_->getSelectedIndex();
    // A negative index means nothing is selected; the tile then keeps its value.
    if (material >= 0) tile_->material = static_cast<std::uint8_t>(material);
    if (kind >= 0) tile_->kind = static_cast<std::uint8_t>(kind);
    for (std::size_t n = 0; n < kFlagBoxCount; ++n) {
        if (flagBoxes_[n]->isChecked()) {
            tile_->flags = static_cast<std::uint16_t>(tile_->flags | kFlagBits[n]);
        } else {
            // Only the bits with a check box are touched, so other flags read from a file survive
            // a save.
            tile_->flags = static_cast<std::uint16_t>(tile_->flags & ~kFlagBits[n]);
        }
    }
}

// ---- Change handlers -------------------------------------------------------------

void WTileMain::onSizeChanged(Event* event) {
    (void)event;
    tile_->size = TileSize{tileSizeByte(sizeBoxes_[0]), tileSizeByte(sizeBoxes_[1]), tileSizeByte(sizeBoxes_[2])};
    tile_->updateShape();
    // Handing the tile over again also sets the preview to frame 0; the next timer tick puts it
    // back to the running count.
    preview_->setTile(tile_.get(), tileData_.get());
    markModified();
}

void WTileMain::onTextureChanged(Event* event) {
    (void)event;
    tile_->footPosition = Point(textureBoxes_[0]->getValue(), textureBoxes_[1]->getValue());
    preview_->setTile(tile_.get(), tileData_.get());
    markModified();
}

void WTileMain::onListChanged(Event* event) {
    (void)event;
    // The choice reaches the tile at the next save.
    markModified();
}

// One handler serves all the flag boxes and finds the bit by comparing the sender with each box.
// Unlike the lists, the flag goes into the tile at once.
void WTileMain::onFlagChanged(CheckBoxChangeEvent* event) {
    if (event == nullptr) return;
    for (std::size_t n = 0; n < kFlagBoxCount; ++n) {
        if (event->window != flagBoxes_[n]) continue;
        if (event->checked) {
            tile_->flags = static_cast<std::uint16_t>(tile_->flags | kFlagBits[n]);
        } else {
            tile_->flags = static_cast<std::uint16_t>(tile_->flags & ~kFlagBits[n]);
        }
        markModified();
    }
}

// Only remembers the choice; it is a setting of the tool, so the tile does not count as modified.
void WTileMain::onOneByOne(CheckBoxChangeEvent* event) {
    if (event != nullptr) oneByOne = event->checked;
}

void WTileMain::onPreviewTexChanged(TexChangedEvent* event) {
    if (event == nullptr) return;
    // The preview has already written the foot position to the shared tile, so only the boxes have
    // to catch up.
    textureBoxes_[0]->setValue(event->x);
    textureBoxes_[1]->setValue(event->y);
    markModified();
}

void WTileMain::onAnimationTimer(Event* event) {
    (void)event;
    // Setting the frame does not redraw by itself, so the preview is invalidated after it.
    preview_->frame = frameCounter;
    preview_->invalidate();
    ++frameCounter;
}

// ---- Files -----------------------------------------------------------------------

void WTileMain::newTile() {
    String folder, extension;
    FileManager::splitPath(currentFile, &folder, nullptr, &extension);
    // Keeps folder and extension but drops the name. openSelectedTile takes an empty name as the
    // sign that a save must ask for one.
    currentFile = FileManager::makePath(folder, String(), extension);
    tileData_->clear();
    tile_->size = TileSize{1, 1, 1};
    tile_->updateShape();
    tile_->footPosition = Point(20, 20);
    showTile();
    // After showTile, which puts the marker up.
    modified = false;
    modifiedMarker_->setText(String());
}

// Reads the tile first and its frame data second, the order in which saveTile writes them. On
// failure the two objects may be partly filled, so the caller should pass ones it can throw away.
bool WTileMain::readTileFile(const String& path, Tile& tile, TileData& tileData) {
    Ref<File> file = fileManager().openRef(path, kTileFileRead);
    if (!file) return false;
    BIStream in(true, file.get());
    if (tile.read(in) < 0 || in.failed()) return false;
    tileData.read(in);
    return !in.failed();
}

bool WTileMain::openTile(const String& path) {
    // Read into fresh objects: a file that fails half way changes nothing.
    Ref<Tile> freshTile = makeRef<Tile>();
    Ref<TileData> freshData = makeRef<TileData>();
    if (!readTileFile(path, *freshTile, *freshData)) {
        errorBox(this, String("Could not open File!"));
        return false;
    }
    // The old objects stay alive until showTile, because the preview still holds references to
    // them.
    tile_ = freshTile;
    tileData_ = freshData;
    // A tile without frames clears the base animation's image instead of leaving that of the tile
    // before.
    preview_->setAnimation(tileData_->frames().empty() ? nullptr : tileData_->frames().front().get());
    // Set before showTile, which displays it as the file name.
    currentFile = path;
    showTile();
    modified = false;
    modifiedMarker_->setText(String());
    return true;
}

bool WTileMain::openTileDialog() {
    String path = openPath;
    if (!openFileBox(this, path, String("Open"))) return false;
    // Remembered even if reading then fails, so the next dialog starts from the same place.
    openPath = path;
    return openTile(path);
}

// Switches to the tile chosen in the list. Unsaved changes are saved without the question that the
// File menu asks. Returns false when nothing usable is selected, the save did not happen or the
// file could not be read.
bool WTileMain::openSelectedTile() {
    auto* item = dynamic_cast<WStdItem*>(fileList_->getSelected());
    if (item == nullptr) return false;
    // List rows show names without extension, so it is added back: "oak" in "tiles/" means the
    // file oak.til there.
    const String path = FileManager::makePath(tileFolder, item->itemText(), String("til"));
    if (modified) {
        String name;
        FileManager::splitPath(currentFile, nullptr, &name, nullptr);
        // A nameless tile asks for a name; a save that does not happen stops the switch.
        const bool saved = name.empty() ? saveCurrent(true) : saveTile(currentFile);
        if (!saved) return false;
    }
    return openTile(path);
}

bool WTileMain::saveTile(const String& path) {
    // Must come before writing, or a new type or material would be missing from the file.
    applyControls();
    const bool good = saveFileBytes(this, path, [this](File& file) {
        BOStream out(true, &file);
        tile_->write(out);
        tileData_->write(out);
        return !out.failed();
    });
    // A failed save leaves the modified flag and the current file name alone, so the changes still
    // count as unsaved.
    if (!good) return false;
    currentFile = path;
    // Shows what was really stored, for example 44 in a box that held 300.
    showTile();
    fileNameText_->setText(path);
    modified = false;
    modifiedMarker_->setText(String());
    return true;
}

// Returns true when nothing is left to save, which includes an unmodified tile if asNew is false.
// A modified tile whose file does not exist yet goes through the Save As dialog; cancelling that
// returns false.
bool WTileMain::saveCurrent(bool asNew) {
    if (!asNew) {
        if (!modified) return true;
        if (fileManager().exists(currentFile)) return saveTile(currentFile);
    }
    String path = currentFile;
    if (!saveFileBox(this, path, String("Save As"))) return false;
    return saveTile(path);
}

// True means the caller may go on: after No the changes are given up, after Yes it depends on the
// save succeeding. Cancel and any other answer stop the caller.
bool WTileMain::askSaveChanges() {
    const std::int32_t answer = messageBox(this, String("Tile Editor"), String("Save Changes?"),
                                           DialogResult::kYes | DialogResult::kNo | DialogResult::kCancel);
    if (answer == DialogResult::kNo) return true;
    if (answer == DialogResult::kYes) return saveCurrent(false);
    return false;
}

void WTileMain::refreshFileList() {
    FolderListing listing;
    // If the folder cannot be read, the list keeps its old rows.
    if (!fileManager().getFolderSorted(tileFolder, listing)) {
        reportWarning(kTileToolSource, __LINE__, "could not get folder information");
        return;
    }
    std::vector<WListItem*> items;
    for (std::size_t i = 0; i < listing.names.size(); ++i) {
        if (listing.infos[i].isFolder()) continue;
        String name, extension;
        FileManager::splitPath(listing.names[i], nullptr, &name, &extension);
        // Ignores case, so names ending in TIL are listed too.
        if (extension.compareNoCase(String("til")) != 0) continue;
        items.push_back(new WStdItem(Point(0, kTileListItemHeight), fileIcon_.get(), name,
                                     EventCallback(this, &WTileMain::onFileSelected), EventCallback(), true, 0, false));
    }
    fileList_->setItems(items);
}

void WTileMain::onFileSelected(Event* event) {
    (void)event;
    openSelectedTile();
}

void WTileMain::onChangeDir(Event* event) {
    (void)event;
    String path = tileFolder;
    path += String("/.til");
    if (!openFileBox(this, path, String("Open"))) return;
    // Only the folder of the chosen file is used; the tile being edited stays open.
    FileManager::splitPath(path, &tileFolder, nullptr, nullptr);
    refreshFileList();
}

// ---- Keys, menu and leaving --------------------------------------------------------

bool WTileMain::onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) {
    (void)character;
    (void)modifiers;
    if (key == kTileKeyUp || key == kTileKeyDown) {
        const std::int32_t step = key == kTileKeyUp ? -1 : 1;
        // Past either end nothing new is chosen, and the chosen one opens again.
        fileList_->selectIndex(fileList_->getSelectedIndex() + step, true);
        // Takes the same way as a click in the list, so a modified tile is saved before the next
        // one opens.
        openSelectedTile();
    }
    // Escape leaves as File, Quit does, asking first about unsaved changes;
    // one that dropped a field's typed text does only that.
    if (key == controls::kEscapeKey && !controls::escapeDroppedTypedText(*this)) tryClose(16);
    // Reports all keys as handled, including those that do nothing here.
    return true;
}

// The question appears only when there are changes.
bool WTileMain::canClose() { return !modified || askSaveChanges(); }

void WTileMain::tryClose(std::int32_t result) {
    (void)result;
    // Cancel, or a save that fails, keeps the tool open with its timer running.
    if (!canClose()) return;
    animationTimer_.stop();
    // The title menu goes on the root; the tool must not stay under it.
    if (onLeave_) onLeave_();
    close(16);
}

void WTileMain::onFileMenu(Event* event) {
    (void)event;
    // Opens along the lower edge of the File button, which ends at y 25.
    auto* menu = new WPullDown(this, Rect(10, 25, 140, 40));
    const auto item = [&](const char* text, const EventCallback& action) {
        menu->addEntry(new WPullDownItem(Point(0, 18), nullptr, String(text), EventCallback(), action, false));
    };
    item("New", EventCallback(this, &WTileMain::onNewItem));
    item("Open", EventCallback(this, &WTileMain::onOpenItem));
    item("Save", EventCallback(this, &WTileMain::onSaveItem));
    item("Save As", EventCallback(this, &WTileMain::onSaveAsItem));
    item("Quit", EventCallback(this, &WTileMain::onQuitItem));
}

void WTileMain::onNewItem(Event* event) {
    (void)event;
    // Stops on Cancel or a failed save, before newTile clears the frames.
    if (modified && !askSaveChanges()) return;
    newTile();
}

void WTileMain::onOpenItem(Event* event) {
    (void)event;
    // Asked before the file dialog, so changes given up with No remain in the editor if that
    // dialog is then cancelled.
    if (modified && !askSaveChanges()) return;
    openTileDialog();
}

void WTileMain::onSaveItem(Event* event) {
    (void)event;
    // The result can be ignored: after a failed save the tile is still marked as modified.
    saveCurrent(false);
}

void WTileMain::onSaveAsItem(Event* event) {
    (void)event;
    saveCurrent(true);
}

void WTileMain::onQuitItem(Event* event) {
    (void)event;
    // Shares tryClose with the Escape key, so both ask about unsaved changes.
    tryClose(16);
}
