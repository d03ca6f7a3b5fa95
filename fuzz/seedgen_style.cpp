// Writes seed inputs for fuzz_style into the folder given: a complete style
// file, one with a wallpaper, colours in both forms and broken ones, cursor
// texts well and badly formed, and an empty file.
#include <string>
#include <vector>

#include "fuzz/SeedWriter.h"

using seedwriter::Seed;

namespace {

bool writeAll(const std::string& folder) {
    const std::string fonts =
        "font_normal = gui/font/f.zar\r\nfont_console = gui/font/f.zar\r\nfont_lite = gui/font/f.zar\r\n";
    const std::vector<Seed> seeds{
        {"complete",
         "// every kind of value\r\n"
         "color_panelLight = {Color(150, 150, 140)}\r\ncolor_panelFace = {ColorVector(0.3, 0.3, 0.28)}\r\n"
         "color_windowText = \"Color(200, 200, 190)\"\r\nmisc_blinkRate = 0.25\r\nmisc_wallpaperTint = 0.5\r\n"
         "cursor_normal = {Cursor(gui/cursor/c.zar, Point(0, 0))}\r\n"
         "cursor_caret = {Cursor(\"gui/cursor/c\", Point(1, -1))}\r\n" +
             fonts},
        {"wallpaper", "misc_wallpaper = gui/paper.zar\r\nmisc_wallpaperTint = 1.5\r\n" + fonts},
        {"broken_values",
         "color_textTBD = {Color(300, -4, x)}\r\ncolor_qelText = {ColorVector(1, 2)}\r\nmisc_repeatRate = fast\r\n"
         "cursor_wait = {Cursor(gui/cursor/c.zar Point(0, 0))}\r\ncursor_normal = {Cursor(, Point(1, 2))}\r\n"
         "cursor_caret = {Cursor(\"unclosed, Point(1, 2))}\r\n"},
        {"missing_images", "misc_wallpaper = nothing\r\ncursor_normal = {Cursor(none.zar, Point(0, 0))}\r\n"},
        {"empty", ""},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, writeAll); }
