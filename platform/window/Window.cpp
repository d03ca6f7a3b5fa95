/*
 * Decides once per run whether windows are SDL or headless, and routes window creation, desktop
 * size and clipboard access to the backend the caller passes in. The decision is made on the first
 * question about it and kept until it is reset, so later changes to the environment have no
 * effect. The text and pixel conversions at the end hold no state. Clipboard text passes through
 * the former in both backends, since both hold UTF-8 while callers use Latin-1.
 */
#include "platform/window/Window.h"

#include <cstdlib>
#include <cstring>
#include <optional>

namespace platform {

// Window.h does not declare these, so a parameter list changed in one place only is noticed at
// link time at the earliest.
std::unique_ptr<NativeWindow> makeSdlWindow();
void installSdlFatalBox();
bool sdlDesktopSize(int& width, int& height);
bool sdlDisplayAvailable(std::string& why);
std::string sdlClipboardText();
bool setSdlClipboardText(const std::string& utf8);

namespace {

struct BackendChoice {
    WindowBackend backend = WindowBackend::Headless;
    std::string note;
    /// A display was named and no window could be made on it.
    bool refused = false;
};

// Empty until the first question. All access goes through this function, so the object exists even
// when it is asked for during static initialisation.
std::optional<BackendChoice>& chosenBackend() {
    static std::optional<BackendChoice> choice;
    return choice;
}

// The order matters: an explicit headless wish wins, then CI, then the display probe. Any other
// value of QEL_BACKEND counts as unset.
BackendChoice chooseBackend() {
    const char* asked = std::getenv("QEL_BACKEND");
    if (asked != nullptr && std::strcmp(asked, "headless") == 0) {
        return {WindowBackend::Headless, "Running headless: no window (QEL_BACKEND=headless)"};
    }
    const bool forced = asked != nullptr && std::strcmp(asked, "sdl") == 0;
    // Asking for sdl only skips this CI test; the display must still open. CI counts as soon as it
    // is set, even to an empty value.
    if (!forced && std::getenv("CI") != nullptr) return {WindowBackend::Headless, "Running headless: no window (CI)"};
    std::string why;
    if (sdlDisplayAvailable(why)) {
        // A fatal report before the first window (the rule tables are read
        // first) still reaches a player who sees no terminal.
        installSdlFatalBox();
        return {WindowBackend::Sdl, std::string()};
    }
    // A display the user gave that cannot be opened is a failure to tell,
    // not a headless run nobody sees.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // An empty DISPLAY counts as absent and lets WAYLAND_DISPLAY speak.
    const char* named = x11 != nullptr && *x11 != '\0' ? x11 : wayland;
    // With SDL_VIDEODRIVER set, the named display need not be the one SDL tried, so the run goes
    // headless without being refused.
    if (named != nullptr && *named != '\0' && std::getenv("SDL_VIDEODRIVER") == nullptr) {
        return {WindowBackend::Headless,
                std::string("No window could be made on the display ") + named + " (" + why +
                    "); to run without one, set QEL_BACKEND=headless",
                true};
    }
    return {WindowBackend::Headless, "Running headless: no display (" + why + ")"};
}

}  // namespace

WindowBackend windowBackend() {
    if (!chosenBackend()) chosenBackend() = chooseBackend();
    return chosenBackend()->backend;
}

std::string windowBackendNote() {
    // Called for its effect: it fills the choice, and reading through an empty optional would be
    // undefined.
    windowBackend();
    return chosenBackend()->note;
}

bool windowBackendRefused() {
    windowBackend();
    return chosenBackend()->refused;
}

// Clears only the stored choice; a fatal box installed while choosing stays installed.
void resetWindowBackendForTests() { chosenBackend().reset(); }

std::unique_ptr<NativeWindow> makeNativeWindow(WindowBackend backend) {
    if (backend == WindowBackend::Sdl) return makeSdlWindow();
    return std::make_unique<HeadlessWindow>();
}

bool desktopSize(WindowBackend backend, int& width, int& height) {
    if (backend == WindowBackend::Sdl) return sdlDesktopSize(width, height);
    width = HeadlessWindow::kDesktopWidth;
    height = HeadlessWindow::kDesktopHeight;
    return true;
}

// One string shared by all headless windows, outliving each of them.
std::string& headlessClipboardUtf8() {
    static std::string text;
    return text;
}

std::string clipboardText(WindowBackend backend) {
    return utf8ToLatin1(backend == WindowBackend::Sdl ? sdlClipboardText() : headlessClipboardUtf8());
}

bool setClipboardText(WindowBackend backend, const std::string& latin1) {
    const std::string utf8 = latin1ToUtf8(latin1);
    if (backend == WindowBackend::Sdl) return setSdlClipboardText(utf8);
    headlessClipboardUtf8() = utf8;
    return true;
}

// C3 A9 becomes 0xE9: the lead leaves 3, shifted by six bits to 0xC0, and the second byte adds
// 0x29. The euro sign, E2 82 AC, is read whole and dropped.
std::string utf8ToLatin1(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t size = utf8.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        int length = 0;
        std::uint32_t code = 0;
        if (lead < 0x80) {
            length = 1;
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
        } else {
            ++i;  // a stray continuation or an invalid lead byte
            continue;
        }
        // Too few bytes remain for the sequence, so conversion ends; this also keeps the loop
        // below inside the string.
        if (i + static_cast<std::size_t>(length) > size) break;
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            const unsigned char next = bytes[i + static_cast<std::size_t>(k)];
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            code = (code << 6) | (next & 0x3F);
        }
        if (!valid) {
            // Only the lead is skipped, so the byte that broke the sequence is read afresh: C3 41
            // still gives 'A'.
            ++i;
            continue;
        }
        // Overlong forms of Latin-1 characters are not taken for them.
        const bool overlong = (length == 2 && code < 0x80) || length > 2;
        if (!overlong && code <= 0xFF) out.push_back(static_cast<char>(code));
        i += static_cast<std::size_t>(length);
    }
    return out;
}

std::string latin1ToUtf8(const std::string& latin1) {
    std::string out;
    out.reserve(latin1.size() * 2);
    for (const char c : latin1) {
        // Where char is signed, 0xE9 would be negative and pass the test below as ASCII; unsigned,
        // it becomes C3 A9.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out.push_back(c);
        } else {
            out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return out;
}

// The caller provides room for width pixels in out and a source aligned for the layout's 16- or
// 32-bit units.
void convertRowToXrgb(const void* source, PixelLayout layout, int width, std::uint32_t* out) {
    switch (layout) {
        case PixelLayout::Xrgb8888: {
            const auto* in = static_cast<const std::uint32_t*>(source);
            for (int x = 0; x < width; ++x) out[x] = in[x] & 0x00FFFFFFu;
            break;
        }
        case PixelLayout::Rgb565: {
            const auto* in = static_cast<const std::uint16_t*>(source);
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p = in[x];
                const std::uint32_t r = (p >> 11) & 0x1F, g = (p >> 5) & 0x3F, b = p & 0x1F;
                // The top bits are repeated in the low ones so that full intensity stays full: 31
                // becomes 0xF8 | 7 = 255, where a shift alone would stop at 248.
                out[x] = (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
            }
            break;
        }
        case PixelLayout::Rgb555: {
            const auto* in = static_cast<const std::uint16_t*>(source);
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p = in[x];
                const std::uint32_t r = (p >> 10) & 0x1F, g = (p >> 5) & 0x1F, b = p & 0x1F;
                // Green has five bits here and is widened like the others; the top bit of the
                // pixel is ignored.
                out[x] = (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
            }
            break;
        }
    }
}

}  // namespace platform
