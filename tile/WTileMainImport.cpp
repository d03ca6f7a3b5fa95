// The tile tool's imports: a tile built from a render configuration and its
// images, one at a time or a whole folder, each saved beside its configuration.

#include <algorithm>
#include <vector>

#include "engine/dictionary/ConfigValues.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/file/FileDevice.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WStatus.h"
#include "engine/gui/WText.h"
#include "engine/image/Image32.h"
#include "engine/image/Image8.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Quantize.h"
#include "engine/report/ErrorReporter.h"
#include "engine/status/Status.h"
#include "sprite/ImportFolder.h"
#include "tile/WTileAnimation.h"
#include "tile/WTileMain.h"

namespace {

const char* const kTileImportSource = "tile/wtile";
/// Pixels whose alpha is at most this are cropped away.
constexpr std::uint8_t kTileCropAlpha = 25;

/// The code of the name in the table, letter case counting; an empty or unknown name is 0.
std::uint8_t tileCodeOf(const String& name, const char* (*nameOf)(int)) {
    for (int n = 0; *nameOf(n) != '\0'; ++n)
        if (name == nameOf(n)) return static_cast<std::uint8_t>(n);
    return 0;
}

/// One render image made ready for the palette: its crop, alpha plane and corner.
struct CroppedTileFrame {
    Ref<Image> color;
    Ref<Image8Gray> alpha;
    Point corner;
};

/// Loads the render and crops it to its visible pixels; answers why it cannot
/// be used (not a standard 32-bit image, nothing of it visible), or nothing.
String cropTileRender(const String& path, CroppedTileFrame& out, Rect& crop) {
    Ref<Image> image = imageFormatManager().loadImage(path);
    if (!image) return String("cannot be read as a picture");
    auto* whole = dynamic_cast<Image32*>(image.get());
    if (whole == nullptr || !whole->format().isStandard32()) return String("is not a 32-bit picture");
    crop = whole->findOptimalCropRect(kTileCropAlpha);
    Ref<Image> cropped = whole->createCropped(crop);
    auto* colour = dynamic_cast<Image32*>(cropped.get());
    if (colour == nullptr || !colour->format().isStandard32()) return String("has no visible pixel");
    out.alpha = colour->extractAlpha();
    if (!out.alpha) return String("has no visible pixel");
    out.color = cropped;
    out.corner = Point(crop.left, crop.top);
    return String();
}

/// The box of a render the import cannot use: the file and the reason.
String renderFault(const String& path, const char* why) {
    String text;
    text.format("error loading a file: %s %s", path.c_str(), why);
    return text;
}

}  // namespace

bool WTileMain::readTileConfig(const String& path) {
    Dictionary config;
    config.Load(path);
    Integer3 box;
    if (!configvalues::readInteger3(config.Find(String("bounding_box_size")), box)) return false;
    if (box.x < 1 || box.y < 1 || box.z < 1) reportWarning(kTileImportSource, __LINE__, "Empty bounding box!");
    Point foot;
    if (!configvalues::readPoint(config.Find(String("foot_position")), foot)) return false;
    String kindName, materialName;
    configvalues::readName(config.Find(String("type")), kindName);
    configvalues::readName(config.Find(String("material")), materialName);
    tile_->kind = tileCodeOf(kindName, &tileKindName);
    tile_->material = tileCodeOf(materialName, &tileMaterialName);
    // The tile keeps a byte per axis: larger values keep their low byte.
    tile_->size =
        TileSize{static_cast<std::uint8_t>(box.x), static_cast<std::uint8_t>(box.y), static_cast<std::uint8_t>(box.z)};
    tile_->updateShape();
    tile_->footPosition = foot;
    return true;
}

bool WTileMain::importTileFromConfig(const String& path) {
    // Built into fresh objects: a failed import leaves the tool's file, tile,
    // boxes and mark as they were, so a Save after it writes what was edited.
    const Ref<Tile> previousTile = tile_;
    const Ref<TileData> previousData = tileData_;
    tile_ = makeRef<Tile>();
    tileData_ = makeRef<TileData>();
    if (!readTileConfig(path)) reportWarning(kTileImportSource, __LINE__, "could not load config");

    String folder, base;
    FileManager::splitPath(path, &folder, &base, nullptr);
    FolderListing listing;
    const auto keepPrevious = [&] {
        tile_ = previousTile;
        tileData_ = previousData;
    };
    if (!fileManager().getFolder(folder, listing)) {
        keepPrevious();
        errorBox(this, String("could not get folder information"));
        return false;
    }
    std::vector<String> renders;
    for (std::size_t i = 0; i < listing.names.size(); ++i) {
        const String& entry = listing.names[i];
        if (listing.infos[i].isFolder() || entry.length() < base.length()) continue;
        String extension;
        FileManager::splitPath(entry, nullptr, nullptr, &extension);
        if (extension.compareNoCase(String("png")) != 0) continue;
        if (entry.substr(0, base.length()).compareNoCase(base) != 0) continue;
        renders.push_back(FileManager::makePath(folder, entry, String()));
    }
    std::sort(renders.begin(), renders.end());
    if (renders.empty()) {
        keepPrevious();
        errorBox(this, String("cfg-png mismatch"));
        return false;
    }

    std::vector<CroppedTileFrame> frames(renders.size());
    Rect both;
    bool started = false;
    for (std::size_t i = 0; i < renders.size(); ++i) {
        Rect crop;
        const String why = cropTileRender(renders[i], frames[i], crop);
        if (!why.empty()) {
            keepPrevious();
            errorBox(this, renderFault(renders[i], why.c_str()));
            return false;
        }
        if (crop == Rect()) continue;
        if (!started) {
            both = crop;
            started = true;
        } else {
            both = Rect(std::min(both.left, crop.left), std::min(both.top, crop.top), std::max(both.right, crop.right),
                        std::max(both.bottom, crop.bottom));
        }
    }

    std::vector<Image*> colours;
    for (const CroppedTileFrame& frame : frames) colours.push_back(frame.color.get());
    Quantizer quantizer;
    const Ref<Palette> palette = quantizer.generatePaletteForImages(colours, Quantizer::kMaxColors).copyColors(true);

    tile_->imageSize = Point(both.right - both.left, both.bottom - both.top);
    tile_->footPosition = Point(tile_->footPosition.x - both.left, tile_->footPosition.y - both.top);
    for (CroppedTileFrame& frame : frames) {
        Ref<Image8Pal> paletted = frame.color->createImage8Pal(*palette, true);
        if (!paletted) {
            keepPrevious();
            errorBox(this, renderFault(renders[&frame - frames.data()], "could not be put on a palette"));
            return false;
        }
        Ref<ImageZAR> zar = makeRef<ImageZAR>(*paletted, *frame.alpha, false);
        zar->setPalette(palette);
        tileData_->addFrame(zar.get(), TileFrameOffset{frame.corner.x - both.left, frame.corner.y - both.top});
        frame.color.reset();
        frame.alpha.reset();
    }
    tileData_->setPalette(palette.get());
    if (tileData_->frames().size() >= 2) tile_->flags = static_cast<std::uint16_t>(tile_->flags | TileFlag::kAnimated);

    preview_->setTile(tile_.get(), tileData_.get());
    preview_->setAnimation(tileData_->frames().front().get());
    showTile();
    markModified();
    return true;
}

WTileMain::Shown WTileMain::shown() {
    // Choices not yet taken into the tile (type, material) would be lost when it is shown again.
    if (modified) applyControls();
    return Shown{tile_, tileData_, currentFile, modified};
}

void WTileMain::showAgain(const Shown& before) {
    tile_ = before.tile;
    tileData_ = before.tileData;
    currentFile = before.file;
    preview_->setTile(tile_.get(), tileData_.get());
    preview_->setAnimation(tileData_->frames().empty() ? nullptr : tileData_->frames().front().get());
    showTile();
    modified = before.modified;
    modifiedMarker_->setText(modified ? String("M") : String());
}

bool WTileMain::importAndSave(const String& config, const String& target, const std::function<bool()>& mayWrite) {
    const Shown before = shown();
    return importfolder::importAside([&] { return importTileFromConfig(config); }, mayWrite,
                                     [&] { return saveTile(target); }, [&] { showAgain(before); });
}

bool WTileMain::importFolder(const String& path, Status& status) {
    bool yesToAll = false;
    bool noToAll = false;
    const auto importOne = [&](const String& folder, const String& config, std::int32_t index, std::int32_t count) {
        String name;
        FileManager::splitPath(config, nullptr, &name, nullptr);
        const String target = FileManager::makePath(folder, name, String("til"));
        bool imported = false;
        const bool saved = importAndSave(FileManager::makePath(folder, config, String()), target, [&] {
            imported = true;
            fileNameText()->setText(target);
            if (oneByOne && index + 1 < count) anyKeyBox(this, String("Loading Directory One by One"));
            return importfolder::mayWrite(this, target, name, yesToAll, noToAll);
        });
        if (!saved && !imported) errorBox(this, String("error loading a file"));
        return saved;
    };
    if (!importfolder::importEach(this, path, status, kTileImportSource, __LINE__, "load tiles", nullptr, importOne))
        return false;
    String folder;
    FileManager::splitPath(path, &folder, nullptr, nullptr);
    tileFolder = folder;
    refreshFileList();
    return true;
}

void WTileMain::onImportTile(Event* event) {
    (void)event;
    // The import replaces the tile in the tool: its changes are saved or let go first.
    if (modified && !askSaveChanges()) return;
    String path = importConfigPath;
    if (!openFileBox(this, path, String("Import a tile config"))) return;
    importConfigPath = path;
    importAndSave(path, tilePathForConfig(path), [] { return true; });
}

String WTileMain::tilePathForConfig(const String& configPath) {
    String target = configPath.substr(0, configPath.length() >= 4 ? configPath.length() - 4 : 0);
    target += String(".til");
    return target;
}

void WTileMain::onImportDir(Event* event) {
    (void)event;
    if (modified && !askSaveChanges()) return;
    String path = importConfigPath;
    if (!openFileBox(this, path, String("Import a tile config"))) return;
    importConfigPath = path;
    // A window of the tree: it is closed, not destroyed here.
    auto* progress = new WStatus(this);
    importFolder(path, *progress);
    progress->close(0);
}
