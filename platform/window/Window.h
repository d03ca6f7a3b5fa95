#pragma once
// The native window layer: one top-level window with a message queue of
// Windows-like messages (message kinds, virtual keys with the extended and
// previous-state bits in lParam, client coordinates packed in lParam), the
// presentation of a pixel buffer into the client area, and the clipboard.
//
// Two backends, chosen per run (windowBackend): SDL2, and a headless window
// with a memory screen and a scripted input queue that tests drive.
//
// Messages only ever come out of peekMessage, on the thread that calls it;
// the few messages a real system would send during a call (a size change
// while restyling) are handed back by that call instead.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace platform {

/// Message kinds, with the values Windows gives them.
namespace wm {
inline constexpr std::uint32_t kDestroy = 0x0002;
inline constexpr std::uint32_t kMove = 0x0003;
inline constexpr std::uint32_t kSize = 0x0005;
inline constexpr std::uint32_t kPaint = 0x000F;
inline constexpr std::uint32_t kClose = 0x0010;
inline constexpr std::uint32_t kEraseBackground = 0x0014;
inline constexpr std::uint32_t kActivateApp = 0x001C;
inline constexpr std::uint32_t kCancelMode = 0x001F;
inline constexpr std::uint32_t kSetCursor = 0x0020;
inline constexpr std::uint32_t kGetMinMaxInfo = 0x0024;
inline constexpr std::uint32_t kDisplayChange = 0x007E;
inline constexpr std::uint32_t kKeyDown = 0x0100;
inline constexpr std::uint32_t kKeyUp = 0x0101;
inline constexpr std::uint32_t kChar = 0x0102;
inline constexpr std::uint32_t kSysKeyDown = 0x0104;
inline constexpr std::uint32_t kSysKeyUp = 0x0105;
inline constexpr std::uint32_t kSysCommand = 0x0112;
inline constexpr std::uint32_t kMouseMove = 0x0200;
inline constexpr std::uint32_t kLeftButtonDown = 0x0201;
inline constexpr std::uint32_t kLeftButtonUp = 0x0202;
inline constexpr std::uint32_t kLeftButtonDouble = 0x0203;
inline constexpr std::uint32_t kRightButtonDown = 0x0204;
inline constexpr std::uint32_t kRightButtonUp = 0x0205;
inline constexpr std::uint32_t kRightButtonDouble = 0x0206;
inline constexpr std::uint32_t kMiddleButtonDown = 0x0207;
inline constexpr std::uint32_t kMiddleButtonUp = 0x0208;
inline constexpr std::uint32_t kMiddleButtonDouble = 0x0209;
inline constexpr std::uint32_t kMouseWheel = 0x020A;
/// The registered "MSWHEEL_ROLLMSG" message of older wheel drivers: wParam
/// is the whole signed delta, lParam the screen position.
inline constexpr std::uint32_t kWheelRoll = 0xC0F0;

// wParam of kSize.
inline constexpr std::uint64_t kSizeRestored = 0;
inline constexpr std::uint64_t kSizeMinimized = 1;
inline constexpr std::uint64_t kSizeMaximized = 2;
// Low word of lParam of kSetCursor: the hit-test code of the client area.
inline constexpr std::int64_t kHitClient = 1;
// wParam of kSysCommand.
inline constexpr std::uint64_t kCommandSize = 0xF000;
inline constexpr std::uint64_t kCommandMove = 0xF010;
inline constexpr std::uint64_t kCommandMaximize = 0xF030;
inline constexpr std::uint64_t kCommandKeyMenu = 0xF100;
inline constexpr std::uint64_t kCommandScreenSave = 0xF140;
inline constexpr std::uint64_t kCommandMonitorPower = 0xF170;
// lParam bits of key messages.
inline constexpr std::int64_t kKeyExtended = std::int64_t{1} << 24;
inline constexpr std::int64_t kKeyAltDown = std::int64_t{1} << 29;
inline constexpr std::int64_t kKeyPreviousDown = std::int64_t{1} << 30;
inline constexpr std::int64_t kKeyTransitionUp = std::int64_t{1} << 31;
}  // namespace wm

/// Virtual key codes, with the values Windows gives them.
namespace vk {
inline constexpr std::uint8_t kBack = 0x08, kTab = 0x09, kClear = 0x0C, kReturn = 0x0D;
inline constexpr std::uint8_t kShift = 0x10, kControl = 0x11, kMenu = 0x12, kPause = 0x13, kCapital = 0x14;
inline constexpr std::uint8_t kEscape = 0x1B, kSpace = 0x20, kPrior = 0x21, kNext = 0x22, kEnd = 0x23;
inline constexpr std::uint8_t kHome = 0x24, kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;
inline constexpr std::uint8_t kSnapshot = 0x2C, kInsert = 0x2D, kDelete = 0x2E;
inline constexpr std::uint8_t kNumpad0 = 0x60, kMultiply = 0x6A, kAdd = 0x6B, kSubtract = 0x6D;
inline constexpr std::uint8_t kDecimal = 0x6E, kDivide = 0x6F, kF1 = 0x70, kF12 = 0x7B;
inline constexpr std::uint8_t kNumLock = 0x90, kScroll = 0x91;
inline constexpr std::uint8_t kLeftShift = 0xA0, kRightShift = 0xA1, kLeftControl = 0xA2, kRightControl = 0xA3;
inline constexpr std::uint8_t kLeftMenu = 0xA4, kRightMenu = 0xA5;
inline constexpr std::uint8_t kOem1 = 0xBA, kOemPlus = 0xBB, kOemComma = 0xBC, kOemMinus = 0xBD;
inline constexpr std::uint8_t kOemPeriod = 0xBE, kOem2 = 0xBF, kOem3 = 0xC0, kOem4 = 0xDB, kOem5 = 0xDC;
inline constexpr std::uint8_t kOem6 = 0xDD, kOem7 = 0xDE;
}  // namespace vk

struct WindowMessage {
    std::uint32_t message = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
    /// The tick count (platform::tickCount) when the message was queued.
    std::uint32_t time = 0;
};

/// Packs client or screen coordinates as lParam does: x low, y high, 16 bits each.
inline std::int64_t packPoint(int x, int y) {
    return static_cast<std::int64_t>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) |
                                     static_cast<std::uint32_t>(x & 0xFFFF));
}
inline int pointX(std::int64_t lParam) { return static_cast<std::int16_t>(lParam & 0xFFFF); }
inline int pointY(std::int64_t lParam) { return static_cast<std::int16_t>((lParam >> 16) & 0xFFFF); }

struct WindowRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool empty() const { return left >= right || top >= bottom; }
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

/// 0 full screen (the desktop's full-screen mode, the client area scaled to
/// it), 1 a fixed-size window with a caption, 2 a resizable window.
enum class WindowKind { FullScreen = 0, Fixed = 1, Resizable = 2 };

/// Pixel layouts present accepts.
enum class PixelLayout { Rgb565, Rgb555, Xrgb8888 };

/// The smallest client area a resizable window can be dragged to.
inline constexpr int kMinimumClientWidth = 800;
inline constexpr int kMinimumClientHeight = 600;

class NativeWindow {
public:
    virtual ~NativeWindow() = default;

    /// Makes the native window, not yet shown; false when the system refuses.
    virtual bool create(const std::string& title) = 0;
    virtual bool exists() const = 0;
    /// Destroys the native window; its queued messages go with it.
    virtual void destroy() = 0;
    virtual void setTitle(const std::string& title) = 0;
    virtual std::string title() const = 0;
    /// Gives the window its kind and client size and shows it. The messages a
    /// system sends during such a change are appended to sent, in order.
    virtual bool setStyle(int width, int height, WindowKind kind, std::vector<WindowMessage>& sent) = 0;
    /// The client area in screen coordinates; empty while minimised.
    virtual WindowRect clientRect() const = 0;
    /// Takes the next message for this window; false when none is queued.
    virtual bool peekMessage(WindowMessage& out) = 0;
    /// Sleeps until a message is queued or timeoutMs have passed; true when
    /// one is queued. An idle program waits here instead of spinning.
    virtual bool waitMessage(std::uint32_t timeoutMs) = 0;
    /// Hides or shows the system's pointer over the client area.
    virtual void setSystemCursorHidden(bool hidden) = 0;
    /// Asks for a repaint: a kPaint message follows.
    virtual void invalidate() = 0;

    /// Brings a pixel buffer to the client area, scaled to fill it. This is
    /// where the primary surface is presented.
    virtual void present(const void* pixels, int pitch, PixelLayout layout, int width, int height) = 0;
    /// Fills the client area with the background colour.
    virtual void clear() = 0;

    /// A real window on a desktop (false for the headless window).
    virtual bool isReal() const = 0;
    /// The characters keys type come as kChar messages (wParam the Latin-1
    /// character), from the system's keyboard layout; key messages then
    /// stand for positions only.
    virtual bool deliversText() const { return false; }

    /// Test input through the system's own queue: a key given by virtual key
    /// and extended flag, a button (1 left, 2 right, 3 middle) at a client
    /// position with its click count (2 for the second click of a double).
    virtual bool injectKey(std::uint8_t virtualKey, bool extended, bool down) = 0;
    virtual bool injectMouseButton(int button, int x, int y, bool down, int clicks) = 0;
};

enum class WindowBackend { Headless, Sdl };

/// The window backend of this run: QEL_BACKEND=sdl|headless when set;
/// headless under CI; else SDL when a desktop display can be opened,
/// headless when none can.
WindowBackend windowBackend();
/// One line saying why the run is headless (empty for SDL).
std::string windowBackendNote();
/// A display was given (DISPLAY or WAYLAND_DISPLAY) and no window can be
/// made on it: the run must say so and end instead of going on unseen. The
/// note says why.
bool windowBackendRefused();
/// Forgets the backend chosen (tests that change the environment).
void resetWindowBackendForTests();
/// Makes the system's fatal box fail, so the program's own is shown (tests).
void refuseSystemFatalBoxForTests(bool refused);

/// The size of the desktop windows of the backend live on (the primary
/// display's for SDL); false when it cannot be had.
bool desktopSize(WindowBackend backend, int& width, int& height);

/// A new window of the backend, not yet created.
std::unique_ptr<NativeWindow> makeNativeWindow(WindowBackend backend);

/// The clipboard's text in Latin-1; the system holds it as UTF-8. Characters
/// Latin-1 cannot hold are dropped.
std::string clipboardText(WindowBackend backend);
/// Puts Latin-1 text on the clipboard (converted to UTF-8); false on failure.
bool setClipboardText(WindowBackend backend, const std::string& latin1);

/// UTF-8 to Latin-1: code points above 0xFF and malformed bytes are dropped.
std::string utf8ToLatin1(const std::string& utf8);
std::string latin1ToUtf8(const std::string& latin1);

/// The headless window: a memory screen, a scripted input queue and a
/// desktop of a fixed size. Tests reach it through the engine's window.
class HeadlessWindow : public NativeWindow {
public:
    HeadlessWindow();
    ~HeadlessWindow() override;

    bool create(const std::string& title) override;
    bool exists() const override { return created_; }
    void destroy() override;
    void setTitle(const std::string& title) override { title_ = title; }
    std::string title() const override { return title_; }
    bool setStyle(int width, int height, WindowKind kind, std::vector<WindowMessage>& sent) override;
    WindowRect clientRect() const override;
    bool peekMessage(WindowMessage& out) override;
    /// Sleeps through platform::sleepMs (a test's sleep hook) unless a message is queued.
    bool waitMessage(std::uint32_t timeoutMs) override;
    void setSystemCursorHidden(bool hidden) override { cursorHidden_ = hidden; }
    void invalidate() override;
    void present(const void* pixels, int pitch, PixelLayout layout, int width, int height) override;
    void clear() override;
    bool isReal() const override { return false; }
    bool deliversText() const override { return typesText; }
    bool injectKey(std::uint8_t virtualKey, bool extended, bool down) override;
    bool injectMouseButton(int button, int x, int y, bool down, int clicks) override;

    // ---- Scripting --------------------------------------------------------------
    /// Queues a message as the system would (time 0 takes the tick count).
    void post(WindowMessage message);
    void post(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);
    /// The user minimises, restores, resizes or closes the window.
    void minimise();
    void restore();
    void resizeClient(int width, int height);
    void close() { post(wm::kClose, 0, 0); }
    std::size_t queued() const { return queue_.size(); }

    // ---- The memory screen ------------------------------------------------------
    /// The client area's pixels as 0x00RRGGBB, row by row (what was last presented).
    const std::vector<std::uint32_t>& screen() const { return screen_; }
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    int presentCount() const { return presentCount_; }
    bool cursorHidden() const { return cursorHidden_; }
    WindowKind kind() const { return kind_; }
    bool minimised() const { return minimised_; }

    /// The desktop every headless window lives on.
    static constexpr int kDesktopWidth = 1920;
    static constexpr int kDesktopHeight = 1080;
    /// While set, create fails (the system refuses a window).
    static inline bool refuseCreate = false;
    /// While set, the window answers that it types characters as kChar
    /// messages, as the SDL window does (tests post them).
    static inline bool typesText = false;
    /// The background colour clear fills with.
    static constexpr std::uint32_t kBackground = 0x00404040;

private:
    void resizeScreen(int width, int height);

    bool created_ = false;
    std::string title_;
    WindowKind kind_ = WindowKind::Resizable;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool minimised_ = false;
    bool cursorHidden_ = false;
    std::deque<WindowMessage> queue_;
    std::vector<std::uint32_t> screen_;
    int screenWidth_ = 0;
    int screenHeight_ = 0;
    int presentCount_ = 0;
};

/// The headless clipboard's UTF-8 bytes (tests).
std::string& headlessClipboardUtf8();

/// Converts one row of a pixel layout to 0x00RRGGBB (shared by both backends).
void convertRowToXrgb(const void* source, PixelLayout layout, int width, std::uint32_t* out);

}  // namespace platform
