// The SDL2 window: SDL's events become Windows-like messages, and presented
// buffers go through a streaming texture scaled to the client area.

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "platform/os/Os.h"
#include "platform/window/FatalBox.h"
#include "platform/window/SdlKeys.h"
#include "platform/window/Window.h"

namespace platform {

namespace {

/// The mouse id of the buttons injectMouseButton pushes through SDL's queue.
constexpr std::uint32_t kInjectedMouse = 0x51E1;

// Count of current holders of SDL's video subsystem. acquireVideo raises it and releaseVideo
// lowers it; a window holds one share for as long as it exists, and the free functions below hold
// one only for the length of a call.
int& videoUsers() {
    static int users = 0;
    return users;
}

// Takes one share of the video subsystem, starting it for the first holder. The count rises only
// after a successful start, so a false return leaves nothing to give back; a true return must be
// matched by exactly one releaseVideo. The hints come before SDL_InitSubSystem because SDL reads
// some of them, such as the signal handler one, while it starts.
bool acquireVideo() {
    if (videoUsers() == 0) {
        // Ctrl-C ends the program as usual instead of becoming a quit event.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        // Leaves nothing of the bus library behind at exit for the leak checker.
        SDL_SetHint("SDL_SHUTDOWN_DBUS_ON_QUIT", "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    }
    ++videoUsers();
    return true;
}

// Gives back one share and shuts video down with the last one. With a count of 2, a clipboard call
// ending brings it to 1 and the open window keeps working; the step from 1 to 0 quits the
// subsystem. A call at zero does nothing, so the count cannot go negative.
void releaseVideo() {
    if (videoUsers() == 0) return;
    if (--videoUsers() == 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Switch that makes showFatalBox skip SDL's message box and go straight to the drawn one;
// refuseSystemFatalBoxForTests sets it.
bool& systemFatalBoxRefused() {
    static bool refused = false;
    return refused;
}

/// The box drawn by the program itself, shown until a key, a click, the
/// window's close button or a termination request.
void showOwnFatalBox(const char* title, const char* text) {
    const FatalBoxPicture picture = drawFatalBox(title, text);
    if (!acquireVideo()) return;
    SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, picture.width,
                                          picture.height, SDL_WINDOW_SHOWN | SDL_WINDOW_ALWAYS_ON_TOP);
    // The surface borrows the picture's pixels instead of copying them, so picture has to outlive
    // it; it is freed before the function returns. SDL wants a non-const pointer, hence the cast,
    // but the surface serves only as a blit source. A row is width * 4 bytes, without padding.
    SDL_Surface* drawn =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(picture.pixels.data()), picture.width,
                                           picture.height, 32, picture.width * 4, SDL_PIXELFORMAT_RGB888);
    // The box is painted again on each pass, at least about every 200 ms, so an uncovered window
    // repairs itself without handling expose events. The window surface is fetched anew each time
    // because SDL may invalidate an earlier one. If the window or surface could not be made, the
    // loop is not entered and only the cleanup runs.
    for (bool open = window != nullptr && drawn != nullptr; open;) {
        if (SDL_Surface* surface = SDL_GetWindowSurface(window)) {
            SDL_BlitSurface(drawn, nullptr, surface, nullptr);
            SDL_UpdateWindowSurface(window);
        }
        if (takeCloseSignal()) break;
        SDL_Event event;
        // The wait is short so that takeCloseSignal is asked again soon even when no event
        // arrives; a termination request is noticed within roughly 200 ms.
        if (SDL_WaitEventTimeout(&event, 200) == 0) continue;
        open = !(event.type == SDL_QUIT || event.type == SDL_KEYDOWN || event.type == SDL_MOUSEBUTTONDOWN ||
                 (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE));
    }
    if (drawn != nullptr) SDL_FreeSurface(drawn);
    if (window != nullptr) SDL_DestroyWindow(window);
    releaseVideo();
}

/// The fatal report's box: a player in full screen never sees the
/// terminal. SDL's box needs a helper program on some desktops; where it
/// cannot be shown the program draws its own.
void showFatalBox(const char* title, const char* text) {
    // SDL_ShowSimpleMessageBox returns 0 once the box has been shown, and it may be called without
    // video being started. Any other result falls through to the drawn box.
    if (!systemFatalBoxRefused() && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr) == 0) return;
    showOwnFatalBox(title, text);
}

// Picks the texture format whose memory layout matches the caller's pixels, so present can upload
// them without converting. SDL_PIXELFORMAT_RGB888 is SDL's name for 32-bit pixels with an unused
// top byte, not for packed 3-byte ones.
std::uint32_t sdlFormat(PixelLayout layout) {
    switch (layout) {
        case PixelLayout::Rgb565:
            return SDL_PIXELFORMAT_RGB565;
        case PixelLayout::Rgb555:
            return SDL_PIXELFORMAT_RGB555;
        case PixelLayout::Xrgb8888:
            break;
    }
    return SDL_PIXELFORMAT_RGB888;
}

// Maps SDL's button numbers to 1 left, 2 right, 3 middle; SDL itself counts the middle button as 2
// and the right as 3. Zero stands for buttons without a message, such as the side buttons, and
// takeButton drops them before using the number as a table index.
int engineButton(std::uint8_t sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 1;
        case SDL_BUTTON_RIGHT:
            return 2;
        case SDL_BUTTON_MIDDLE:
            return 3;
        default:
            return 0;
    }
}

// The reverse of engineButton, used for injected clicks. Numbers other than 2 and 3 become the
// left button, so the result is a button that engineButton accepts.
std::uint8_t sdlButton(int button) {
    switch (button) {
        case 2:
            return SDL_BUTTON_RIGHT;
        case 3:
            return SDL_BUTTON_MIDDLE;
        default:
            return SDL_BUTTON_LEFT;
    }
}

/// The key-state bits of mouse messages' wParam.
std::uint64_t mouseKeyBits() {
    // Buttons and modifiers are read from SDL's current state when the message is built, not from
    // the event. The values are those of the Windows MK_ flags: left button held with Ctrl gives
    // 0x01 | 0x08 = 0x09.
    const std::uint32_t buttons = SDL_GetMouseState(nullptr, nullptr);
    const SDL_Keymod mods = SDL_GetModState();
    std::uint64_t bits = 0;
    if ((buttons & SDL_BUTTON_LMASK) != 0) bits |= 0x01;
    if ((buttons & SDL_BUTTON_RMASK) != 0) bits |= 0x02;
    if ((mods & KMOD_SHIFT) != 0) bits |= 0x04;
    if ((mods & KMOD_CTRL) != 0) bits |= 0x08;
    if ((buttons & SDL_BUTTON_MMASK) != 0) bits |= 0x10;
    return bits;
}

class SdlWindow;

// Open windows by SDL window id, used to route events. The pointers do not own: create adds the
// window and destroy, which the destructor also calls, removes it, so an entry does not outlive
// its object.
std::map<std::uint32_t, SdlWindow*>& windowsById() {
    static std::map<std::uint32_t, SdlWindow*> windows;
    return windows;
}

void pumpSdlEvents();
void dispatchSdlEvent(const SDL_Event& event);

/// Whether a window manager runs on the window's X server (it announces
/// itself on the root window); other systems always have one.
bool windowManagerRuns(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL compares this version with its own before filling the structure, so it has to be set
    // before SDL_GetWindowWMInfo.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return true;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) {
        Display* display = info.info.x11.display;
        // True asks only for an atom that already exists. None therefore means no client has used
        // the name on this server, which settles the question without reading a property.
        const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
        if (check == None) return false;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // Reads one item of the root window's property. A missing property, another type or an
        // empty value counts as no window manager. Xlib allocates data, so it is freed whatever
        // the verdict.
        const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                              &format, &count, &after, &data);
        const bool announced = status == Success && type == XA_WINDOW && count == 1;
        if (data != nullptr) XFree(data);
        return announced;
    }
#endif
    return true;
}

/// Where a frame of the given size shows in an output area: scaled to fit
/// with borders, keeping its shape.
SDL_Rect fitFrame(int outputWidth, int outputHeight, int frameWidth, int frameHeight) {
    // An empty output or frame has no usable ratio; the frame's own size at the origin is
    // returned, with sides of at least 1, because mapPointer divides by them.
    if (outputWidth <= 0 || outputHeight <= 0 || frameWidth <= 0 || frameHeight <= 0) {
        return {0, 0, std::max(frameWidth, 1), std::max(frameHeight, 1)};
    }
    // Compares the two shapes by cross multiplication, in 64 bits so that large sizes cannot
    // overflow. A 640x480 frame in 1920x1080 gives 1920 * 480 = 921600 against 1080 * 640 =
    // 691200: the output is wider, so the height stays 1080, the width becomes 691200 / 480 =
    // 1440, and each side border is (1920 - 1440) / 2 = 240.
    const std::int64_t byWidth = static_cast<std::int64_t>(outputWidth) * frameHeight;
    const std::int64_t byHeight = static_cast<std::int64_t>(outputHeight) * frameWidth;
    int w = outputWidth, h = outputHeight;
    if (byWidth > byHeight) {
        w = static_cast<int>(byHeight / frameHeight);
    } else {
        h = static_cast<int>(byWidth / frameWidth);
    }
    return {(outputWidth - w) / 2, (outputHeight - h) / 2, std::max(w, 1), std::max(h, 1)};
}

// A window, its renderer and one streaming texture, together with the queue of messages made from
// SDL's events. The calls run create, then setStyle to size and show the window, then present and
// peekMessage or waitMessage. create can be called again after destroy.
class SdlWindow : public NativeWindow {
public:
    ~SdlWindow() override { destroy(); }

    // Makes the window hidden and at the minimum size; setStyle later gives it its real size and
    // shows it. Every failure undoes what was done so far, the video share included, so window_
    // stays null and create may be tried again. Calling it on an existing window succeeds without
    // touching the title.
    bool create(const std::string& title) override {
        if (window_ != nullptr) return true;
        if (!acquireVideo()) return false;
        title_ = title;
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kMinimumClientWidth,
                                   kMinimumClientHeight, SDL_WINDOW_HIDDEN);
        if (window_ == nullptr) {
            releaseVideo();
            return false;
        }
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        // Without a usable default renderer, SDL's software renderer is tried before giving up.
        if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (renderer_ == nullptr) {
            SDL_DestroyWindow(window_);
            window_ = nullptr;
            releaseVideo();
            return false;
        }
        // The id ties SDL's events to this object: until it is in the map, dispatchSdlEvent finds
        // no owner for them and drops them.
        id_ = SDL_GetWindowID(window_);
        windowsById()[id_] = this;
        // Typed characters follow the keyboard layout; key codes stay by position.
        SDL_StartTextInput();
        setFatalBoxShower(showFatalBox);
        return true;
    }

    bool exists() const override { return window_ != nullptr; }

    void destroy() override {
        if (window_ == nullptr) return;
        // The teardown order matters. The window leaves the map first so no further event reaches
        // it, the texture goes before the renderer that owns it, the renderer before its window,
        // and the video share last because giving it back may shut SDL's video down. A second call
        // returns at once.
        windowsById().erase(id_);
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
        texture_ = nullptr;
        shown_.clear();
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        queue_.clear();
        if (cursorHidden_) SDL_ShowCursor(SDL_ENABLE);
        if (windowsById().empty()) setFatalBoxShower(nullptr);
        releaseVideo();
    }

    void setTitle(const std::string& title) override {
        title_ = title;
        if (window_ != nullptr) SDL_SetWindowTitle(window_, title.c_str());
    }
    std::string title() const override { return title_; }

    // Applies size and kind, shows the window and appends the resulting move and size messages to
    // sent rather than to the queue, so the caller gets them directly and before anything
    // peekMessage returns.
    bool setStyle(int width, int height, WindowKind kind, std::vector<WindowMessage>& sent) override {
        if (window_ == nullptr || width <= 0 || height <= 0) return false;
        kind_ = kind;
        width_ = width;
        height_ = height;
        // The frame is fitted to the output by present and the pointer mapped
        // back by mapPointer: one transform for both.
        SDL_RenderSetLogicalSize(renderer_, 0, 0);
        if (kind == WindowKind::FullScreen) {
            if (!enterFullScreen()) return false;
        } else {
            SDL_SetWindowFullscreen(window_, 0);
            SDL_SetWindowBordered(window_, SDL_TRUE);
            const bool resizable = kind == WindowKind::Resizable;
            SDL_SetWindowResizable(window_, resizable ? SDL_TRUE : SDL_FALSE);
            // The minimum is set before the size because SDL_SetWindowSize clamps to it; a larger
            // minimum from an earlier style would otherwise hold the window too big. A fixed
            // window takes its own size as minimum, while a resizable one gets the general
            // minimum, or less if the requested size is smaller.
            SDL_SetWindowMinimumSize(window_, resizable ? std::min(width, kMinimumClientWidth) : width,
                                     resizable ? std::min(height, kMinimumClientHeight) : height);
            SDL_SetWindowSize(window_, width, height);
            SDL_DisplayMode desktop{};
            int x = 0;
            if (SDL_GetDesktopDisplayMode(SDL_GetWindowDisplayIndex(window_), &desktop) == 0) {
                // Centres the window across the desktop: 640 wide on 1920 starts at 640. A window
                // wider than the desktop starts at 0 so its left edge stays visible.
                x = std::max(0, (desktop.w - width) / 2);
            }
            int top = 0;
            // The position is that of the client area, so it is moved down by the title bar's
            // height to keep the bar on the screen. Where SDL cannot tell the border sizes, 0 is
            // used.
            if (SDL_GetWindowBordersSize(window_, &top, nullptr, nullptr, nullptr) != 0) top = 0;
            SDL_SetWindowPosition(window_, x, top);
        }
        SDL_ShowWindow(window_);
        minimised_ = false;
        // Recording the size as already reported keeps takeSize quiet when SDL echoes this same
        // size back as an event.
        reportedWidth_ = width;
        reportedHeight_ = height;
        const WindowRect client = clientRect();
        const std::uint32_t now = tickCount();
        sent.push_back({wm::kMove, 0, packPoint(client.left, client.top), now});
        sent.push_back({wm::kSize, wm::kSizeRestored, packPoint(width, height), now});
        return true;
    }

    // The client area in screen coordinates, with right and bottom exclusive. It is empty for a
    // missing or minimised window. In full screen it is the frame's size at the origin, not the
    // desktop's, which matches the coordinates mapPointer produces.
    WindowRect clientRect() const override {
        if (window_ == nullptr) return {};
        if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0) return {};
        if (kind_ == WindowKind::FullScreen) return {0, 0, width_, height_};
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowPosition(window_, &x, &y);
        SDL_GetWindowSize(window_, &w, &h);
        return {x, y, x + w, y + h};
    }

    // Hands out the oldest message without blocking. SDL is asked only once the queue is empty, so
    // messages already queued keep their place ahead of newer events. False means nothing is
    // pending.
    bool peekMessage(WindowMessage& out) override {
        if (window_ == nullptr) return false;
        if (queue_.empty()) pumpSdlEvents();
        if (queue_.empty()) return false;
        out = queue_.front();
        queue_.pop_front();
        return true;
    }

    // Waits until this window has a message. Without a window it sleeps for the whole timeout, so
    // a polling caller does not spin.
    bool waitMessage(std::uint32_t timeoutMs) override {
        if (window_ == nullptr) {
            sleepMs(timeoutMs);
            return false;
        }
        if (queue_.empty()) pumpSdlEvents();
        if (!queue_.empty()) return true;
        SDL_Event event;
        // One wait lasts at most a second, so false can come before a longer timeout has passed
        // and callers have to ask again. A timeout of 0 just polls.
        const int timeout = static_cast<int>(std::min<std::uint32_t>(timeoutMs, 1000));
        if (timeout > 0 && SDL_WaitEventTimeout(&event, timeout) == 1) {
            // The event that ended the wait has already left SDL's queue, so it is dispatched by
            // hand before the rest are pumped. It may belong to another window or make no message,
            // which is why the result depends on queue_ and not on the wait.
            dispatchSdlEvent(event);
            pumpSdlEvents();
        }
        return !queue_.empty();
    }

    void setSystemCursorHidden(bool hidden) override {
        cursorHidden_ = hidden;
        SDL_ShowCursor(hidden ? SDL_DISABLE : SDL_ENABLE);
    }

    void invalidate() override { push(wm::kPaint, 0, 0); }

    // Shows one frame. pitch is the distance in bytes between rows and may exceed the visible row.
    // The texture is reused while format and size stay the same and rebuilt otherwise; if it
    // cannot be created the frame is skipped and the next call tries again.
    void present(const void* pixels, int pitch, PixelLayout layout, int width, int height) override {
        if (window_ == nullptr || pixels == nullptr || width <= 0 || height <= 0) return;
        const std::uint32_t format = sdlFormat(layout);
        if (texture_ == nullptr || textureFormat_ != format || textureWidth_ != width || textureHeight_ != height) {
            if (texture_ != nullptr) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, width, height);
            if (texture_ == nullptr) return;
            textureFormat_ = format;
            textureWidth_ = width;
            textureHeight_ = height;
        }
        // A still screen (a pause, a menu waiting for input) is handed over
        // every frame; only a changed one is worth the upload and the swap.
        if (!keepShown(static_cast<const std::uint8_t*>(pixels), pitch, layout, width, height)) return;
        SDL_UpdateTexture(texture_, nullptr, pixels, pitch);
        showTexture();
    }

    void clear() override {
        if (renderer_ == nullptr) return;
        SDL_SetRenderDrawColor(renderer_, 0x40, 0x40, 0x40, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderPresent(renderer_);
    }

    bool isReal() const override { return true; }
    bool deliversText() const override { return true; }

    // Pushes a key event into SDL's queue so that it takes the same path as a real key, through
    // dispatchSdlEvent and takeKey. False means there is no window, no scancode for the key, or
    // SDL did not accept the event.
    bool injectKey(std::uint8_t virtualKey, bool extended, bool down) override {
        if (window_ == nullptr) return false;
        const bool numLock = (SDL_GetModState() & KMOD_NUM) != 0;
        const int scancode = scancodeForVirtualKey(virtualKey, extended, numLock);
        if (scancode == 0) return false;
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = id_;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
        event.key.keysym.sym = SDL_GetKeyFromScancode(event.key.keysym.scancode);
        // takeKey reads Num Lock and Alt from this field, not from the live state. Copying the
        // current modifiers keeps its Num Lock reading in line with the one used above to choose
        // the scancode.
        event.key.keysym.mod = static_cast<std::uint16_t>(SDL_GetModState());
        return SDL_PushEvent(&event) == 1;
    }

    // Pushes a button event whose x and y are already client positions; the mouse id in which
    // tells takeButton not to map them again. The click count is held to 1..255 since SDL stores
    // it in a byte; an even count on a press makes a double click.
    bool injectMouseButton(int button, int x, int y, bool down, int clicks) override {
        if (window_ == nullptr) return false;
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = id_;
        event.button.button = sdlButton(button);
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = static_cast<std::uint8_t>(std::clamp(clicks, 1, 255));
        event.button.which = kInjectedMouse;
        event.button.x = x;
        event.button.y = y;
        return SDL_PushEvent(&event) == 1;
    }

    /// Turns one SDL event for this window into messages.
    void take(const SDL_Event& event) {
        switch (event.type) {
            case SDL_WINDOWEVENT:
                takeWindowEvent(event.window);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                takeKey(event.key);
                break;
            case SDL_MOUSEMOTION: {
                const SDL_Point at = mapPointer(event.motion.x, event.motion.y);
                // The last position is kept for takeWheel, which places its message there.
                lastMouseX_ = at.x;
                lastMouseY_ = at.y;
                push(wm::kMouseMove, mouseKeyBits(), packPoint(at.x, at.y));
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                takeButton(event.button);
                break;
            case SDL_MOUSEWHEEL:
                takeWheel(event.wheel);
                break;
            case SDL_TEXTINPUT:
                // One character message per Latin-1 character, with a repeat count of 1. The cast
                // to an unsigned byte stops sign extension: 0xE9 has to arrive as 233, not as a
                // huge 64-bit value.
                for (const char c : utf8ToLatin1(event.text.text)) push(wm::kChar, static_cast<std::uint8_t>(c), 1);
                break;
            default:
                break;
        }
    }

    void displayChanged() { push(wm::kDisplayChange, 0, 0); }

    void renderReset() {
        // The texture's contents went with the device: the next paint rebuilds it.
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
        texture_ = nullptr;
        shown_.clear();
        push(wm::kPaint, 0, 0);
    }

private:
    /// Draws the texture into the window and swaps.
    void showTexture() {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        if (kind_ == WindowKind::FullScreen) {
            const SDL_Rect fit = frameArea();
            SDL_RenderCopy(renderer_, texture_, nullptr, &fit);
        } else {
            SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        }
        SDL_RenderPresent(renderer_);
    }

    /// False when the pixels are those last shown, in the same layout and
    /// size; otherwise keeps a copy of them and answers true.
    bool keepShown(const std::uint8_t* pixels, int pitch, PixelLayout layout, int width, int height) {
        // The copy holds the visible bytes of each row without padding: 640 pixels of 16 bits take
        // 1280 bytes even if pitch is larger. Padding is therefore not compared, and its changes
        // cause no upload.
        const std::size_t rowBytes = static_cast<std::size_t>(width) * (layout == PixelLayout::Xrgb8888 ? 4 : 2);
        const std::size_t bytes = rowBytes * static_cast<std::size_t>(height);
        // Equal byte counts are not enough: 320x200 and 200x320 match, as do the two 16-bit
        // layouts. With layout and width also equal the height must be the same. An emptied shown_
        // fails the size test, which is how other methods force the next frame through. The row
        // loop stops at the first difference.
        bool same = shown_.size() == bytes && shownLayout_ == layout && shownWidth_ == width;
        for (int y = 0; same && y < height; ++y) {
            same = std::memcmp(shown_.data() + rowBytes * static_cast<std::size_t>(y),
                               pixels + static_cast<std::ptrdiff_t>(pitch) * y, rowBytes) == 0;
        }
        if (same) return false;
        shown_.resize(bytes);
        for (int y = 0; y < height; ++y) {
            std::memcpy(shown_.data() + rowBytes * static_cast<std::size_t>(y),
                        pixels + static_cast<std::ptrdiff_t>(pitch) * y, rowBytes);
        }
        shownLayout_ = layout;
        shownWidth_ = width;
        return true;
    }

    /// The desktop's full-screen mode where a window manager grants it; on a
    /// bare X server nobody would, so the window covers the display itself.
    bool enterFullScreen() {
        if (windowManagerRuns(window_)) return SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
        SDL_Rect bounds{};
        // SDL_GetWindowDisplayIndex is negative on failure; the first display is used then.
        if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &bounds) != 0) return false;
        SDL_SetWindowFullscreen(window_, 0);
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowResizable(window_, SDL_FALSE);
        // Drops the minimum left by an earlier windowed style, since SDL would not shrink the
        // window below it to fit a smaller display.
        SDL_SetWindowMinimumSize(window_, 1, 1);
        SDL_SetWindowSize(window_, bounds.w, bounds.h);
        SDL_SetWindowPosition(window_, bounds.x, bounds.y);
        return true;
    }

    /// Where the frame shows in the window in full screen.
    SDL_Rect frameArea() const {
        int outputWidth = 0, outputHeight = 0;
        if (SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight) != 0) return {0, 0, width_, height_};
        return fitFrame(outputWidth, outputHeight, width_, height_);
    }

    /// A pointer position in the window to the frame's pixels; in full screen
    /// through the inverse of present's fit, clamped to the frame.
    SDL_Point mapPointer(int x, int y) const {
        if (kind_ != WindowKind::FullScreen || width_ <= 0 || height_ <= 0) return {x, y};
        int windowWidth = 0, windowHeight = 0, outputWidth = 0, outputHeight = 0;
        SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
        if (SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight) != 0 || windowWidth <= 0 ||
            windowHeight <= 0) {
            // Without usable sizes no scale can be worked out, so the raw position is just held
            // inside the frame.
            return {std::clamp(x, 0, width_ - 1), std::clamp(y, 0, height_ - 1)};
        }
        // Pointer positions are in window units, the fit in output pixels (they differ on high-density screens).
        const std::int64_t px = static_cast<std::int64_t>(x) * outputWidth / windowWidth;
        const std::int64_t py = static_cast<std::int64_t>(y) * outputHeight / windowHeight;
        const SDL_Rect fit = fitFrame(outputWidth, outputHeight, width_, height_);
        const std::int64_t fx = (px - fit.x) * width_ / fit.w;
        const std::int64_t fy = (py - fit.y) * height_ / fit.h;
        return {static_cast<int>(std::clamp<std::int64_t>(fx, 0, width_ - 1)),
                static_cast<int>(std::clamp<std::int64_t>(fy, 0, height_ - 1))};
    }

    // Appends a message stamped with the time of translation, not the time SDL recorded for the
    // event. Repeated messages are not merged.
    void push(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
        queue_.push_back({message, wParam, lParam, tickCount()});
    }

    void takeWindowEvent(const SDL_WindowEvent& event) {
        switch (event.event) {
            case SDL_WINDOWEVENT_CLOSE:
                push(wm::kClose, 0, 0);
                break;
            case SDL_WINDOWEVENT_EXPOSED:
                // An unchanged screen is not handed over again: the uncovered
                // window shows the texture it already has.
                if (texture_ != nullptr) showTexture();
                push(wm::kPaint, 0, 0);
                break;
            case SDL_WINDOWEVENT_MOVED: {
                // The position comes from clientRect rather than the event, so a move in full
                // screen still reports the origin.
                const WindowRect client = clientRect();
                push(wm::kMove, 0, packPoint(client.left, client.top));
                break;
            }
            case SDL_WINDOWEVENT_MINIMIZED:
                // The flag lets one size message through per minimising; takeSize clears it when
                // the window comes back.
                if (!minimised_) push(wm::kSize, wm::kSizeMinimized, 0);
                minimised_ = true;
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                // The next screen is shown whole even if its bytes are the last ones.
                shown_.clear();
                takeSize(event.event == SDL_WINDOWEVENT_MAXIMIZED);
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                push(wm::kActivateApp, 1, 0);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                push(wm::kActivateApp, 0, 0);
                break;
            default:
                break;
        }
    }

    /// A size message only when the client size or the minimised state
    /// changed: SDL repeats sizes the program set itself.
    void takeSize(bool maximised) {
        // Size events can arrive while the window is minimised; they are ignored so that the
        // minimised state lasts until a real restore.
        if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0) return;
        int w = width_, h = height_;
        // In full screen the reported size stays the frame's, whatever the window measures, so
        // only a return from the minimised state produces a message there.
        if (kind_ != WindowKind::FullScreen) SDL_GetWindowSize(window_, &w, &h);
        // Coming back from minimised is reported even at an unchanged size, because the last size
        // message said minimised.
        if (!minimised_ && w == reportedWidth_ && h == reportedHeight_) return;
        minimised_ = false;
        reportedWidth_ = w;
        reportedHeight_ = h;
        push(wm::kSize, maximised ? wm::kSizeMaximized : wm::kSizeRestored, packPoint(w, h));
    }

    // Turns a key event into a Windows-style message; keys without a virtual key code are dropped.
    // Num Lock is taken from the event because it decides what the keypad keys mean.
    void takeKey(const SDL_KeyboardEvent& event) {
        const bool numLock = (event.keysym.mod & KMOD_NUM) != 0;
        const VirtualKey key = virtualKeyForScancode(event.keysym.scancode, numLock);
        if (key.code == 0) return;
        const bool down = event.type == SDL_KEYDOWN;
        const bool alt = (event.keysym.mod & KMOD_ALT) != 0;
        // The low word is the repeat count, fixed at 1, and bits 16 to 23 hold the low byte of
        // SDL's scancode. The A key, scancode 4, gives 0x00040001 before the flags are added.
        std::int64_t lParam = 1 | (static_cast<std::int64_t>(event.keysym.scancode & 0xFF) << 16);
        if (key.extended) lParam |= wm::kKeyExtended;
        if (alt) lParam |= wm::kKeyAltDown;
        // A release, or a press SDL marks as a repeat, implies the key was down before; a first
        // press leaves the flag unset.
        if (!down || event.repeat != 0) lParam |= wm::kKeyPreviousDown;
        if (!down) lParam |= wm::kKeyTransitionUp;
        // Alt combinations, Alt itself and F10 are system keys, as on Windows.
        const bool system = alt || key.code == vk::kMenu || key.code == vk::kF1 + 9;
        const std::uint32_t message =
            down ? (system ? wm::kSysKeyDown : wm::kKeyDown) : (system ? wm::kSysKeyUp : wm::kKeyUp);
        push(message, key.code, lParam);
    }

    void takeButton(const SDL_MouseButtonEvent& event) {
        const int button = engineButton(event.button);
        if (button == 0) return;
        // The three tables share the order left, right, middle, so engineButton's 1 to 3 less one
        // indexes them all.
        static constexpr std::uint32_t kDown[] = {wm::kLeftButtonDown, wm::kRightButtonDown, wm::kMiddleButtonDown};
        static constexpr std::uint32_t kUp[] = {wm::kLeftButtonUp, wm::kRightButtonUp, wm::kMiddleButtonUp};
        static constexpr std::uint32_t kDouble[] = {wm::kLeftButtonDouble, wm::kRightButtonDouble,
                                                    wm::kMiddleButtonDouble};
        const int index = button - 1;
        // Starts as the release message and is replaced for a press. SDL's click count keeps
        // rising in a fast series, so even counts become double clicks: presses 1, 2, 3, 4 give
        // down, double, down, double.
        std::uint32_t message = kUp[index];
        // The second click of a pair replaces its press with a double click, as on Windows.
        if (event.type == SDL_MOUSEBUTTONDOWN) message = event.clicks % 2 == 0 ? kDouble[index] : kDown[index];
        // Injected buttons already give client positions.
        const SDL_Point at = event.which == kInjectedMouse ? SDL_Point{event.x, event.y} : mapPointer(event.x, event.y);
        lastMouseX_ = at.x;
        lastMouseY_ = at.y;
        push(message, mouseKeyBits(), packPoint(at.x, at.y));
    }

    void takeWheel(const SDL_MouseWheelEvent& event) {
#if SDL_VERSION_ATLEAST(2, 0, 18)
        double notches = event.preciseY;
#else
        double notches = event.y;
#endif
        if (event.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        // Windows counts 120 per notch, so 1.5 notches become 180. The value is clamped to what
        // the 16-bit field can hold, and movements that round to 0 send no message.
        const auto delta = static_cast<std::int16_t>(std::clamp(std::lround(notches * 120.0), -32768L, 32767L));
        if (delta == 0) return;
        const WindowRect client = clientRect();
        const std::uint64_t wParam =
            (static_cast<std::uint64_t>(static_cast<std::uint16_t>(delta)) << 16) | mouseKeyBits();
        // Wheel messages carry screen coordinates, unlike the button and move messages, so the
        // client area's origin is added to the last known pointer position.
        push(wm::kMouseWheel, wParam, packPoint(client.left + lastMouseX_, client.top + lastMouseY_));
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    // Format and size texture_ was created with; present compares them to decide whether it can be
    // reused.
    std::uint32_t textureFormat_ = 0;
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    /// The pixels last put into the texture, rows packed, in its layout.
    std::vector<std::uint8_t> shown_;
    PixelLayout shownLayout_ = PixelLayout::Xrgb8888;
    int shownWidth_ = 0;
    std::uint32_t id_ = 0;
    std::string title_;
    WindowKind kind_ = WindowKind::Resizable;
    // The size asked for in setStyle. In full screen it is the frame's coordinate space for
    // pointer mapping and reported sizes, however large the display is.
    int width_ = 0;
    int height_ = 0;
    // The client size in the latest size message that was not a minimise; takeSize compares
    // against it to suppress repeats.
    int reportedWidth_ = 0;
    int reportedHeight_ = 0;
    bool minimised_ = false;
    bool cursorHidden_ = false;
    int lastMouseX_ = 0;
    int lastMouseY_ = 0;
    // Messages waiting for peekMessage, oldest first. Events pumped on behalf of another window
    // also land here, so it can fill without this window being asked.
    std::deque<WindowMessage> queue_;
};

// The window id sits in a different member of SDL's event union for each type, so the type has to
// be checked before reading it. Zero is not a valid SDL window id; the lookup then finds nothing
// and the event is dropped.
std::uint32_t eventWindowId(const SDL_Event& event) {
    switch (event.type) {
        case SDL_WINDOWEVENT:
            return event.window.windowID;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return event.key.windowID;
        case SDL_MOUSEMOTION:
            return event.motion.windowID;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return event.button.windowID;
        case SDL_MOUSEWHEEL:
            return event.wheel.windowID;
        case SDL_TEXTINPUT:
            return event.text.windowID;
        default:
            return 0;
    }
}

/// Hands one SDL event to the window it belongs to; SDL's one queue serves every window.
void dispatchSdlEvent(const SDL_Event& event) {
    if (event.type == SDL_DISPLAYEVENT) {
        // Display events name a display, not a window, so all open windows are told.
        for (auto& [id, window] : windowsById()) window->displayChanged();
        return;
    }
    // A renderer reset is passed to all windows too; each drops its texture and asks for a
    // repaint.
    if (event.type == SDL_RENDER_TARGETS_RESET || event.type == SDL_RENDER_DEVICE_RESET) {
        for (auto& [id, window] : windowsById()) window->renderReset();
        return;
    }
    // The quit event only repeats a window's close (or a signal SDL does not watch).
    const auto found = windowsById().find(eventWindowId(event));
    // Events for a window that has since been destroyed, or for one not in the map such as the
    // drawn fatal box, find no entry and are ignored.
    if (found != windowsById().end()) found->second->take(event);
}

/// Takes every queued SDL event.
void pumpSdlEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) dispatchSdlEvent(event);
}

}  // namespace

// The object starts without an SDL window; nothing is opened until create is called.
std::unique_ptr<NativeWindow> makeSdlWindow() { return std::make_unique<SdlWindow>(); }

// Registers the box without needing a window: showFatalBox can start video by itself if it has to
// draw its own.
void installSdlFatalBox() { setFatalBoxShower(showFatalBox); }

void refuseSystemFatalBoxForTests(bool refused) { systemFatalBoxRefused() = refused; }

// Tells whether a window could be seen by a user, filling why only when the answer is false. Cheap
// checks of the environment come first and SDL is started only if they pass. A driver named in
// SDL_VIDEODRIVER is enough to go on without a display variable.
bool sdlDisplayAvailable(std::string& why) {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
        std::getenv("SDL_VIDEODRIVER") == nullptr) {
        why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    // An X display that cannot be opened is told apart before SDL tries it
    // (SDL's failed start leaves the bus library's allocations behind).
    const char* x11 = std::getenv("DISPLAY");
    // The trial connection is made only when X is the sole route. With Wayland or an explicit
    // driver set, a failing X server would prove nothing, so the decision is left to SDL.
    if (x11 != nullptr && *x11 != '\0' && std::getenv("WAYLAND_DISPLAY") == nullptr &&
        std::getenv("SDL_VIDEODRIVER") == nullptr) {
        ::Display* server = XOpenDisplay(nullptr);
        if (server == nullptr) {
            why = "the X display cannot be opened";
            return false;
        }
        XCloseDisplay(server);
    }
    if (!acquireVideo()) {
        // Read straight after the failure, before another SDL call can replace the message.
        why = SDL_GetError();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    // The dummy and offscreen drivers start successfully but show nothing, so they count as no
    // display. The driver name is copied into why before releaseVideo, which may shut the driver
    // down.
    const bool real = driver != nullptr && std::string(driver) != "dummy" && std::string(driver) != "offscreen";
    if (!real) why = std::string("video driver ") + (driver != nullptr ? driver : "none");
    releaseVideo();
    return real;
}

// Size of the first display's desktop. width and height are written only on success, so a caller's
// defaults survive a false return.
bool sdlDesktopSize(int& width, int& height) {
    if (!acquireVideo()) return false;
    SDL_DisplayMode desktop{};
    const bool known = SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0;
    if (known) {
        width = desktop.w;
        height = desktop.h;
    }
    releaseVideo();
    return known;
}

// The clipboard's text, or an empty string if video cannot be started or there is no text. SDL
// allocates the buffer, so it is copied and then released with SDL_free.
std::string sdlClipboardText() {
    if (!acquireVideo()) return std::string();
    std::string text;
    if (char* held = SDL_GetClipboardText()) {
        text = held;
        SDL_free(held);
    }
    releaseVideo();
    return text;
}

// Puts text on the clipboard and reports whether SDL accepted it. The text goes over as a C
// string, so it ends at the first zero byte.
bool setSdlClipboardText(const std::string& utf8) {
    if (!acquireVideo()) return false;
    const bool done = SDL_SetClipboardText(utf8.c_str()) == 0;
    releaseVideo();
    return done;
}

}  // namespace platform
