/*
 * Paints small images in memory, encodes them as ZAR bytes and writes them to disk beside a style
 * text that names them. writeGuiFiles drives the rest. The image paths it hands to the style text
 * are relative to the folder and must match the paths it writes the images to.
 */
#include "tests/support/GuiFiles.h"

#include <fstream>

#include "engine/file/StringFile.h"
#include "engine/image/Image32.h"
#include "engine/image/ImageZAR.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"

namespace testsupport {

namespace {

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    // An output stream does not create missing folders, so they are made first. Binary mode keeps
    // the image bytes and the style text's CR LF pairs unchanged.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

std::string zarOf(Image32& image) {
    ImageZAR zar(image, false);
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        zar.write(out);
    }
    // The length is passed explicitly because image bytes can include zeros, where a plain C
    // string copy would stop.
    return std::string(file->text().c_str(), file->text().length());
}

std::string fontStripZar(std::int32_t glyphs, std::int32_t glyphWidth, std::int32_t height) {
    Image32 image(Point(glyphs * glyphWidth, height));
    ImageLock lock(image);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < image.width(); ++x) {
            // With glyphWidth 4, x = 7 is column 3 of the second glyph: the marker in row 0, clear
            // below. Columns 0 and 2 carry ink from row 1 down.
            const std::int32_t column = x % glyphWidth;
            Color c(255, 255, 255, 0);
            if (y == 0 && column == glyphWidth - 1) c = Color(255, 0, 255, 255);
            // The last test matters for odd widths: with glyphWidth 5, column 4 is even but must
            // stay clear.
            if (y > 0 && column % 2 == 0 && column != glyphWidth - 1) c = Color(255, 255, 255, 255);
            image.setPixel(Point(x, y), c);
        }
    }
    return zarOf(image);
}

std::string cursorZar() {
    Image32 image(Point(4, 4));
    ImageLock lock(image);
    for (std::int32_t y = 0; y < 4; ++y) {
        for (std::int32_t x = 0; x < 4; ++x) {
            const bool edge = x == 0 || y == 0 || x == 3 || y == 3;
            image.setPixel(Point(x, y), edge ? Color(0, 0, 0, 255) : Color(255, 255, 255, 255));
        }
    }
    return zarOf(image);
}

std::string styleFileText(const std::string& fontImage, const std::string& cursorImage) {
    std::string text;
    for (const char* key : {"font_normal", "font_console", "font_consoleOutline", "font_consoleLarge", "font_tallThin",
                            "font_large", "font_medium", "font_lite"}) {
        text += std::string(key) + " = " + fontImage + "\r\n";
    }
    for (const char* key : {"cursor_normal", "cursor_caret", "cursor_wait"}) {
        text += std::string(key) + " = {Cursor(\"" + cursorImage + "\", Point(1, 2))}\r\n";
    }
    return text;
}

void writeGuiFiles(const std::filesystem::path& folder) {
    writeFile(folder / "gui/def_style.cfg", styleFileText("gui/font/test.zar", "gui/cursor/test.zar"));
    writeFile(folder / "gui/font/test.zar", fontStripZar(64, 4, 6));
    writeFile(folder / "gui/cursor/test.zar", cursorZar());
}

}  // namespace testsupport
