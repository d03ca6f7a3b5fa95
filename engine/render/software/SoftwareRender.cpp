// The software renderer's device, life, caches and picking queries; its
// drawing is in SoftwareRenderDraw.cpp.

#include "engine/render/software/SoftwareRender.h"

#include "engine/display/Display.h"
#include "engine/image/Image.h"
#include "engine/map/MapManager.h"
#include "engine/map/TileData.h"
#include "engine/render/RenderManager.h"
#include "engine/render/SpriteAlpha.h"
#include "engine/report/ErrorReporter.h"
#include "engine/sprite/SpriteAnimation.h"
#include "engine/status/Status.h"

namespace {

// One flag for the whole process, shared by every software device, whichever manager holds it.
bool& softwareAvailable() {
    static bool available = true;
    return available;
}

}  // namespace

Render* SoftwareRenderDevice::createRender(Display* display) {
    if (!softwareAvailable()) return nullptr;
    return new SoftwareRender(display, this);
}

void SoftwareRenderDevice::setAvailableForTests(bool available) { softwareAvailable() = available; }

bool softwareRenderInit(RenderManager& manager) {
    // The local reference ends with this function; the one the manager takes in addDevice keeps
    // the device alive.
    Ref<SoftwareRenderDevice> device = makeRef<SoftwareRenderDevice>();
    manager.addDevice(device.get());
    return true;
}

SoftwareRender::SoftwareRender(Display* display, RenderDevice* device)
    : Render(device), display_(Ref<Display>::share(display)) {
    // The view starts as the whole screen image with both points at zero, and stays an empty
    // rectangle when there is no display or no image.
    Rect screen;
    if (display != nullptr) {
        if (Image* image = display->getScreenImage()) screen = Rect(0, 0, image->width(), image->height());
    }
    restoreViewState(ViewState{screen, Point(), Point()});
    // Windows keep painting through the display's own draw contexts.
    if (display != nullptr) display->setRender(nullptr);
}

SoftwareRender::~SoftwareRender() {
    if (display_) display_->setRender(nullptr);
}

// Both caches keep the map pointer they were built with, so a change of map needs this call before
// the next draw. The old caches go first, which leaves both pointers null when no map is attached;
// the drawing and picking methods test for that. The indexes start with no slots and grow as keys
// are asked for.
void SoftwareRender::purge() {
    tileCache_.reset();
    spriteCache_.reset();
    if (map() == nullptr) return;
    tileCache_ = makeRef<SoftwareTileCache>(map(), kTileCacheLimit, 0);
    spriteCache_ = makeRef<SoftwareSpriteCache>(map(), kSpriteCacheLimit, 0);
}

// Loads tiles ahead of the first draw by asking for each id and ignoring the answer, so tile 0 and
// unreadable tiles are simply passed over.
void SoftwareRender::prepare(Status* status) {
    if (map() == nullptr || !tileCache_) return;
    const std::int32_t count = static_cast<std::uint16_t>(map()->getTileCount());
    for (std::int32_t i = 0; i < count; ++i) {
        tileCache_->getTile(static_cast<std::uint16_t>(i));
        if (status != nullptr) status->setProgress(i, count);
    }
}

float SoftwareRender::tileAlphaAt(std::uint16_t tileId, const Point& p) {
    if (!tileCache_) return 0.0f;
    TileData* data = tileCache_->getTile(tileId);
    if (data == nullptr) {
        reportWarning("render/software/software_render", 58, "Missing tile data");
        return 0.0f;
    }
    if (data->frames().empty()) return 0.0f;
    // Picking looks at the first frame, whatever frame is being drawn, and takes p relative to
    // that image without the frame's offset.
    return static_cast<float>(data->frames().front()->getPixelClipped(p, nullptr).a) / 255.0f;
}

float SoftwareRender::spriteAlphaAt(const SpriteDrawRecord& record, const Point& p) {
    if (!spriteCache_) return 0.0f;
    // A missing animation arrives as null and is answered with 0 there.
    return animationAlphaAt(spriteCache_->getAnimation(record.spriteId, record.animation), record, p);
}
