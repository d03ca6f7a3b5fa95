/*
 * Makes DirectDraw objects for the drivers listed in machine() and answers their requests for
 * modes, surfaces and memory figures. An object keeps a driver index and looks the driver up again
 * when it needs it. The calls build on each other: a cooperative level must be set before a
 * primary surface can be made, and an exclusive one before the display mode can change. Video
 * memory is counted per driver, so objects made for the same driver draw on one budget. Refusals
 * set in hooks() are checked along the way.
 */
#include <algorithm>

#include "platform/gfx/GfxInternal.h"

namespace platform::gfx {
namespace {

// Keeps the size arithmetic in range: 16384 pixels of 4 bytes give a pitch of 65536, and 16384
// such rows come to 1 GiB.
constexpr std::int32_t kMaxSide = 16384;

// Answers null when the index is past the end, since the driver list can be changed through
// machine() after an object was made.
const SyntheticDriver* driverAt(std::size_t index) {
    const Machine& m = machine();
    return index < m.drivers.size() ? &m.drivers[index] : nullptr;
}

}  // namespace

DirectDraw::DirectDraw(std::unique_ptr<DirectDrawState> state) : state_(std::move(state)) {}

DirectDraw::~DirectDraw() {
    // Releasing the object that changed the mode gives the desktop back.
    if (state_->changedMode) detail::restoreDesktopMode();
}

Level DirectDraw::level() const { return state_->level; }
const Guid& DirectDraw::driverGuid() const { return state_->guid; }
std::size_t DirectDraw::driverIndex() const { return state_->driverIndex; }

Result DirectDraw::getDeviceIdentifier(DeviceIdentifier& out) const {
    const SyntheticDriver* d = driverAt(state_->driverIndex);
    if (d == nullptr) return kErrGeneric;
    out = d->identifier;
    return kOk;
}

Result DirectDraw::getCaps(DriverCaps* driver, DriverCaps* emulation) const {
    const SyntheticDriver* d = driverAt(state_->driverIndex);
    if (d == nullptr) return kErrGeneric;
    std::uint32_t total = 0, free = 0;
    // The memory figures come from the live count and replace those stored in the driver's caps;
    // the emulation caps are passed on as stored.
    getAvailableVidMem(0, &total, &free);
    if (driver != nullptr) {
        *driver = d->caps;
        driver->videoMemoryTotal = total;
        driver->videoMemoryFree = free;
    }
    if (emulation != nullptr) *emulation = d->emulationCaps;
    return kOk;
}

Result DirectDraw::enumDisplayModes(const std::function<bool(const SurfaceDesc&)>& callback) const {
    const SyntheticDriver* d = driverAt(state_->driverIndex);
    if (d == nullptr || !callback) return kErrInvalidParams;
    // Walks the driver's own list, so the callback must not add or remove modes while it runs.
    for (const SurfaceDesc& mode : d->modes) {
        if (!callback(mode)) break;
    }
    return kOk;
}

Result DirectDraw::setCooperativeLevel(std::uintptr_t window, std::uint32_t flags) {
    const bool fullscreen = (flags & kCoopFullscreen) != 0, normal = (flags & kCoopNormal) != 0;
    // Exactly one of full screen and normal must be set; both or neither fails. Full screen also
    // needs exclusive, so 0x11 passes and 0x1 does not. A failed call leaves the earlier level in
    // force.
    if (fullscreen == normal) return kErrInvalidParams;
    if (fullscreen && (flags & kCoopExclusive) == 0) return kErrInvalidParams;
    if (hooks().refuseCooperativeLevel) return kErrRefused;
    state_->cooperativeFlags = flags;
    state_->window = window;
    return kOk;
}

Result DirectDraw::setDisplayMode(std::int32_t width, std::int32_t height, std::int32_t bitCount) {
    if ((state_->cooperativeFlags & kCoopExclusive) == 0) return kErrNoExclusiveMode;
    if (hooks().refuseMode && hooks().refuseMode(width, height, bitCount)) return kErrInvalidMode;
    const SyntheticDriver* d = driverAt(state_->driverIndex);
    if (d == nullptr) return kErrGeneric;
    // The first mode with this size and bit count decides. Two 16-bit layouts of one size cannot
    // be told apart here, so the driver's order matters.
    for (const SurfaceDesc& mode : d->modes) {
        if (mode.width != width || mode.height != height ||
            mode.pixelFormat.bitCount != static_cast<std::uint32_t>(bitCount)) {
            continue;
        }
        // A listed mode may have a layout that surfaces cannot use, such as 8-bit palette; it is
        // refused before the screen is touched.
        if (kindOf(mode.pixelFormat) == PixelKind::Unknown) return kErrUnsupported;
        detail::setScreenMode(width, height, mode.pixelFormat);
        state_->changedMode = true;
        return kOk;
    }
    return kErrInvalidMode;
}

Result DirectDraw::restoreDisplayMode() {
    if (state_->changedMode) {
        detail::restoreDesktopMode();
        // Cleared so that the destructor does not restore the desktop a second time.
        state_->changedMode = false;
    }
    return kOk;
}

Result DirectDraw::createSurface(const SurfaceDesc& wanted, std::shared_ptr<Surface>& out) {
    // Cleared first and set only at the end, so the caller holds null after any failure.
    out.reset();
    if ((wanted.flags & kSdCaps) == 0) return kErrInvalidParams;
    if (hooks().refuseSurface && hooks().refuseSurface(wanted)) return kErrRefused;
    auto state = std::make_unique<SurfaceState>();
    SurfaceDesc& desc = state->desc;
    desc = wanted;
    state->driverIndex = state_->driverIndex;
    const bool primary = (wanted.caps & kCapsPrimarySurface) != 0;
    if (primary) {
        // Zero means that no level was set yet, as an accepted level has the full screen or the
        // normal bit.
        if (state_->cooperativeFlags == 0) return kErrNoExclusiveMode;
        const MemoryScreen& screen = detail::screen();
        // A primary takes its size and format from the screen, whatever the caller asked for.
        desc.width = screen.width;
        desc.height = screen.height;
        desc.pixelFormat = screen.format;
        desc.caps = (wanted.caps | kCapsVideoMemory | kCapsLocalVideoMemory | kCapsFrontBuffer) & ~kCapsSystemMemory;
        state->primary = true;
        // Remembers which screen this primary views; once the screen is remade the numbers differ
        // and the primary counts as lost.
        state->screenGeneration = detail::screenGeneration();
    } else {
        if ((wanted.flags & (kSdWidth | kSdHeight)) != (kSdWidth | kSdHeight)) return kErrInvalidParams;
        if (wanted.width <= 0 || wanted.height <= 0 || wanted.width > kMaxSide || wanted.height > kMaxSide) {
            return kErrInvalidParams;
        }
        if ((wanted.flags & kSdPixelFormat) == 0) {
            // A Z buffer cannot borrow the screen's colour format, so it must name its own.
            if (wanted.caps & kCapsZBuffer) return kErrInvalidPixelFormat;
            desc.pixelFormat = detail::screen().format;
        }
    }
    state->kind = kindOf(desc.pixelFormat);
    const bool zKind = state->kind == PixelKind::Z16 || state->kind == PixelKind::Z24;
    // A depth format and the Z buffer capability must come together; either one alone is refused.
    if (state->kind == PixelKind::Unknown || zKind != ((desc.caps & kCapsZBuffer) != 0)) {
        return kErrInvalidPixelFormat;
    }
    const std::int32_t bytes = bytesPerPixel(state->kind);
    // Rows are packed without padding: 640 pixels of 565 take 1280 bytes. A primary must use the
    // screen's own pitch.
    desc.pitch = primary ? detail::screen().pitch : desc.width * bytes;
    desc.flags |= kSdWidth | kSdHeight | kSdPitch | kSdPixelFormat | kSdCaps;
    if (!primary) {
        const std::uint64_t size = static_cast<std::uint64_t>(desc.pitch) * static_cast<std::uint64_t>(desc.height);
        // A reference to the driver's shared count, so adding to it below reserves the memory for
        // every object on that driver.
        std::uint64_t& used = detail::videoMemoryUsed(state_->driverIndex);
        const bool fits = used + size <= detail::videoMemoryLimit(state_->driverIndex);
        const bool wantsSystem = (wanted.caps & kCapsSystemMemory) != 0;
        const bool wantsVideo = (wanted.caps & kCapsVideoMemory) != 0;
        // Only an explicit wish for video memory fails when it is full; a surface that named no
        // place falls through to system memory below.
        if (wantsVideo && !fits) return kErrOutOfVideoMemory;
        if (!wantsSystem && fits) {
            state->videoBytes = size;
            used += size;
            desc.caps = (desc.caps | kCapsVideoMemory) & ~kCapsSystemMemory;
            if ((desc.caps & kCapsNonLocalVideoMemory) == 0) desc.caps |= kCapsLocalVideoMemory;
        } else {
            desc.caps = (desc.caps | kCapsSystemMemory) & ~(kCapsVideoMemory | kCapsLocalVideoMemory);
        }
        // New surfaces start with all bytes zero. A primary gets no buffer, as its pixels are the
        // screen's.
        state->memory.assign(size, 0);
    }
    const bool chain =
        primary && (wanted.caps & kCapsFlip) && (wanted.flags & kSdBackBufferCount) && wanted.backBufferCount > 0;
    std::shared_ptr<Surface> surface(new Surface(std::move(state)));
    if (chain) {
        if (wanted.backBufferCount != 1) return kErrUnsupported;
        // The back buffer names no pixel format and so takes the screen's, which matches the
        // primary. Asking for video memory makes the whole call fail when it does not fit.
        SurfaceDesc backDesc;
        backDesc.flags = kSdCaps | kSdWidth | kSdHeight;
        backDesc.width = surface->width();
        backDesc.height = surface->height();
        backDesc.caps = kCapsBackBuffer | kCapsFlip | kCapsComplex | kCapsVideoMemory | (wanted.caps & kCaps3DDevice);
        std::shared_ptr<Surface> back;
        const Result made = createSurface(backDesc, back);
        if (failed(made)) return made;
        // The primary shares ownership of its back buffer, which therefore lives at least as long
        // as the primary.
        surface->state_->attached.push_back(back);
    }
    // Kept as a weak pointer, so this list does not hold a released surface alive. A back buffer
    // has its own entry from the nested call.
    state_->surfaces.push_back(surface);
    out = std::move(surface);
    return kOk;
}

Result DirectDraw::createClipper(std::shared_ptr<Clipper>& out) {
    out = std::make_shared<Clipper>();
    return kOk;
}

// Drops entries of released surfaces, then tries each remaining one even after a failure; the last
// failure is what the caller gets.
Result DirectDraw::restoreAllSurfaces() {
    Result result = kOk;
    auto& list = state_->surfaces;
    list.erase(std::remove_if(list.begin(), list.end(), [](const std::weak_ptr<Surface>& w) { return w.expired(); }),
               list.end());
    for (const std::weak_ptr<Surface>& w : list) {
        if (std::shared_ptr<Surface> s = w.lock()) {
            const Result r = s->restore();
            if (failed(r)) result = r;
        }
    }
    return result;
}

Result DirectDraw::flipToGdiSurface() {
    return (state_->cooperativeFlags & kCoopExclusive) ? kOk : kErrNoExclusiveMode;
}

// The caps are ignored because all surfaces share one budget. Use can exceed a limit that was
// lowered later, so free stops at 0 instead of wrapping round. Both figures are capped to fit 32
// bits.
Result DirectDraw::getAvailableVidMem(std::uint32_t, std::uint32_t* total, std::uint32_t* free) const {
    const std::uint64_t limit = detail::videoMemoryLimit(state_->driverIndex);
    const std::uint64_t used = detail::videoMemoryUsed(state_->driverIndex);
    if (total != nullptr) *total = static_cast<std::uint32_t>(std::min<std::uint64_t>(limit, 0xFFFFFFFFu));
    if (free != nullptr) {
        *free = static_cast<std::uint32_t>(std::min<std::uint64_t>(limit > used ? limit - used : 0, 0xFFFFFFFFu));
    }
    return kOk;
}

bool libraryLoaded() { return !hooks().libraryMissing; }

// Any name counts as found unless the hooks list it as missing; without the library nothing is
// found.
bool hasEntryPoint(const std::string& name) {
    if (!libraryLoaded()) return false;
    const auto& missing = hooks().missingEntryPoints;
    return std::find(missing.begin(), missing.end(), name) == missing.end();
}

Result enumerateDrivers(std::vector<DriverInfo>& out) {
    out.clear();
    if (!libraryLoaded()) return kErrNotFound;
    for (const SyntheticDriver& d : machine().drivers) out.push_back(d.info);
    return kOk;
}

Result createDirectDraw(const Guid* guid, Level level, std::shared_ptr<DirectDraw>& out) {
    out.reset();
    if (!libraryLoaded()) return kErrNotFound;
    // Level 7 needs its own entry point, while level 3 needs just the library.
    if (level == Level::DirectDraw7 && !hasEntryPoint("DirectDrawCreateEx")) return kErrNotFound;
    const Guid wanted = guid ? *guid : Guid{};
    const auto& drivers = machine().drivers;
    for (std::size_t i = 0; i < drivers.size(); ++i) {
        if (!(drivers[i].info.guid == wanted)) continue;
        // Asked only once a driver matched, so an unknown guid gives kErrNotFound and not
        // kErrNoInterface.
        if (hooks().refuseLevel && hooks().refuseLevel(level, wanted)) return kErrNoInterface;
        auto state = std::make_unique<DirectDrawState>();
        state->level = level;
        state->driverIndex = i;
        state->guid = wanted;
        out.reset(new DirectDraw(std::move(state)));
        return kOk;
    }
    return kErrNotFound;
}

}  // namespace platform::gfx
