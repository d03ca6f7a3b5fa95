#pragma once
// The fatal box the program draws itself where the system's box cannot be
// shown (no helper program for it, or no window yet): plain pixels in the
// program's own font, so nothing but a window is needed.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

/// The box's picture: 0xRRGGBB pixels, rows from the top.
struct FatalBoxPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

/// The title in a bar, the text below it wrapped at spaces (a longer word
/// is cut), and a last line saying how to close the box.
FatalBoxPicture drawFatalBox(const std::string& title, const std::string& text);

/// The lines the text is wrapped into, as drawFatalBox draws them.
std::vector<std::string> fatalBoxLines(const std::string& text);

}  // namespace platform
