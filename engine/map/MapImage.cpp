// Drawing the map into an image instead of onto the screen, through the same
// passes as the game view: the whole level as a numbered JPEG file (an editor
// tool) and the thumbnail of saved games.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/file/File.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/JpegFormat.h"
#include "engine/image/Image32.h"
#include "engine/map/MapFileConstants.h"
#include "engine/map/MapManager.h"
#include "engine/map/MapRenderState.h"
#include "engine/render/Render.h"
#include "engine/report/ErrorReporter.h"
#include "engine/status/Status.h"
#include "engine/stream/BOStream.h"

namespace {

constexpr const char* kSource = "map/map_image";
constexpr int kJpegQuality = 70;

/// The union of every tile instance's screen rectangle; null when there is none.
Rect pictureRect(const MapManager& map) {
    bool any = false;
    Rect r;
    for (const auto& region : map.regions()) {
        if (!region) continue;
        for (const MapObjectCore* tile : region->tiles()) {
            if (tile == nullptr) continue;
            const Rect& s = tile->screenRect;
            if (!any) {
                r = s;
                any = true;
                continue;
            }
            r = Rect(std::min(r.left, s.left), std::min(r.top, s.top), std::max(r.right, s.right),
                     std::max(r.bottom, s.bottom));
        }
    }
    return r;
}

/// The warning, also kept for the caller when it asks.
void mapImageWarning(long line, String* whyNot, const String& text) {
    reportWarning(kSource, line, "%s", text.c_str());
    if (whyNot != nullptr) *whyNot = text;
}

/// A new image of the size, or null (with a warning) when its pixels cannot be had.
Ref<Image32> makeImage(std::int64_t width, std::int64_t height, String* whyNot = nullptr) {
    String text;
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) {
        text.format("Cannot make a map image of %lld x %lld pixels", static_cast<long long>(width),
                    static_cast<long long>(height));
        mapImageWarning(__LINE__, whyNot, text);
        return Ref<Image32>();
    }
    Ref<Image32> image = makeRef<Image32>(Point(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)));
    if (image->pixels() == nullptr) {
        text.format("Not enough memory for a map image of %lld x %lld pixels", static_cast<long long>(width),
                    static_cast<long long>(height));
        mapImageWarning(__LINE__, whyNot, text);
        return Ref<Image32>();
    }
    return image;
}

/// The render pass into the image, bracketed by the render's target calls.
void drawInto(MapManager& map, Render& render, Image32& image, Status& status) {
    DrawContext context(&image, Rect(0, 0, image.width(), image.height()));
    render.setTarget(&context);
    render.beginTarget();
    map.render(&render, status);
    render.endTarget();
    render.setTarget(nullptr);
}

// The picture is drawn for the game view's viewer, without counting as a
// new world tick.
const Player* viewerOf(const MapRenderState* state) { return state != nullptr ? state->viewer : nullptr; }
std::int32_t lastTickOf(const MapRenderState* state) { return state != nullptr ? state->lastWorldTick : 0; }

bool listed(const FolderListing& listing, const String& name) {
    return std::any_of(listing.names.begin(), listing.names.end(),
                       [&](const String& entry) { return entry.compareNoCase(name) == 0; });
}

/// "<name> - NNNN.jpg" with the first number not taken in the folder
/// (names compared without regard to case); an unlistable folder counts as empty.
String wholeMapImageName(const String& folder, const String& name) {
    FolderListing listing;
    fileManager().getFolder(folder, listing);
    String file;
    for (std::int32_t n = 0;; ++n) {
        file.format("%s - %04d.jpg", name.c_str(), n);
        if (!listed(listing, file)) return file;
    }
}

}  // namespace

Ref<Image32> MapManager::renderWholeMapImage(MapLightManager* lights, Status& status, String* whyNot) {
    // Not every render can draw into an image; the one it names can.
    Render* render = render_ ? render_->imageRender() : nullptr;
    if (render == nullptr) {
        mapImageWarning(__LINE__, whyNot, String("No render to draw the whole map with"));
        return Ref<Image32>();
    }
    setReady(false);
    const Rect picture = pictureRect(*this);
    Ref<Image32> image = makeImage(picture.width(), picture.height(), whyNot);
    if (!image) {
        setReady(true);
        return image;
    }

    const Vector3 savedOrigin = projection_.origin();
    const Render::ViewState savedView = render->viewState();
    projection_.setOrigin(Vector3(0.0f, 0.0f, 0.0f));
    render->setViewAtOrigin(picture);
    listsChanged_ = 1;

    status.setText(String("Pre-Rendering entire map"));
    status.setFraction(0.5f);
    Status quiet;
    preRender(render, viewerOf(renderState_), lastTickOf(renderState_), lights, std::vector<EntityHandle>(), quiet);
    status.setText(String("Rendering entire map"));
    drawInto(*this, *render, *image, status);

    projection_.setOrigin(savedOrigin);
    // The game's view comes back exactly as it was, centred or not.
    render->restoreViewState(savedView);
    listsChanged_ = 1;
    setReady(true);
    return image;
}

String MapManager::wholeMapImagePath(const String& path) {
    String folder;
    String name;
    FileManager::splitPath(path, &folder, &name, nullptr);
    // A path without a folder names a file of the current folder, not of the root.
    return FileManager::makePath(folder, wholeMapImageName(folder, name), String());
}

bool MapManager::writeWholeMapImage(Image32& image, File& file, Status& status) {
    BOStream out(true, &file);
    status.setText(String("Writing target image to disk"));
    const std::int32_t written = writeJpegImage(image, out, kJpegQuality, &status);
    out.sync();
    return written > 0 && !out.failed();
}

void MapManager::renderWholeMap(const String& path, MapLightManager* lights, Status& status) {
    const Ref<Image32> image = renderWholeMapImage(lights, status);
    if (!image) return;
    const String target = wholeMapImagePath(path);
    const Ref<File> file = fileManager().openRef(target, mapfile::kWriteMode);
    if (!file) {
        reportWarning(kSource, __LINE__, "Cannot write the map image %s", target.c_str());
    } else if (!writeWholeMapImage(*image, *file, status) || !file->commit()) {
        reportWarning(kSource, __LINE__, "Failed to write the map image %s", target.c_str());
    }
}

Ref<Image32> MapManager::renderThumbnail(const Point& size, MapLightManager* lights,
                                         const std::vector<EntityHandle>& visibleSet) {
    if (!render_) return Ref<Image32>();
    // Not every render can draw into an image; the one it names can.
    Render* render = render_->imageRender();
    Ref<Image32> image = makeImage(size.x, size.y);
    if (!image) return image;
    setReady(false);

    const Render::ViewState savedView = render->viewState();
    // The picture shows what the game's view centres on.
    const Rect& view = render_->viewState().view;
    const std::int32_t cx = static_cast<std::int32_t>((std::int64_t{view.left} + view.right) / 2);
    const std::int32_t cy = static_cast<std::int32_t>((std::int64_t{view.top} + view.bottom) / 2);
    const auto minus = [](std::int32_t a, std::int32_t b) {
        return static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{a} - b, INT32_MIN));
    };
    render->setViewAtOrigin(Rect(minus(cx, size.x), minus(cy, size.y), cx, cy));
    listsChanged_ = 1;
    Status quiet;
    preRender(render, viewerOf(renderState_), lastTickOf(renderState_), lights, visibleSet, quiet);
    drawInto(*this, *render, *image, quiet);

    // The game's view comes back exactly as it was, centred or not.
    render->restoreViewState(savedView);
    listsChanged_ = 1;
    setReady(true);

    ImageLock lock(*image);
    if (lock) {
        for (std::int32_t y = 0; y < image->height(); ++y) {
            for (std::int32_t x = 0; x < image->width(); ++x) {
                Color c = image->getPixel(Point(x, y));
                c.a = 255;
                image->setPixel(Point(x, y), c);
            }
        }
    }
    return image;
}
