#pragma once
// DirectDraw-like surfaces over CPU memory. A DirectDraw object (level 7 or 3)
// is created for one synthetic driver; it lists the driver's modes, sets the
// cooperative level and display mode, and creates surfaces (565, 555,
// XRGB8888 and the other formats below) held as plain pixel buffers. The
// primary surface is a view on the memory screen: what is blitted onto it is
// what the window shows. Device-independent bitmaps and the desktop pixel
// probe serve the GDI display. Results are 0 or positive on success and
// negative on failure. Tests shape the machine and refuse or break things
// through machine() and hooks().

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::gfx {

using Result = std::int32_t;
inline constexpr Result kOk = 0;
inline constexpr Result kErrGeneric = -1;
inline constexpr Result kErrInvalidParams = -2;
inline constexpr Result kErrSurfaceLost = -3;
inline constexpr Result kErrInvalidMode = -4;
inline constexpr Result kErrUnsupported = -5;
inline constexpr Result kErrOutOfVideoMemory = -6;
inline constexpr Result kErrRefused = -7;
inline constexpr Result kErrNotLocked = -8;
inline constexpr Result kErrSurfaceBusy = -9;
inline constexpr Result kErrNoInterface = -10;
inline constexpr Result kErrInvalidPixelFormat = -11;
inline constexpr Result kErrNotFound = -12;
inline constexpr Result kErrNoExclusiveMode = -13;
inline constexpr Result kErrWrongMode = -14;
inline constexpr Result kErrWasStillDrawing = -15;
inline bool failed(Result result) { return result < 0; }

struct Guid {
    std::array<std::uint8_t, 16> bytes{};
    bool isNull() const;
    bool operator==(const Guid&) const = default;
};

/// {left, top, right, bottom}; right and bottom exclusive.
struct Rect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool operator==(const Rect&) const = default;
};

// Pixel format flags, with the values of the published interface.
inline constexpr std::uint32_t kPfAlphaPixels = 0x1;
inline constexpr std::uint32_t kPfPaletteIndexed4 = 0x8;
inline constexpr std::uint32_t kPfPaletteIndexedTo8 = 0x10;
inline constexpr std::uint32_t kPfPaletteIndexed8 = 0x20;
inline constexpr std::uint32_t kPfRgb = 0x40;
inline constexpr std::uint32_t kPfZBuffer = 0x400;
inline constexpr std::uint32_t kPfPaletteIndexed1 = 0x800;
inline constexpr std::uint32_t kPfPaletteIndexed2 = 0x1000;
inline constexpr std::uint32_t kPfLuminance = 0x20000;

/// A pixel layout; for Z buffers redMask holds the depth mask.
struct PixelFormat {
    std::uint32_t flags = 0;
    std::uint32_t bitCount = 0;
    std::uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
    bool operator==(const PixelFormat&) const = default;

    static PixelFormat rgb565();
    static PixelFormat rgb555();
    static PixelFormat rgb888();
    static PixelFormat xrgb8888();
    static PixelFormat argb8888();
    static PixelFormat argb4444();
    static PixelFormat argb1555();
    static PixelFormat palette8();
    static PixelFormat zBuffer16();
    /// 24 bits of depth in a 32-bit cell.
    static PixelFormat zBuffer24();
};

/// The layouts surfaces can be made in.
enum class PixelKind { Unknown, Rgb565, Rgb555, Argb1555, Argb4444, Rgb888, Xrgb8888, Argb8888, Z16, Z24 };
PixelKind kindOf(const PixelFormat& format);
std::int32_t bytesPerPixel(PixelKind kind);
/// A pixel of the kind from 8-bit channels (alpha ignored by kinds without it).
std::uint32_t packPixel(PixelKind kind, std::uint32_t argb);
/// 8-bit channels (as 0xAARRGGBB) from a pixel; kinds without alpha answer 0xFF.
std::uint32_t unpackPixel(PixelKind kind, std::uint32_t pixel);
/// Converts a row of pixels between colour kinds (the same kind copies).
void convertRow(PixelKind from, const std::uint8_t* source, PixelKind to, std::uint8_t* target, std::int32_t count);

// Surface capabilities (values of the published interface).
inline constexpr std::uint32_t kCapsBackBuffer = 0x4;
inline constexpr std::uint32_t kCapsComplex = 0x8;
inline constexpr std::uint32_t kCapsFlip = 0x10;
inline constexpr std::uint32_t kCapsFrontBuffer = 0x20;
inline constexpr std::uint32_t kCapsOffscreenPlain = 0x40;
inline constexpr std::uint32_t kCapsPrimarySurface = 0x200;
inline constexpr std::uint32_t kCapsSystemMemory = 0x800;
inline constexpr std::uint32_t kCapsTexture = 0x1000;
inline constexpr std::uint32_t kCaps3DDevice = 0x2000;
inline constexpr std::uint32_t kCapsVideoMemory = 0x4000;
inline constexpr std::uint32_t kCapsZBuffer = 0x20000;
inline constexpr std::uint32_t kCapsWriteOnly = 0x80000;
inline constexpr std::uint32_t kCapsMipMap = 0x400000;
inline constexpr std::uint32_t kCapsNonLocalVideoMemory = 0x8000000;
inline constexpr std::uint32_t kCapsLocalVideoMemory = 0x10000000;
inline constexpr std::uint32_t kCaps2TextureManage = 0x10;

// Which fields of a surface description are valid.
inline constexpr std::uint32_t kSdCaps = 0x1;
inline constexpr std::uint32_t kSdHeight = 0x2;
inline constexpr std::uint32_t kSdWidth = 0x4;
inline constexpr std::uint32_t kSdPitch = 0x8;
inline constexpr std::uint32_t kSdBackBufferCount = 0x20;
inline constexpr std::uint32_t kSdRefreshRate = 0x40000;
inline constexpr std::uint32_t kSdPixelFormat = 0x1000;
inline constexpr std::uint32_t kSdMipMapCount = 0x20000;

/// One description for both levels (the level 3 form is the same fields).
struct SurfaceDesc {
    std::uint32_t flags = 0;
    std::int32_t width = 0, height = 0;
    std::int32_t pitch = 0;
    std::uint32_t backBufferCount = 0;
    std::uint32_t mipMapCount = 0;
    std::uint32_t refreshRate = 0;
    PixelFormat pixelFormat;
    std::uint32_t caps = 0, caps2 = 0;
};

// Driver capabilities (values of the published interface).
inline constexpr std::uint32_t kCaps2No2DDuring3DScene = 0x2;
inline constexpr std::uint32_t kCaps2CanRenderWindowed = 0x80000;
inline constexpr std::uint32_t kPalCapsAllow256 = 0x2;
inline constexpr std::uint32_t kPalCapsAlpha = 0x2000;

struct DriverCaps {
    std::uint32_t caps = 0, caps2 = 0;
    std::uint32_t paletteCaps = 0;
    std::uint32_t surfaceCaps = 0;
    std::uint32_t videoMemoryTotal = 0, videoMemoryFree = 0;
};

struct DeviceIdentifier {
    std::string driver, description;
    std::uint32_t vendorId = 0, deviceId = 0, subSystemId = 0, revision = 0;
    Guid identifier;
};

/// One driver as enumeration reports it.
struct DriverInfo {
    Guid guid;  // null: the primary display driver
    std::string description, name;
    std::uintptr_t monitor = 0;
};

enum class Level { DirectDraw3 = 3, DirectDraw7 = 7 };

// Cooperative levels.
inline constexpr std::uint32_t kCoopFullscreen = 0x1;
inline constexpr std::uint32_t kCoopNormal = 0x8;
inline constexpr std::uint32_t kCoopExclusive = 0x10;
inline constexpr std::uint32_t kCoopFpuSetup = 0x200;

// Blit and lock flags.
inline constexpr std::uint32_t kBltColorFill = 0x400;
inline constexpr std::uint32_t kBltWait = 0x1000000;
inline constexpr std::uint32_t kBltFastWait = 0x10;
inline constexpr std::uint32_t kLockWait = 0x1;
inline constexpr std::uint32_t kLockReadOnly = 0x10;
inline constexpr std::uint32_t kLockWriteOnly = 0x20;
inline constexpr std::uint32_t kLockNoSysLock = 0x800;

/// What a lock hands out: valid until unlock.
struct LockedArea {
    std::uint8_t* bits = nullptr;
    std::int32_t pitch = 0;
    std::int32_t width = 0, height = 0;
    PixelFormat format;
};

class Clipper {
public:
    /// Blits to a primary carrying this clipper stay inside the window's client area.
    Result setWindow(std::uintptr_t window);
    std::uintptr_t window() const { return window_; }

private:
    std::uintptr_t window_ = 0;
};

class DirectDraw;
struct SurfaceState;

class Surface {
public:
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    Result getSurfaceDesc(SurfaceDesc& out) const;
    PixelKind kind() const;
    /// Locks the whole surface, or the rectangle when given.
    Result lock(const Rect* rect, std::uint32_t flags, LockedArea& out);
    Result unlock();
    /// Copies (stretching and converting as needed) or, with kBltColorFill, fills.
    Result blt(const Rect* target, Surface* source, const Rect* sourceRect, std::uint32_t flags,
               std::uint32_t fillColour = 0);
    Result bltFast(std::int32_t x, std::int32_t y, Surface* source, const Rect* sourceRect, std::uint32_t flags);
    bool isLost() const;
    Result restore();
    Result getAttachedSurface(std::uint32_t caps, std::shared_ptr<Surface>& out) const;
    Result addAttachedSurface(const std::shared_ptr<Surface>& surface);
    Result setClipper(const std::shared_ptr<Clipper>& clipper);
    bool isPrimary() const;

    /// The 3D device's direct access while it draws (not for the engine);
    /// counts as a write.
    std::uint8_t* rawPixels();
    /// The same pixels for reading only (a texture the device samples).
    const std::uint8_t* readPixels() const;
    /// A number that changes whenever the pixels may have changed (locks,
    /// blits, restores, raw access), never shared by two surfaces; 0 for a
    /// primary, whose screen changes by other ways too.
    std::uint64_t contentStamp() const;
    std::int32_t rawPitch() const;
    std::int32_t width() const;
    std::int32_t height() const;
    /// Fills the rectangle (inside the surface, not a lost one or a primary)
    /// with one stored pixel value later: every way to the pixels (locks,
    /// blits, raw access) sees it done, and a later fill over the same
    /// pixels makes it unneeded.
    void fillLater(const Rect& rect, std::uint32_t value);
    /// True, with the value, when a fill not yet written is the last to
    /// have reached every pixel of the rectangle (not empty).
    bool pendingFillOver(const Rect& rect, std::uint32_t& value) const;
    /// The attached Z buffer, or null.
    std::shared_ptr<Surface> attachedZBuffer() const;
    /// Tells the screen that the rectangle changed when this is the primary.
    void markChanged(const Rect& rect);

private:
    friend class DirectDraw;
    explicit Surface(std::unique_ptr<SurfaceState> state);
    std::unique_ptr<SurfaceState> state_;
};

struct DirectDrawState;

class DirectDraw : public std::enable_shared_from_this<DirectDraw> {
public:
    ~DirectDraw();
    DirectDraw(const DirectDraw&) = delete;
    DirectDraw& operator=(const DirectDraw&) = delete;

    Level level() const;
    const Guid& driverGuid() const;
    Result getDeviceIdentifier(DeviceIdentifier& out) const;
    Result getCaps(DriverCaps* driver, DriverCaps* emulation) const;
    /// Calls back with every mode in the driver's order until it answers false.
    Result enumDisplayModes(const std::function<bool(const SurfaceDesc&)>& callback) const;
    Result setCooperativeLevel(std::uintptr_t window, std::uint32_t flags);
    Result setDisplayMode(std::int32_t width, std::int32_t height, std::int32_t bitCount);
    Result restoreDisplayMode();
    Result createSurface(const SurfaceDesc& desc, std::shared_ptr<Surface>& out);
    Result createClipper(std::shared_ptr<Clipper>& out);
    Result restoreAllSurfaces();
    Result flipToGdiSurface();
    /// Free and total memory for surfaces of the caps (textures and the rest share it).
    Result getAvailableVidMem(std::uint32_t caps, std::uint32_t* total, std::uint32_t* free) const;

    /// Used by the 3D layer: the driver this object was made for.
    std::size_t driverIndex() const;

private:
    friend Result createDirectDraw(const Guid*, Level, std::shared_ptr<DirectDraw>&);
    explicit DirectDraw(std::unique_ptr<DirectDrawState> state);
    std::unique_ptr<DirectDrawState> state_;
};

/// Whether the DirectDraw library is present at all.
bool libraryLoaded();
/// Whether an entry point ("DirectDrawEnumerateExA", "DirectDrawCreateEx") can be found.
bool hasEntryPoint(const std::string& name);
/// Every driver: the primary first, then secondary adapters.
Result enumerateDrivers(std::vector<DriverInfo>& out);
/// A DirectDraw object of the level for the driver (null guid: the primary).
Result createDirectDraw(const Guid* guid, Level level, std::shared_ptr<DirectDraw>& out);

/// The memory screen the primary surface views. The window backend shows it.
struct MemoryScreen {
    std::int32_t width = 0, height = 0;
    PixelFormat format;
    std::int32_t pitch = 0;
    std::vector<std::uint8_t> pixels;
    /// Rises with every change of mode and every write to the primary.
    std::uint64_t changeCount = 0;
};
const MemoryScreen& memoryScreen();
/// 0xAARRGGBB of a screen pixel (0 outside).
std::uint32_t screenPixel(std::int32_t x, std::int32_t y);
/// Called with the changed screen rectangle after every write to the primary;
/// the window backend presents from here.
void setPresentListener(std::function<void(const Rect&)> listener);
/// Answers a window's client rectangle in screen coordinates; clippers use it.
void setWindowRectSource(std::function<bool(std::uintptr_t window, Rect& out)> source);

// GDI: the desktop probe and device-independent bitmaps.
std::int32_t desktopBitsPerPixel();
/// Writes a colour (0x00RRGGBB) the way the desktop stores it; answers what reads back.
void desktopSetPixel(std::int32_t x, std::int32_t y, std::uint32_t rgb);
std::uint32_t desktopGetPixel(std::int32_t x, std::int32_t y);

/// A top-down bitmap whose pixels the program writes directly.
class Dib {
public:
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    std::int32_t pitch() const { return pitch_; }
    const PixelFormat& format() const { return format_; }
    std::uint8_t* pixels() { return pixels_.data(); }

    /// Copies a rectangle of the bitmap to the same place in the window's
    /// client area (the window's origin in screen coordinates).
    Result blitToWindow(const Rect& rect, std::int32_t windowX, std::int32_t windowY) const;

private:
    friend Result createDib(std::int32_t, std::int32_t, const PixelFormat&, std::shared_ptr<Dib>&);
    std::int32_t width_ = 0, height_ = 0, pitch_ = 0;
    PixelFormat format_;
    std::vector<std::uint8_t> pixels_;
};
/// Bit counts 16 (with 555 or 565 masks), 24 or 32; anything else fails.
Result createDib(std::int32_t width, std::int32_t height, const PixelFormat& format, std::shared_ptr<Dib>& out);

/// One synthetic driver of the machine.
struct SyntheticDriver {
    DriverInfo info;
    DeviceIdentifier identifier;
    DriverCaps caps, emulationCaps;
    std::vector<SurfaceDesc> modes;
    std::uint32_t videoMemory = 64u << 20;
};

/// The machine the layer pretends to run on.
struct Machine {
    std::int32_t desktopWidth = 1024, desktopHeight = 768;
    PixelFormat desktopFormat;
    std::vector<SyntheticDriver> drivers;
};
Machine& machine();
/// Remakes the memory screen from the machine's desktop after a change to it.
void applyDesktop();
/// A mode description as drivers list them.
SurfaceDesc modeDesc(std::int32_t width, std::int32_t height, const PixelFormat& format);
/// The default driver list's modes: 640x480 to 1600x1200 at 8, 16 (565) and 32 bits.
std::vector<SurfaceDesc> standardModes();

/// Ways for tests to refuse and break things.
struct Hooks {
    bool libraryMissing = false;
    std::vector<std::string> missingEntryPoints;
    std::function<bool(Level, const Guid&)> refuseLevel;
    std::function<bool(std::int32_t width, std::int32_t height, std::int32_t bitCount)> refuseMode;
    std::function<bool(const SurfaceDesc&)> refuseSurface;
    bool refuseCooperativeLevel = false;
    /// Video memory available to every driver, when lower than its own.
    std::int64_t videoMemoryCap = -1;
    /// Restores fail while set.
    bool refuseRestore = false;
    /// The desktop probe's answer instead of the desktop's own, when set.
    std::function<std::uint32_t(std::uint32_t written)> desktopProbeAnswer;
};
Hooks& hooks();
/// Marks every live surface lost, as a switch away from full screen does.
void loseAllSurfaces();
/// The default machine and hooks, the desktop back in place, listeners cleared.
void resetForTests();

}  // namespace platform::gfx
