/*
 * Runs a DirectDraw 7 screen from mode choice to presented frame. A mode change drops the old
 * surfaces, restyles the window and goes through rebuildBuffers to rebuild, which makes the
 * surfaces, the screen image, the cursor and, for hardware rendering, the Direct3D device. Each
 * step there has its own result code kept in failureCode_, where 17 means success and 16 sends a
 * windowed request to a full-screen mode. Frames end in flush, which closes the scene, blits to
 * the primary surface and opens the next scene. Flags such as screenMoved_, clearPending_ and
 * drawRegion_ carry what happened between two flushes, so their order of use there matters.
 */
#include "engine/display/directx7/DD7Display.h"

#include <algorithm>

#include "engine/display/DirectDrawCommon.h"
#include "engine/display/DisplayEvents.h"
#include "engine/display/DisplayManager.h"
#include "engine/display/SurfaceImage.h"
#include "engine/display/win32/ClientBlit.h"
#include "engine/event/EventManager.h"
#include "engine/profile/Profile.h"
#include "engine/render/Render.h"
#include "engine/render/RenderDevice.h"
#include "engine/report/ErrorReporter.h"
#include "platform/os/Os.h"

namespace {

constexpr const char* kDD7DisplaySource = "display/directx7/dd7_display";
namespace gfx = platform::gfx;
namespace g3 = platform::gfx3d;

// The kind of render is told by its device's name, so a render without a device counts as not
// being a Direct3D one.
bool isDirectX7Render(const Render* render) {
    return render != nullptr && render->device() != nullptr &&
           render->device()->getName().compare(String("DirectX7_Render")) == 0;
}

gfx::Rect toGfx(const Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

// One set of hooks serves all displays. The function-local static is built on first use, so it is
// ready whatever the order of static initialisation.
DD7Display::FontTextureHooks& fontTextureHooks() {
    static DD7Display::FontTextureHooks hooks;
    return hooks;
}

// The cast gives null for a null render as well as for one that is no surface client, so callers
// need only test the result.
DD7SurfaceClient* surfaceClient(Render* render) { return dynamic_cast<DD7SurfaceClient*>(render); }

}  // namespace

// The caller owns the new display. The display keeps the device pointer and reads its modes later,
// so the device must outlive it.
Display* DD7DisplayDevice::createDisplay() { return new DD7Display(this); }

void DD7Display::setFontTextureHooks(FontTextureHooks hooks) { fontTextureHooks() = hooks; }

// Only capabilities are read here; no surface exists until a setMode succeeds.
DD7Display::DD7Display(DD7DisplayDevice* device) : device_(device) {
    renderStates_.captureCapabilities(device->driverCaps, device->d3dDeviceDesc);
}

// This releases the buffers only; setting the normal cooperative level and closing the window are
// left to destroy().
DD7Display::~DD7Display() { destroyBuffers(); }

String DD7Display::className() const { return String("DD7Display"); }
String DD7Display::getShortName() const { return String("dd7Display"); }

// ---- Modes -----------------------------------------------------------------------

void DD7Display::destroy() {
    // The surfaces go first because resetting the cooperative level still needs the window's
    // handle.
    dropSurfaces();
    window().destroyNativeWindow();
}

void DD7Display::dropSurfaces() {
    // This must come before destroyBuffers, which lets go of directDraw_.
    if (directDraw_) directDraw_->setCooperativeLevel(ddcommon::windowHandle(window()), gfx::kCoopNormal);
    checkerPixels_.clear();
    // clear() alone would keep the 256 KiB of checker pixels allocated. recreateDirect3D fills
    // them again when it finds the vector empty.
    checkerPixels_.shrink_to_fit();
    destroyBuffers();
}

bool DD7Display::setMode(DisplayMode& mode) {
    // A copy is needed because enterMode overwrites currentMode_ before the new surfaces are known
    // to work.
    const DisplayMode previous = currentMode_;
    // The screen image exists only after a successful build, so it tells whether there is a mode
    // to go back to.
    const bool hadMode = screenImage_ != nullptr;
    if (enterMode(mode)) return true;
    // The mode before comes back: a failed switch must not leave the program
    // without a screen (nor the options storing a mode that is not shown).
    const std::int32_t failure = failureCode_;
    if (hadMode && !enterMode(previous))
        reportWarning(kDD7DisplaySource, __LINE__, "the mode before could not be restored either");
    // Restoring the previous mode has set the code to 17 or to a failure of its own. The caller
    // must see why the requested mode failed: the other setMode looks for 16 here.
    failureCode_ = failure;
    return false;
}

bool DD7Display::enterMode(const DisplayMode& mode) {
    failureCode_ = 0;
    // Only the surfaces go: the window lives through the change. Making it
    // again restarted the window system's video, which could lose the window.
    dropSurfaces();
    // Decided before the window is created, since both the window style and the branch taken in
    // rebuild() depend on it.
    fullscreen_ = (mode.flags & DisplayMode::kWindowed) == 0;
    if (!window().create(Point(mode.width, mode.height), this,
                         fullscreen_ ? Win32Window::kFullScreen : Win32Window::kResizable, true)) {
        failureCode_ = 1;
        return false;
    }
    // A windowed build later replaces this copy's width and height with the client area's; the
    // caller's mode stays as it was.
    currentMode_ = mode;
    return rebuildBuffers();
}

bool DD7Display::setMode(std::int32_t width, std::int32_t height, std::int32_t depth) {
    std::vector<DisplayMode>& modes = device_->modes;
    // Tries the same size as a listed 32-bit mode, then as a 16-bit one. The first match decides:
    // if a 32-bit entry exists but fails, the 16-bit one is not tried.
    auto windowedFallback = [&]() {
        for (const std::int32_t bits : {32, 16}) {
            for (DisplayMode& mode : modes) {
                if (mode.depth == bits && mode.width == width && mode.height == height) return setMode(mode);
            }
        }
        return false;
    };
    for (DisplayMode& mode : modes) {
        if (mode.depth != depth) continue;
        if (depth == 0) {
            // The depth 0 entry has no size of its own, so the requested size is written into the
            // device's list and stays there.
            mode.width = width;
            mode.height = height;
            if (setMode(mode)) return true;
            // Only code 16, a desktop neither 16 nor 32 bits deep, leads to the fallback. Asking
            // for 800x600 at depth 0 on a 24-bit desktop thus goes on to 800x600x32. Any other
            // failure is final.
            return failureCode_ == 16 ? windowedFallback() : false;
        }
        if (mode.width == width && mode.height == height) return setMode(mode);
    }
    // Reached only when the list has no 32-bit entry of this size; an entry that exists but fails
    // has already returned above.
    if (depth == 32) {
        for (DisplayMode& mode : modes) {
            if (mode.depth == 16 && mode.width == width && mode.height == height) return setMode(mode);
        }
        return false;
    }
    if (depth == 0) return windowedFallback();
    return false;
}

void DD7Display::listModes(std::vector<DisplayMode*>& out) {
    out.clear();
    // The pointers lead into the device's own vector and become invalid if that vector grows or is
    // replaced.
    for (DisplayMode& mode : device_->modes) out.push_back(&mode);
}

// ---- Render ----------------------------------------------------------------------

String DD7Display::getRenderName(bool hardware) const {
    return String(hardware && canRender3D_ ? "DirectX7_Render" : "software");
}

bool DD7Display::acceptsRender(bool hardware, RenderDevice* device) const {
    if (device == nullptr) return false;
    const String name = device->getName();
    if (name.compare(String("software")) != 0 && name.compare(String("DirectX7_Render")) != 0) return false;
    // A hardware device needs both the caller's wish and a working 3D mode. A device that is not
    // hardware passes even when hardware was asked for.
    if (device->isHardware()) return hardware && canRender3D_;
    return true;
}

void DD7Display::setRender(Render* render) {
    // Any other render is stored as null, so a non-null render_ elsewhere in this class means
    // Direct3D drawing.
    Render* next = isDirectX7Render(render) ? render : nullptr;
    // A scene is open exactly while a render is attached, so that its first frame draws too.
    if (next == nullptr && sceneOpen_) endScene();
    // The old scene had to be closed before this assignment, because endScene does nothing once
    // render_ is null. Going from one Direct3D render to another keeps the scene open.
    render_ = next;
    drawRegion_.clear();
    drawOrigin_ = Point();
    validateRenderMode();
    if (render_ != nullptr && d3dDevice_ && !sceneOpen_) beginScene();
}

// Works out canRender3D_ and renderMismatch_ from the real primary surface. True means that there
// is no primary or that its depth is neither 16 nor 32; rebuild() calls this with a primary in
// place, so there it can only mean the depth.
bool DD7Display::validateRenderMode() {
    canRender3D_ = device_->hardware && device_->hasDirect3D;
    if (!primary_) return true;
    gfx::SurfaceDesc desc;
    primary_->getSurfaceDesc(desc);
    const auto depth = static_cast<std::int32_t>(desc.pixelFormat.bitCount);
    if (depth != 16 && depth != 32) return true;
    // The primary has the size of the whole desktop, even for a window. If the desktop is
    // 1920x1080x32 and the device lists no such mode, 3D is turned off and an attached render
    // counts as a mismatch.
    const bool found = std::any_of(device_->modes.begin(), device_->modes.end(), [&](const DisplayMode& mode) {
        return mode.width == desc.width && mode.height == desc.height && mode.depth == depth;
    });
    if (canRender3D_) {
        renderMismatch_ = false;
        if (found) {
            renderMismatch_ = render_ != nullptr && render_->device() != nullptr && !isDirectX7Render(render_);
        } else {
            canRender3D_ = false;
            renderMismatch_ = render_ != nullptr;
        }
    } else {
        renderMismatch_ = render_ != nullptr;
    }
    return false;
}

void DD7Display::setCursorPosition(Point position) {
    // Compared before the base class stores the new position, or the two would be equal. The flag
    // makes the next flush present a frame in which only the pointer moved.
    if (position != cursorPosition()) screenMoved_ = true;
    Display::setCursorPosition(position);
}

bool DD7Display::setCursor(Cursor* cursor) {
    screenMoved_ = true;
    if (!cursor_) return false;
    // Kept apart from cursor_, which dies with the buffers, so that rebuild() can hand the picture
    // to the new cursor object.
    cursorPicture_ = Ref<Cursor>::share(cursor);
    cursor_->setCursor(cursor);
    return true;
}

std::unique_ptr<DrawContext> DD7Display::createDrawContext(Image* target, const Region& clip, Point origin) {
    if (render_ != nullptr) return render_->createDrawContext(target, clip, origin);
    return Display::createDrawContext(target, clip, origin);
}

void DD7Display::beginDraw() {
    // Direct pixel access is for software drawing only; with a render attached, drawing goes
    // through the render's own contexts.
    if (screenImage_ && render_ == nullptr) screenImage_->beginPixelAccess();
}

void DD7Display::endDraw() {
    // The lock count is tested so that an endDraw without a matching beginDraw does not unlock a
    // surface that is not locked.
    if (screenImage_ && render_ == nullptr && screenImage_->lockCount() > 0) screenImage_->endPixelAccess();
}

// ---- Surfaces --------------------------------------------------------------------

std::shared_ptr<gfx::Surface> DD7Display::createSurface(gfx::SurfaceDesc desc, std::uint32_t flags) {
    std::shared_ptr<gfx::Surface> surface;
    // Without a DirectDraw object the result is null and no warning is given.
    if (!directDraw_) return surface;
    if ((flags & ddcommon::kVideoMemory) != 0) desc.caps |= gfx::kCapsVideoMemory;
    if ((flags & ddcommon::kSystemMemory) != 0) desc.caps |= gfx::kCapsSystemMemory;
    desc.flags |= gfx::kSdCaps;
    gfx::Result made = directDraw_->createSurface(desc, surface);
    // When video memory is full the surface is tried again in system memory, with the video bits
    // removed because the two placements exclude each other. The primary is left out, since it is
    // the visible screen and cannot live there.
    if (gfx::failed(made) && (flags & ddcommon::kVideoMemory) != 0 && (desc.caps & gfx::kCapsPrimarySurface) == 0) {
        reportWarning(kDD7DisplaySource, __LINE__, "failed to create surface in video memory");
        desc.caps = (desc.caps & ~(gfx::kCapsVideoMemory | gfx::kCapsLocalVideoMemory)) | gfx::kCapsSystemMemory;
        made = directDraw_->createSurface(desc, surface);
    }
    if (gfx::failed(made)) {
        reportWarning(kDD7DisplaySource, __LINE__, "Failed in createSurfaceDdsd");
        return nullptr;
    }
    // A colour fill without a source or a rectangle sets the whole surface to 0. New surface
    // memory otherwise holds whatever was there before.
    if ((flags & ddcommon::kClear) != 0) surface->blt(nullptr, nullptr, nullptr, gfx::kBltColorFill | gfx::kBltWait, 0);
    return surface;
}

bool DD7Display::isSurfaceUsable(const std::shared_ptr<gfx::Surface>& surface) const {
    if (!surface || surface->isLost()) return false;
    // Locking a single pixel is enough to learn whether the surface can be locked at all.
    const gfx::Rect one{0, 0, 1, 1};
    gfx::LockedArea area;
    // Read-only: the probe must not count as a change of the screen.
    const gfx::Result locked = surface->lock(&one, gfx::kLockNoSysLock | gfx::kLockReadOnly, area);
    if (!gfx::failed(locked)) {
        surface->unlock();
        return true;
    }
    // A surface still busy with a blit refuses the lock but is intact, so it counts as usable and
    // does not set off a restore.
    return locked == gfx::kErrWasStillDrawing;
}

// Takes everything down in order of dependence: the scene while the device lives, then the
// textures, the device, the surfaces, and DirectDraw last. Every pointer may already be null, so
// it can run on a half-built or empty display. The cursor picture, the attached render and the
// current mode survive for the next build.
void DD7Display::destroyBuffers() {
    if (sceneOpen_) endScene();
    checkerTexture_.reset();
    blankTexture_.reset();
    if (fontTextureHooks().release != nullptr) fontTextureHooks().release();
    if (DD7SurfaceClient* client = surfaceClient(render_)) {
        client->purgeTextures();
        client->releaseSurfaces();
    }
    renderList_.clear();
    drawRegion_.clear();
    scrollQueue_.clear();
    cursor_.reset();
    // endScene returns early and leaves the flag alone when there is no render or no device, so it
    // is cleared here too.
    sceneOpen_ = false;
    screenImage_.reset();
    d3dDevice_.reset();
    softwareSurface_.reset();
    back_.reset();
    primary_.reset();
    zBuffer_.reset();
    direct3D_.reset();
    directDraw_.reset();
}

bool DD7Display::rebuildBuffers() {
    // A call that arrives while a build is running, for instance from a window message the mode
    // change causes, gets false and leaves the outer build alone.
    if (rebuilding_) return false;
    rebuilding_ = true;
    const bool rebuilt = recreateBuffers();
    rebuilding_ = false;
    return rebuilt;
}

bool DD7Display::recreateBuffers() {
    // A flush uses the surfaces until its end, so they must not be replaced below it.
    if (flushRunning_) reportFatal(kDD7DisplaySource, __LINE__, "DD7Display::recreateBuffers during flush()\n");
    failureCode_ = rebuild();
    if (failureCode_ != 17) {
        // The window stays: a retry at another size rebuilds into it, where a
        // lost window would let the retry "succeed" with nothing on screen.
        dropSurfaces();
        return false;
    }
    // The build may already have opened a scene and used up the pending clear, so another is asked
    // for at the next beginScene.
    clearPending_ = true;
    screenMoved_ = true;
    DisplayChangeEvent change(this);
    eventManager().postEvent(&change);
    return true;
}

// Builds the buffers and returns 17, or the code of the step that failed. An early return leaves
// behind what was made so far; recreateBuffers then drops it.
std::int32_t DD7Display::rebuild() {
    textureCount_ = 0;
    destroyBuffers();
    if (!dd7CreateAvailable() ||
        gfx::failed(gfx::createDirectDraw(&device_->driverGuid, gfx::Level::DirectDraw7, directDraw_))) {
        reportWarning(kDD7DisplaySource, __LINE__, "Failed to create DirectDraw7 interface\n");
    }
    if (!directDraw_) return 2;
    const std::uintptr_t handle = ddcommon::windowHandle(window());
    // Direct3D 7 accepts only a surface with this capability as a render target, and back_ becomes
    // that target in recreateDirect3D.
    const std::uint32_t threeD = device_->hasDirect3D ? gfx::kCaps3DDevice : 0;
    gfx::SurfaceDesc primaryDesc;
    primaryDesc.flags = gfx::kSdCaps;
    primaryDesc.caps = gfx::kCapsPrimarySurface | gfx::kCapsVideoMemory | gfx::kCapsLocalVideoMemory | threeD;
    gfx::SurfaceDesc backDesc;
    backDesc.flags = gfx::kSdCaps | gfx::kSdWidth | gfx::kSdHeight;
    backDesc.caps = gfx::kCapsOffscreenPlain | threeD;

    if (fullscreen_) {
        window().setBusy(true);
        const gfx::Result level =
            directDraw_->setCooperativeLevel(handle, gfx::kCoopFullscreen | gfx::kCoopExclusive | gfx::kCoopFpuSetup);
        window().setBusy(false);
        if (gfx::failed(level)) {
            reportWarning(kDD7DisplaySource, __LINE__, "Could not set cooperative level");
            return 3;
        }
        if (gfx::failed(directDraw_->setDisplayMode(currentMode_.width, currentMode_.height, currentMode_.depth))) {
            reportWarning(kDD7DisplaySource, __LINE__, "Could not set display mode");
            return 4;
        }
        primary_ = createSurface(primaryDesc, ddcommon::kClear);
        if (primary_) {
            // The back buffer takes its size from the primary as created, not from the requested
            // mode.
            backDesc.width = primary_->width();
            backDesc.height = primary_->height();
            back_ = createSurface(backDesc, ddcommon::kVideoMemory | ddcommon::kClear);
            if (!back_) {
                reportWarning(kDD7DisplaySource, __LINE__, "failed to create blitting backbuffer for fullscreen");
                // Dropping the primary as well lets the one test below report either failure as
                // code 5.
                primary_.reset();
            }
        }
        if (!primary_) {
            reportFatal(kDD7DisplaySource, __LINE__, "Could not create primary and back surfaces");
            return 5;
        }
    } else {
        // A window's real client area wins over the requested size. If 1024x768 was asked for and
        // the client area is 1008x730, the mode and the back buffer become 1008x730.
        const Rect client = window().clientRect();
        currentMode_.width = client.right - client.left;
        currentMode_.height = client.bottom - client.top;
        // A minimised window has an empty client area, from which no surface can be made.
        if (currentMode_.width < 1 || currentMode_.height < 1) {
            reportWarning(kDD7DisplaySource, __LINE__, "Invalid windowed mode dimensions (%d,%d)",
                          static_cast<int>(currentMode_.width), static_cast<int>(currentMode_.height));
            return 6;
        }
        if (gfx::failed(directDraw_->setCooperativeLevel(handle, gfx::kCoopNormal | gfx::kCoopFpuSetup))) {
            reportWarning(kDD7DisplaySource, __LINE__, "Could not set cooperative level");
            return 3;
        }
        // Not cleared, unlike in full screen: this primary is the whole desktop, and a fill would
        // black out other windows.
        primary_ = createSurface(primaryDesc, 0);
        if (!primary_) {
            reportFatal(kDD7DisplaySource, __LINE__, "Failed to create primaryBlit surfaces");
            return 7;
        }
        backDesc.width = currentMode_.width;
        backDesc.height = currentMode_.height;
        back_ = createSurface(backDesc, ddcommon::kVideoMemory | ddcommon::kClear);
        if (!back_) {
            reportWarning(kDD7DisplaySource, __LINE__, "failed to create blitting backbuffer for windowed mode");
            primary_.reset();
            reportFatal(kDD7DisplaySource, __LINE__, "Could not create primary blitting surfaces");
            return 7;
        }
        // The clipper limits blits on the shared primary to the visible parts of this window;
        // without it they would paint over windows lying in front.
        std::shared_ptr<gfx::Clipper> clipper;
        if (gfx::failed(directDraw_->createClipper(clipper))) {
            reportWarning(kDD7DisplaySource, __LINE__, "Could not create clipper");
            return 8;
        }
        if (gfx::failed(clipper->setWindow(handle))) {
            reportWarning(kDD7DisplaySource, __LINE__, "Could not associate clipper with window handle");
            return 9;
        }
        if (gfx::failed(primary_->setClipper(clipper))) {
            reportWarning(kDD7DisplaySource, __LINE__, "Could not set the primary surface clipper");
            return 10;
        }
    }

    pageFlipping_ = false;
    const bool hardware = displayManager().choice().useHardware;
    if (!hardware) {
        // In software mode both names share one surface. Comparing softwareSurface_ with back_ is
        // how flush and canDraw tell the two arrangements apart.
        softwareSurface_ = back_;
    } else {
        // With hardware rendering, software drawing gets its own system-memory surface of the same
        // size, while Direct3D draws into back_. flush puts the two together on the primary.
        gfx::SurfaceDesc systemDesc;
        systemDesc.flags = gfx::kSdCaps | gfx::kSdWidth | gfx::kSdHeight;
        systemDesc.width = back_->width();
        systemDesc.height = back_->height();
        systemDesc.caps = gfx::kCapsOffscreenPlain;
        softwareSurface_ = createSurface(systemDesc, ddcommon::kSystemMemory | ddcommon::kClear);
        if (!softwareSurface_) {
            reportWarning(kDD7DisplaySource, __LINE__, "failed to create system memory buffer");
            reportWarning(kDD7DisplaySource, __LINE__, "Could not create software blitting surface");
            return 11;
        }
    }
    // The primary's depth is checked before the screen image is made: a
    // 24-bit desktop has no surface image either, and must answer 16 so that
    // setMode falls back to full screen.
    if (validateRenderMode()) return 16;
    screenImage_ = makeSurfaceImage(softwareSurface_, SurfaceGeneration::DirectDraw7);
    if (!screenImage_) return 12;
    cursor_ = std::make_unique<DD7Cursor>(this, pageFlipping_);
    if (cursorPicture_) cursor_->setCursor(cursorPicture_.get());
    // This comes after the screen image because the beginScene at its end needs that image's size
    // to clear the Z buffer.
    if (hardware && canRender3D_) {
        std::int32_t code = 17;
        if (!recreateDirect3D(code)) return code;
    }
    return 17;
}

bool DD7Display::recreateDirect3D(std::int32_t& code) {
    if (gfx::failed(g3::queryDirect3D(directDraw_, direct3D_))) {
        // Remembered on the device, so that validateRenderMode turns 3D off and later builds skip
        // this step. The present build still fails, with code 2.
        device_->hardware = false;
        reportWarning(kDD7DisplaySource, __LINE__, "Failed to create IDirect3D7 in DD7Display::recreateBuffers\n");
        code = 2;
        return false;
    }
    if (renderStates_.zBufferSurfaces && !renderStates_.zBufferlessHSR) {
        gfx::PixelFormat zFormat;
        bool found = false;
        direct3D_->enumZBufferFormats(device_->d3dDeviceGuid, [&](const gfx::PixelFormat& format) {
            // Returning true asks for the next format. The flags must match exactly, so a format
            // with further bits, such as stencil, is passed over and the first plain one is taken.
            if (format.flags != gfx::kPfZBuffer) return true;
            zFormat = format;
            found = true;
            return false;
        });
        gfx::SurfaceDesc backDesc;
        if (found && !gfx::failed(back_->getSurfaceDesc(backDesc))) {
            gfx::SurfaceDesc zDesc;
            zDesc.flags = gfx::kSdCaps | gfx::kSdWidth | gfx::kSdHeight | gfx::kSdPixelFormat;
            zDesc.width = backDesc.width;
            zDesc.height = backDesc.height;
            zDesc.pixelFormat = zFormat;
            zDesc.caps = gfx::kCapsZBuffer;
            // The Z buffer must lie in the same kind of memory as its render target. If
            // createSurface had to put back_ into system memory, the Z buffer follows it there.
            if ((backDesc.caps & gfx::kCapsVideoMemory) != 0) {
                zDesc.caps |= gfx::kCapsVideoMemory |
                              (backDesc.caps & gfx::kCapsNonLocalVideoMemory ? gfx::kCapsNonLocalVideoMemory
                                                                             : gfx::kCapsLocalVideoMemory);
            } else {
                zDesc.caps |= gfx::kCapsSystemMemory;
            }
            if (gfx::failed(directDraw_->createSurface(zDesc, zBuffer_))) {
                reportWarning(kDD7DisplaySource, __LINE__, "Failed to create Z buffer");
                code = 13;
                return false;
            }
            // Attached before the device is created, because the device takes up the Z buffer its
            // target has at that moment. A failure here is only reported and the build goes on.
            if (gfx::failed(back_->addAttachedSurface(zBuffer_)))
                reportWarning(kDD7DisplaySource, __LINE__, "Failed to attach Z buffer");
        }
    }
    if (gfx::failed(direct3D_->createDevice(device_->d3dDeviceGuid, back_, d3dDevice_))) {
        reportWarning(kDD7DisplaySource, __LINE__,
                      "Failed to create IDirect3DDevice7 in DD7Display::recreateBuffers\n");
        code = 14;
        return false;
    }
    // The lists outlive destroyBuffers, so without clearing them each rebuild would add the same
    // formats again.
    textureFormats_.clear();
    luminanceFormats_.clear();
    const gfx::Result listed = d3dDevice_->enumTextureFormats([this](const gfx::PixelFormat& format) {
        if ((format.flags & gfx::kPfLuminance) != 0 && (format.flags & gfx::kPfAlphaPixels) != 0 &&
            format.bitCount == 8) {
            luminanceFormats_.push_back(TextureFormat::from(format));
        } else if ((format.flags & gfx::kPfRgb) != 0 &&
                   (format.flags & (gfx::kPfPaletteIndexed4 | gfx::kPfPaletteIndexed1 | gfx::kPfPaletteIndexed2)) ==
                       0) {
            textureFormats_.push_back(TextureFormat::from(format));
        }
        return true;
    });
    if (gfx::failed(listed)) {
        reportWarning(kDD7DisplaySource, __LINE__, "Failed to enumerate 3D texture formats");
        code = 15;
        return false;
    }
    // Uses currentMode_, which by now holds the real client size in a window.
    viewport_ = g3::Viewport{
        0,    0,   static_cast<std::uint32_t>(currentMode_.width), static_cast<std::uint32_t>(currentMode_.height),
        0.0f, 1.0f};
    d3dDevice_->setViewport(viewport_);
    projectionMatrix_.setProjection(static_cast<float>(currentMode_.width), static_cast<float>(currentMode_.height),
                                    256.0f, 12000.0f);
    worldMatrix_.setIdentity();
    viewMatrix_.setIdentity();
    // Direct3D 7 numbers the world, view and projection transforms 1, 2 and 3.
    d3dDevice_->setTransform(1, worldMatrix_.m);
    d3dDevice_->setTransform(2, viewMatrix_.m);
    d3dDevice_->setTransform(3, projectionMatrix_.m);

    if (!blankTexture_) {
        // Zero in 0xAARRGGBB is black with no opacity.
        const std::vector<std::uint32_t> zero(64 * 64, 0);
        blankTexture_ = buildTexture(zero.data(), 64, 64, 64, 23);
    }
    renderStates_.probeRenderModes(*this, *d3dDevice_);
    // Both start at 0, so a failed query counts as no free memory and gives the most saving
    // settings.
    std::uint32_t total = 0, free = 0;
    directDraw_->getAvailableVidMem(gfx::kCapsTexture, &total, &free);
    // Below 4 MiB free gives 2, below 8 MiB gives 1, otherwise 0; 6 MiB free thus gives 1.
    textureDetail_ = free < 0x400000 ? 2 : free < 0x800000 ? 1 : 0;
    // Set to 1 below 40 MiB free or when the mode's depth is under 32. With 64 MiB free, a 32-bit
    // mode gives 0 and a 16-bit mode gives 1.
    reduceTextureDepth_ = free < 0x2800000 || currentMode_.depth < 32 ? 1 : 0;
    if (fontTextureHooks().recreate != nullptr) fontTextureHooks().recreate(*this);
    if (DD7SurfaceClient* client = surfaceClient(render_)) client->recreateSurfaces(*this);
    if (zBuffer_ && !checkerTexture_) {
        // The pixels outlive destroyBuffers, so a rebuild that did not go through dropSurfaces
        // uses them again.
        if (checkerPixels_.empty()) {
            checkerPixels_.assign(256 * 256, 0);
            for (std::size_t y = 0; y < 256; ++y) {
                // Neighbouring pixels alternate: (0,0) has an even sum and is opaque black, (1,0)
                // and (0,1) are fully transparent.
                for (std::size_t x = 0; x < 256; ++x) checkerPixels_[y * 256 + x] = (x + y) % 2 == 0 ? 0xFF000000u : 0;
            }
        }
        checkerTexture_ = buildTexture(checkerPixels_.data(), 256, 256, 256, 23);
    }
    beginScene();
    return true;
}

// ---- Frames ----------------------------------------------------------------------

bool DD7Display::canDraw() {
    static Profile section("DD7Display::canDraw()");
    ProfileScope scope(&section);
    if (!screenImage_ || !primary_ || !back_ || !window().active()) return false;
    // The software surface is probed only when it is a surface of its own, not a second name for
    // back_.
    auto allUsable = [this]() {
        return isSurfaceUsable(primary_) && isSurfaceUsable(back_) &&
               (softwareSurface_ == back_ || isSurfaceUsable(softwareSurface_));
    };
    if (allUsable()) return true;
    // Restoring gives lost surfaces their memory back but not their pixels, so they must be tested
    // again and redrawn.
    directDraw_->restoreAllSurfaces();
    const bool usable = allUsable();
    // The screen image's content is gone: listeners redraw everything.
    DisplayChangeEvent change(this);
    eventManager().postEvent(&change);
    return usable;
}

// A null region copies the whole back buffer; a region copies just its rectangles, and from the
// software surface instead. In software mode both sources are the same surface.
void DD7Display::blitToPrimary(const Region* region) {
    const Rect client = window().getClientRect();
    const Point origin(client.left, client.top);
    if (region == nullptr) {
        blitWholeTo(*primary_, *back_, fullscreen_ ? Point(0, 0) : origin);
        return;
    }
    for (const Rect& r : *region) blitAreaTo(*primary_, *softwareSurface_, r, origin);
}

void DD7Display::flush(const Region& region, const Region* more) {
    static Profile section("DD7Display::flush()");
    static Profile cursorSection("DD7Display::flush() - cursor");
    static Profile bltSection("DD7Display::flush() - blt");
    ProfileScope scope(&section);
    if (!window().active() || !primary_) return;
    // While this is set recreateBuffers reports a fatal error, so every way out below must clear
    // it again.
    flushRunning_ = true;
    const bool drawable = canDraw();
    // The render list sleeps the frame pause itself when it drew.
    const bool listDrew = drawable && device_->hardware && render_ != nullptr && d3dDevice_ && renderList_.flush(this);
    // A negative setting means no pause. The pause is also kept when nothing can be drawn, so a
    // loop calling flush does not spin.
    if (!listDrew && displayFrameSleep() >= 0) platform::sleepMs(static_cast<std::uint32_t>(displayFrameSleep()));
    if (!drawable) {
        flushRunning_ = false;
        return;
    }
    endScene();
    // Nothing drawn since the last clear leaves the depth buffer clear: an
    // idle frame skips clearing the whole of it again.
    const bool drew = !region.empty() || listDrew || !drawRegion_.empty() || screenMoved_;
    {
        ProfileScope cursorScope(&cursorSection);
        if (cursor_) cursor_->draw(cursorPosition());
    }
    {
        ProfileScope bltScope(&bltSection);
        if (softwareSurface_ == back_) {
            // An idle frame leaves the screen as it is: nothing to blit or present.
            const bool changed = !region.empty() || (more != nullptr && !more->empty()) || screenMoved_ || listDrew;
            // However small the change, the whole back buffer is copied.
            if (changed) blitToPrimary(nullptr);
        } else {
            Region copy = region;
            if (render_ != nullptr) {
                // The area drawn by Direct3D is taken out, or stale software pixels would cover
                // it. If region is 800x600 and the left 600 columns were drawn in 3D, only the
                // right 200 columns come from the software surface.
                copy.subtractRegion(drawRegion_);
                if (!drawRegion_.empty()) {
                    const Rect client = window().getClientRect();
                    blitAreaTo(*primary_, *back_, render_->view(), Point(client.left, client.top));
                }
                // The region counts for one frame; the next needs a new setDrawRegion before its
                // view is blitted.
                drawRegion_.clear();
            }
            blitToPrimary(&copy);
        }
    }
    if (cursor_) cursor_->restore();
    screenMoved_ = false;
    // Must precede beginScene, which performs the pending clear.
    if (drew) clearPending_ = true;
    beginScene();
    flushRunning_ = false;
}

void DD7Display::presentAll() {
    // Copies the back buffer as it stands, without drawing the pointer or touching the flags flush
    // works with.
    if (!primary_ || !back_) return;
    blitToPrimary(nullptr);
}

void DD7Display::flipToGDI() {
    // Makes the surface that GDI draws on the visible one, so that system dialogs can be seen. In
    // a window that is already so.
    if (fullscreen_ && directDraw_) directDraw_->flipToGdiSurface();
}

void DD7Display::beginScene() {
    if (render_ == nullptr) return;
    if (!d3dDevice_) {
        reportWarning(kDD7DisplaySource, __LINE__, "No device to beginScene on");
        return;
    }
    if (gfx::failed(d3dDevice_->beginScene())) {
        reportWarning(kDD7DisplaySource, __LINE__, "beginScene failed");
        return;
    }
    // Set only after success, so a failed start is not followed by an endScene on the device.
    sceneOpen_ = true;
    if (clearPending_) {
        // Used up even without a Z buffer, since the tile template has to be reset once for each
        // drawn frame too.
        clearPending_ = false;
        dd7draw::resetTileTemplate();
        if (zBuffer_ && screenImage_) {
            const gfx::Rect all{0, 0, screenImage_->width(), screenImage_->height()};
            d3dDevice_->clear(1, &all, g3::kClearZBuffer, 0, 0.00001f, 0);
        }
    }
}

gfx::Result DD7Display::endScene() {
    // With no render attached this reports success without looking at sceneOpen_, so a render must
    // not be detached before its scene is closed.
    if (render_ == nullptr) return gfx::kOk;
    if (!d3dDevice_) {
        reportWarning(kDD7DisplaySource, __LINE__, "No device to endScene on");
        return gfx::kErrGeneric;
    }
    gfx::Result result = gfx::kOk;
    if (sceneOpen_) {
        result = d3dDevice_->endScene();
        if (gfx::failed(result)) reportWarning(kDD7DisplaySource, __LINE__, "endScene failed");
    }
    // Cleared even when the device reports an error, so that the next beginScene starts afresh.
    sceneOpen_ = false;
    return result;
}

std::shared_ptr<gfx::Surface> DD7Display::checkerTexture() {
    // Null whenever the display has no Z buffer, because the texture is built only along with one.
    return checkerTexture_ ? checkerTexture_->surface : nullptr;
}

void DD7Display::setDrawRegion(Point origin, const Region& region) {
    drawOrigin_ = origin;
    // Replaces the previous region rather than adding to it. Once clipped to the render's view, it
    // is what flush leaves out of the software copy.
    drawRegion_ = Region(region, origin);
    if (render_ != nullptr) drawRegion_.intersectRect(render_->view());
    renderList_.beginRegion(this, drawRegion_);
}

void DD7Display::scroll(const Rect& from, Point to, const Rect* clip) {
    Rect source = from;
    Rect destination(to.x, to.y, to.x + (from.right - from.left), to.y + (from.bottom - from.top));
    if (clip != nullptr) {
        Rect area = Rect(0, 0, screenImage_ ? screenImage_->width() : 0, screenImage_ ? screenImage_->height() : 0)
                        .intersected(*clip);
        if (area.isNull()) return;
        // Each edge cut from the destination is cut from the source by the same amount, with the
        // source first because it needs the old edge. Scrolling (0,0,100,100) to (-10,0) makes the
        // source start at x 10 and the destination at 0, both 90 wide.
        if (destination.left < area.left) source.left += area.left - destination.left, destination.left = area.left;
        if (destination.top < area.top) source.top += area.top - destination.top, destination.top = area.top;
        if (destination.right > area.right) {
            source.right -= destination.right - area.right, destination.right = area.right;
        }
        if (destination.bottom > area.bottom) {
            source.bottom -= destination.bottom - area.bottom, destination.bottom = area.bottom;
        }
        if (destination.isEmpty() || source.isEmpty()) return;
    }
    // With a render attached nothing is copied here; the clipped pair waits in scrollQueue_, which
    // destroyBuffers empties.
    if (render_ != nullptr) {
        scrollQueue_.emplace_back(source, destination);
        return;
    }
    if (!back_) return;
    // The copy changes the back buffer without any painted region, so this flag is what brings it
    // to the screen.
    screenMoved_ = true;
    const gfx::Rect target = toGfx(destination), sourceRect = toGfx(source);
    back_->blt(&target, back_.get(), &sourceRect, gfx::kBltWait);
}
