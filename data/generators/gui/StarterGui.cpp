// Writes the starter interface look: the style file gui/def_style.cfg, the
// font strips it names under gui/font/, the texture font of the hardware map
// render (gui/font/qel_ui_black.png), the cursors under gui/cursor/ and the
// scroll-bar arrow buttons under gui/btn/, all drawn here. With --check,
// compares the files already in the folder with what it would write and
// fails when any differs or is missing.
//
//   make_starter_gui <data folder>          writes the files
//   make_starter_gui --check <data folder>  exit 0 when they are current
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "data/generators/gui/GeneratorOutputs.h"
#include "data/generators/gui/Glyphs.h"
#include "data/generators/gui/LowerGlyphs.h"
#include "engine/file/StringFile.h"
#include "engine/format/tests/FormatFixtures.h"
#include "engine/image/Image32.h"
#include "engine/image/Image8.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"

namespace {

constexpr Color kInk(255, 255, 255, 255);
constexpr Color kOutline(0, 0, 0, 255);
constexpr Color kClear(255, 255, 255, 0);
/// Marks the last column of each glyph in the first row. Clear: written as a
/// shadow pixel of alpha 0 whose shadow colour is this magenta (fontZarBytes),
/// so the cut finds it and drawn text shows nothing of it.
constexpr Color kMarker(255, 0, 255, 0);
/// The palette of every picture written here: white, black, the marker's magenta.
constexpr std::uint8_t kMarkerIndex = 2;

/// How one strip draws the glyphs.
struct FontLook {
    const char* file;
    int scaleX;
    int scaleY;
    bool bold;
    bool outline;
    /// Ink four columns wide, the fifth clear: at the light font's spacing
    /// of -1 its letters still stand a column apart at the normal advance.
    bool narrow = false;
};

const FontLook kLooks[] = {
    {"small.zar", 1, 1, false, false}, {"bold.zar", 1, 1, true, false},  {"outline.zar", 1, 1, false, true},
    {"large.zar", 2, 2, false, false}, {"tall.zar", 1, 2, false, false}, {"lite.zar", 1, 1, false, false, true},
};

/// A glyph's ink as rows of '#' (ink) and '.' (clear).
using GlyphRows = std::vector<std::string>;

GlyphRows rowsOf(const starter::Glyph& glyph) { return GlyphRows(std::begin(glyph.rows), std::end(glyph.rows)); }

bool inkAt(const GlyphRows& glyph, int x, int y) {
    return y >= 0 && y < static_cast<int>(glyph.size()) && x >= 0 &&
           x < static_cast<int>(glyph[static_cast<std::size_t>(y)].size()) &&
           glyph[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#';
}

/// Four-column letters where squeezing the middle strokes together would
/// fill them in.
const starter::Glyph kNarrowGlyphs[] = {
    {'M', {"#..#.", "####.", "####.", "#..#.", "#..#.", "#..#.", "#..#."}},
    {'W', {"#..#.", "#..#.", "#..#.", "#..#.", "####.", "####.", "#..#."}},
};

/// A five-column glyph in four columns and a clear fifth: the middle column
/// joins its left neighbour, and its right one too where both are inked, so
/// a lone centre stroke stays one column wide and a bar stays whole.
GlyphRows narrowed(const GlyphRows& glyph, char code) {
    for (const starter::Glyph& own : kNarrowGlyphs) {
        if (own.code == code) return rowsOf(own);
    }
    GlyphRows rows;
    for (const std::string& row : glyph) {
        const auto ink = [&row](std::size_t x) { return x < row.size() && row[x] == '#'; };
        std::string out = ".....";
        out[0] = ink(0) ? '#' : '.';
        out[1] = ink(1) || ink(2) ? '#' : '.';
        out[2] = ink(3) || (ink(2) && ink(1)) ? '#' : '.';
        out[3] = ink(4) ? '#' : '.';
        rows.push_back(out);
    }
    return rows;
}

/// The glyph's ink on a grid of cells (before scaling): bold doubles each
/// ink pixel to the right, the outline surrounds the ink by one cell.
std::vector<std::string> glyphCells(const GlyphRows& glyph, const FontLook& look) {
    const int pad = look.outline ? 1 : 0;
    const int inkWidth = static_cast<int>(glyph[0].size());
    const int inkHeight = static_cast<int>(glyph.size());
    const int width = inkWidth + (look.bold ? 1 : 0) + 2 * pad;
    std::vector<std::string> cells(static_cast<std::size_t>(inkHeight + 2 * pad),
                                   std::string(static_cast<std::size_t>(width), '.'));
    const auto ink = [&](int x, int y) { return inkAt(glyph, x, y) || (look.bold && inkAt(glyph, x - 1, y)); };
    for (int y = -pad; y < inkHeight + pad; ++y) {
        for (int x = -pad; x < width - pad; ++x) {
            char& cell = cells[static_cast<std::size_t>(y + pad)][static_cast<std::size_t>(x + pad)];
            if (ink(x, y)) {
                cell = '#';
            } else if (look.outline) {
                for (int dy = -1; dy <= 1 && cell == '.'; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (ink(x + dx, y + dy)) cell = 'o';
                    }
                }
            }
        }
    }
    return cells;
}

/// A strip font's glyph for a character from ' ' to '~': the letters are
/// capitals (the fonts are upper case); '`', '{', '|', '}' and '~' take the
/// rows of the lower table above its line.
GlyphRows stripGlyphRows(char code) {
    const char shown = code >= 'a' && code <= 'z' ? static_cast<char>(code - 'a' + 'A') : code;
    for (const starter::Glyph& glyph : starter::kGlyphs) {
        if (glyph.code == shown) return rowsOf(glyph);
    }
    for (const starter::LowerGlyph& glyph : starter::kLowerGlyphs) {
        if (glyph.code == shown) return GlyphRows(std::begin(glyph.rows), std::begin(glyph.rows) + 7);
    }
    return GlyphRows(7, ".....");
}

/// Glyphs side by side, one clear column after each, the marker above that
/// column; a clear row above the glyphs holds the markers, two below them
/// leave room under the line.
Ref<Image32> fontStrip(const FontLook& look) {
    std::vector<std::vector<std::string>> glyphs;
    int width = 0;
    for (int code = ' '; code <= '~'; ++code) {
        const GlyphRows rows = stripGlyphRows(static_cast<char>(code));
        const char shown = code >= 'a' && code <= 'z' ? static_cast<char>(code - 'a' + 'A') : static_cast<char>(code);
        glyphs.push_back(glyphCells(look.narrow ? narrowed(rows, shown) : rows, look));
        width += static_cast<int>(glyphs.back()[0].size()) * look.scaleX + 1;
    }
    const int cellRows = static_cast<int>(glyphs[0].size());
    const int height = 1 + cellRows * look.scaleY + 2;
    Ref<Image32> strip = makeRef<Image32>(Point(width, height));
    ImageLock lock(*strip);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) strip->setPixel(Point(x, y), kClear);
    }
    int left = 0;
    for (const std::vector<std::string>& cells : glyphs) {
        const int glyphWidth = static_cast<int>(cells[0].size()) * look.scaleX;
        for (int y = 0; y < cellRows * look.scaleY; ++y) {
            for (int x = 0; x < glyphWidth; ++x) {
                const char cell =
                    cells[static_cast<std::size_t>(y / look.scaleY)][static_cast<std::size_t>(x / look.scaleX)];
                if (cell == '.') continue;
                strip->setPixel(Point(left + x, 1 + y), cell == '#' ? kInk : kOutline);
            }
        }
        left += glyphWidth + 1;
        strip->setPixel(Point(left - 1, 0), kMarker);
    }
    return strip;
}

/// The texture font's glyph for a character: the upper-case table's glyphs
/// get the two rows below the line the lower-case ones use.
GlyphRows textureGlyphRows(char code) {
    for (const starter::Glyph& glyph : starter::kGlyphs) {
        if (glyph.code != code) continue;
        GlyphRows rows = rowsOf(glyph);
        rows.resize(std::size(starter::kLowerGlyphs[0].rows), ".....");
        return rows;
    }
    for (const starter::LowerGlyph& glyph : starter::kLowerGlyphs) {
        if (glyph.code == code) return GlyphRows(std::begin(glyph.rows), std::end(glyph.rows));
    }
    return GlyphRows(std::size(starter::kLowerGlyphs[0].rows), ".....");
}

/// The hardware map render's font: every character from ' ' to '~' (its
/// string drawing has no upper-case fallback), white ink outlined in black
/// so text reads on any ground and takes the tint of the drawing colour.
/// Each glyph's last column carries an opaque marker in the first row; that
/// row is not drawn. Clear pixels are transparent black, so filtering never
/// pulls white into the edges.
Ref<Image32> textureFontStrip() {
    const FontLook look{"qel_ui_black.png", 1, 1, false, true};
    std::vector<std::vector<std::string>> glyphs;
    for (int code = ' '; code <= '~'; ++code)
        glyphs.push_back(glyphCells(textureGlyphRows(static_cast<char>(code)), look));
    const int glyphWidth = static_cast<int>(glyphs[0][0].size());
    const int cellRows = static_cast<int>(glyphs[0].size());
    const int width = glyphWidth * static_cast<int>(glyphs.size());
    Ref<Image32> strip = makeRef<Image32>(Point(width, 1 + cellRows));
    ImageLock lock(*strip);
    for (int y = 0; y < strip->height(); ++y) {
        for (int x = 0; x < width; ++x) strip->setPixel(Point(x, y), Color(0, 0, 0, 0));
    }
    int left = 0;
    for (const std::vector<std::string>& cells : glyphs) {
        for (int y = 0; y < cellRows; ++y) {
            for (int x = 0; x < glyphWidth; ++x) {
                const char cell = cells[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
                if (cell != '.') strip->setPixel(Point(left + x, 1 + y), cell == '#' ? kInk : kOutline);
            }
        }
        left += glyphWidth;
        strip->setPixel(Point(left - 1, 0), Color(255, 0, 255, 255));
    }
    return strip;
}

/// The image as an 8-bit colour-with-alpha PNG; empty when libpng fails.
std::string pngBytes(Image32& image) {
    formatfixtures::PngSpec spec;
    spec.width = image.width();
    spec.height = image.height();
    spec.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    ImageLock lock(image);
    for (int y = 0; y < spec.height; ++y) {
        for (int x = 0; x < spec.width; ++x) {
            const Color c = image.getPixel(Point(x, y));
            spec.samples.insert(spec.samples.end(), {c.r, c.g, c.b, c.a});
        }
    }
    return formatfixtures::encodePng(spec);
}

/// A cursor from rows of '#' (outline, black), 'o' (fill, white) and '.' (clear).
Ref<Image32> cursorImage(const std::vector<const char*>& rows) {
    const int height = static_cast<int>(rows.size());
    const int width = static_cast<int>(std::strlen(rows[0]));
    Ref<Image32> image = makeRef<Image32>(Point(width, height));
    ImageLock lock(*image);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const char c = rows[static_cast<std::size_t>(y)][x];
            image->setPixel(Point(x, y), c == '#' ? kOutline : c == 'o' ? kInk : Color(0, 0, 0, 0));
        }
    }
    return image;
}

const std::vector<const char*> kArrow = {
    "#...........", "##..........", "#o#.........", "#oo#........", "#ooo#.......", "#oooo#......",
    "#ooooo#.....", "#oooooo#....", "#ooooooo#...", "#oooooooo#..", "#ooooo#####.", "#oo#oo#.....",
    "#o#.#oo#....", "##..#oo#....", "#....#oo#...", ".....#oo#...", "......##....",
};
const std::vector<const char*> kCaret = {
    "##.##", "..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "..#..",
    "..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "##.##",
};
const std::vector<const char*> kWait = {
    "###########", "#ooooooooo#", ".#ooooooo#.", ".#ooooooo#.", "..#ooooo#..",
    "...#ooo#...", "....#o#....", ".....#.....", "....#o#....", "...#ooo#...",
    "..#ooooo#..", ".#ooooooo#.", ".#ooooooo#.", "#ooooooooo#", "###########",
};

/// The colour picker's markers: a ring centred on the chosen point of the
/// field, black around white so it shows on any colour, and a notch that
/// points right at the chosen row of the bar.
const std::vector<const char*> kPickerRing = {
    "....###....", "..##ooo##..", ".#oo###oo#.", ".#o#...#o#.", "#o#.....#o#", "#o#.....#o#",
    "#o#.....#o#", ".#o#...#o#.", ".#oo###oo#.", "..##ooo##..", "....###....",
};
const std::vector<const char*> kBarNotch = {
    "#......", "##.....", "#o#....", "#oo#...", "#ooo#..", "#oo#...", "#o#....", "##.....", "#......",
};
/// The file dialog's file icon: a page with a folded corner.
const std::vector<const char*> kFileIcon = {
    "########....", "#oooooo##...", "#oooooo#o#..", "#oooooo#oo#.", "#oooooo#####", "#oooooooooo#",
    "#oooooooooo#", "#oo######oo#", "#oooooooooo#", "#oo######oo#", "#oooooooooo#", "#oo######oo#",
    "#oooooooooo#", "#oooooooooo#", "#oooooooooo#", "############",
};
/// The file dialog's folder icon.
const std::vector<const char*> kFolderIcon = {
    ".#####..........", "#ooooo#.........", "################", "#oooooooooooooo#", "#oooooooooooooo#",
    "#oooooooooooooo#", "#oooooooooooooo#", "#oooooooooooooo#", "#oooooooooooooo#", "#oooooooooooooo#",
    "#oooooooooooooo#", "#oooooooooooooo#", "################",
};
/// The file dialog's parent-folder icon: a folder with an arrow up.
const std::vector<const char*> kFolderUpIcon = {
    ".#####..........", "#ooooo#.........", "################", "#oooooooooooooo#", "#oooooo##oooooo#",
    "#ooooo####ooooo#", "#oooo######oooo#", "#ooo########ooo#", "#oooooo##oooooo#", "#oooooo##oooooo#",
    "#oooooo##oooooo#", "#oooooooooooooo#", "################",
};
/// A device (drive) icon: a box with a light.
const std::vector<const char*> kDeviceIcon = {
    "################", "#oooooooooooooo#", "#o############o#", "#o#..........#o#", "#o############o#",
    "#oooooooooooooo#", "#oooooooooo##oo#", "#oooooooooo##oo#", "#oooooooooooooo#", "################",
};
/// A new file: the page with a plus on it.
const std::vector<const char*> kNewFileIcon = {
    "########....", "#oooooo##...", "#oooooo#o#..", "#oooooo#oo#.", "#oooooo#####", "#oooo##oooo#",
    "#oooo##oooo#", "#oo######oo#", "#oo######oo#", "#oooo##oooo#", "#oooo##oooo#", "#oooooooooo#",
    "#oooooooooo#", "#oooooooooo#", "#oooooooooo#", "############",
};

/// Side of the square scroll-bar arrow buttons, the width of a text list's bar.
constexpr int kArrowSide = 11;

/// A scroll-bar arrow button: a white edge around a white triangle pointing
/// up or down (windows tint the white to their colour). Pressed, the inside
/// is filled black and the triangle sits one pixel lower.
Ref<Image32> arrowButton(bool pointsDown, bool pressed) {
    std::vector<std::string> rows(kArrowSide, std::string(kArrowSide, pressed ? '#' : '.'));
    for (int i = 0; i < kArrowSide; ++i) {
        rows[0][static_cast<std::size_t>(i)] = rows[kArrowSide - 1][static_cast<std::size_t>(i)] = 'o';
        rows[static_cast<std::size_t>(i)][0] = rows[static_cast<std::size_t>(i)][kArrowSide - 1] = 'o';
    }
    const int centre = kArrowSide / 2;
    const int shift = pressed ? 1 : 0;
    for (int step = 0; step < 4; ++step) {
        const int y = (pointsDown ? 6 - step : 3 + step) + shift;
        for (int x = centre - step; x <= centre + step; ++x)
            rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = 'o';
    }
    std::vector<const char*> pointers;
    for (const std::string& row : rows) pointers.push_back(row.c_str());
    return cursorImage(pointers);
}

/// The image as palette indices (white, black, magenta) and an alpha plane.
Ref<ImageZAR> zarOf(Image32& image) {
    const std::vector<Color> colours = {Color(255, 255, 255, 255), Color(0, 0, 0, 255), Color(255, 0, 255, 255)};
    Ref<Image8Pal> indices = makeRef<Image8Pal>(image.size());
    Ref<Image8Gray> alpha = makeRef<Image8Gray>(image.size());
    Ref<Palette> palette = makeRef<Palette>();
    palette->replaceColors(colours);
    indices->setPalette(palette);
    {
        ImageLock lockImage(image);
        ImageLock lockIndices(*indices);
        ImageLock lockAlpha(*alpha);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const Color c = image.getPixel(Point(x, y));
                std::uint8_t index = 0;
                if (c.r == 0 && c.g == 0 && c.b == 0) index = 1;
                if (c.r == 255 && c.g == 0 && c.b == 255) index = 2;
                indices->row(y)[x] = index;
                alpha->row(y)[x] = c.a;
            }
        }
    }
    return makeRef<ImageZAR>(*indices, *alpha, false);
}

std::string fileBytes(const ImageZAR& zar) {
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        zar.write(out);
    }
    return std::string(file->text().c_str(), file->text().length());
}

std::string zarBytes(Image32& image) { return fileBytes(*zarOf(image)); }

/// A font strip's file. The encoder clears every pixel under alpha 26, colour
/// and all, so a marker clear enough not to show would be lost; the first
/// row (markers only) is written here instead: clear runs, and each marker a
/// shadow pixel of alpha 0 with the marker's magenta as the shadow colour.
/// The font's cut then finds every marker by its colour, and nothing of it is
/// drawn, in the strip or in the glyphs cut from it.
std::string fontZarBytes(Image32& strip) {
    Ref<ImageZAR> zar = zarOf(strip);
    const std::vector<std::uint8_t>& runs = zar->runData();
    if (zar->rowOffsets().size() < 2) return {};
    std::vector<std::uint8_t> row;
    {
        ImageLock lock(strip);
        int clear = 0;
        const auto flushClear = [&] {
            while (clear > 0) {
                const int n = std::min(clear, ImageZAR::kMaxRunLength);
                row.push_back(static_cast<std::uint8_t>(n * 4 + static_cast<int>(ZarRunKind::Transparent)));
                clear -= n;
            }
        };
        for (int x = 0; x < strip.width(); ++x) {
            const Color c = strip.getPixel(Point(x, 0));
            if (c.r != kMarker.r || c.g != kMarker.g || c.b != kMarker.b) {
                ++clear;
                continue;
            }
            flushClear();
            row.push_back(static_cast<std::uint8_t>(1 * 4 + static_cast<int>(ZarRunKind::Shadow)));
            row.push_back(0);
        }
        flushClear();
    }
    const auto rest = static_cast<std::size_t>(zar->rowOffsets()[1]);
    row.insert(row.end(), runs.begin() + static_cast<std::ptrdiff_t>(rest), runs.end());
    // The record ends with the shadow index, the run data's length and the run data.
    const std::string written = fileBytes(*zar);
    std::string out = written.substr(0, written.size() - runs.size() - 4 - 1);
    out += static_cast<char>(kMarkerIndex);
    const auto length = static_cast<std::uint32_t>(row.size());
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((length >> shift) & 0xFF);
    out.append(row.begin(), row.end());
    return out;
}

const char* const kStyleFile =
    "// The starter interface style, written by make_starter_gui.\r\n"
    "color_panelLight = {Color(150, 150, 140)}\r\n"
    "color_panelFace = {Color(78, 78, 70)}\r\n"
    "color_panelShadow = {Color(40, 40, 36)}\r\n"
    "color_panelDkShadow = {Color(0, 0, 0)}\r\n"
    "color_windowFill = {Color(16, 16, 14)}\r\n"
    "color_windowText = {Color(200, 200, 190)}\r\n"
    "cursor_normal = {Cursor(\"gui/cursor/arrow.zar\", Point(0, 0))}\r\n"
    "cursor_caret = {Cursor(\"gui/cursor/caret.zar\", Point(2, 7))}\r\n"
    "cursor_wait = {Cursor(\"gui/cursor/wait.zar\", Point(5, 7))}\r\n"
    "font_normal = gui/font/small.zar\r\n"
    "font_console = gui/font/small.zar\r\n"
    "font_consoleOutline = gui/font/outline.zar\r\n"
    "font_consoleLarge = gui/font/large.zar\r\n"
    "font_tallThin = gui/font/tall.zar\r\n"
    "font_large = gui/font/large.zar\r\n"
    "font_medium = gui/font/bold.zar\r\n"
    "font_lite = gui/font/lite.zar\r\n";

using starter::Output;

std::vector<Output> outputs() {
    std::vector<Output> files;
    files.push_back({"gui/def_style.cfg", kStyleFile});
    for (const FontLook& look : kLooks)
        files.push_back({std::string("gui/font/") + look.file, fontZarBytes(*fontStrip(look))});
    files.push_back({"gui/font/qel_ui_black.png", pngBytes(*textureFontStrip())});
    files.push_back({"gui/cursor/arrow.zar", zarBytes(*cursorImage(kArrow))});
    files.push_back({"gui/cursor/caret.zar", zarBytes(*cursorImage(kCaret))});
    files.push_back({"gui/cursor/wait.zar", zarBytes(*cursorImage(kWait))});
    files.push_back({"gui/btn/scrollu_up.zar", zarBytes(*arrowButton(false, false))});
    files.push_back({"gui/btn/scrollu_dn.zar", zarBytes(*arrowButton(false, true))});
    files.push_back({"gui/btn/scrolld_up.zar", zarBytes(*arrowButton(true, false))});
    files.push_back({"gui/btn/scrolld_dn.zar", zarBytes(*arrowButton(true, true))});
    files.push_back({"picker.zar", zarBytes(*cursorImage(kPickerRing))});
    files.push_back({"notch.zar", zarBytes(*cursorImage(kBarNotch))});
    files.push_back({"gui/misc/file.zar", zarBytes(*cursorImage(kFileIcon))});
    files.push_back({"gui/misc/folder.zar", zarBytes(*cursorImage(kFolderIcon))});
    files.push_back({"gui/misc/folder_up.zar", zarBytes(*cursorImage(kFolderUpIcon))});
    files.push_back({"gui/misc/device.zar", zarBytes(*cursorImage(kDeviceIcon))});
    files.push_back({"gui/misc/new_file.zar", zarBytes(*cursorImage(kNewFileIcon))});
    return files;
}

}  // namespace

int main(int argc, char** argv) { return starter::writeOrCheckOutputs(argc, argv, outputs, ""); }
