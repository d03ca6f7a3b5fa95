#pragma once
// State shared by the surface, DirectDraw and screen sources of the layer.

#include <memory>
#include <vector>

#include "platform/gfx/Gfx.h"

namespace platform::gfx {

struct SurfaceState {
    SurfaceDesc desc;
    PixelKind kind = PixelKind::Unknown;
    bool primary = false;
    bool lost = false;
    bool locked = false;
    Rect lockedRect;
    /// The lock promised not to write: its unlock changes nothing on the screen.
    bool lockedReadOnly = false;
    std::vector<std::uint8_t> memory;
    std::uint64_t screenGeneration = 0;
    std::size_t driverIndex = 0;
    std::uint64_t videoBytes = 0;
    std::vector<std::shared_ptr<Surface>> attached;
    std::shared_ptr<Clipper> clipper;
    /// Changes with every write the surface may have seen; unique across surfaces.
    std::uint64_t stamp = 0;
    /// Fills not yet written, oldest first: applied before anything else
    /// reaches the pixels.
    struct PendingFill {
        Rect rect;
        std::uint32_t value;
    };
    std::vector<PendingFill> pendingFills;
};

struct DirectDrawState {
    Level level = Level::DirectDraw7;
    std::size_t driverIndex = 0;
    Guid guid;
    std::uint32_t cooperativeFlags = 0;
    std::uintptr_t window = 0;
    bool changedMode = false;
    std::vector<std::weak_ptr<Surface>> surfaces;
};

namespace detail {

/// The memory screen, made from the desktop on first use.
MemoryScreen& screen();
/// Rises whenever the screen is remade; a primary of an older generation is lost.
std::uint64_t screenGeneration();
void setScreenMode(std::int32_t width, std::int32_t height, const PixelFormat& format);
void restoreDesktopMode();
void notifyScreenChanged(const Rect& rect);
/// The window's client rectangle in screen coordinates, when known.
bool windowRect(std::uintptr_t window, Rect& out);

/// Video memory in use per driver.
std::uint64_t& videoMemoryUsed(std::size_t driverIndex);
std::uint64_t videoMemoryLimit(std::size_t driverIndex);

/// Forgets the viewer window and the pending change.
void resetPresenter();

void registerSurface(SurfaceState* state);
void unregisterSurface(SurfaceState* state);

/// A pixel's bytes as one little-endian value, and back.
std::uint32_t loadPixel(const std::uint8_t* at, std::int32_t bytes);
void storePixel(std::uint8_t* at, std::int32_t bytes, std::uint32_t v);

}  // namespace detail

namespace backend {

/// The machine before tests or settings change it.
Machine defaultMachine();
/// Marks the memory screen changed for the viewer window's next poll.
void present(const MemoryScreen& screen, const Rect& rect);

}  // namespace backend

}  // namespace platform::gfx
