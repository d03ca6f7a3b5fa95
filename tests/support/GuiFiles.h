#pragma once
// The interface files start-up needs, made for tests: a style file whose
// eight fonts all name one small font strip, and one cursor, both as ZAR
// images.

#include <cstdint>
#include <filesystem>
#include <string>

class Image32;

namespace testsupport {

/// The bytes of a ZAR file of the image (its alpha not taken out).
std::string zarOf(Image32& image);

/// A font strip of glyphs for the codes 32 onward, each glyphWidth wide
/// (its last column the marker) and height high: white ink in every other
/// column below the first row, the rest clear.
std::string fontStripZar(std::int32_t glyphs, std::int32_t glyphWidth, std::int32_t height);
/// A 4 x 4 cursor: a white square with a black edge.
std::string cursorZar();
/// A style file naming the font image for every font and the cursor image
/// for every cursor, with the hot spot (1, 2).
std::string styleFileText(const std::string& fontImage, const std::string& cursorImage);

/// Writes gui/def_style.cfg, gui/font/test.zar and gui/cursor/test.zar under the folder.
void writeGuiFiles(const std::filesystem::path& folder);

}  // namespace testsupport
