// Marked-up text from outside bytes, laid out at any width and drawn. The
// first four bytes choose the width (two bytes), the line limit and the
// scroll offset; the rest are pieces appended one after another, separated
// by the byte 1. The lines must hold exactly the text appended, their
// heights must add up, and the same text quoted must load no image and leave
// the layout's colour and state as they were.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/display/DrawContext.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/font/FontManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/image/Image32.h"
#include "engine/image/ImageZAR.h"
#include "engine/stream/BOStream.h"
#include "fuzz/FuzzInput.h"

namespace {

// Both images are built once in setUpOnce and don't change afterwards; open serves them to each
// reader.
std::string stripBytes;
std::string pictureBytes;
// Counts read-mode opens of any path but the font's, found or not, so the quoted pass can show
// that it asked for no picture.
long imageOpens = 0;

// The inner block ends the stream before the file's text is taken. The copy is made with an
// explicit length because image bytes may hold zeros.
std::string zarOf(Image32& image) {
    ImageZAR zar(image, false);
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        zar.write(out);
    }
    return std::string(file->text().c_str(), file->text().length());
}

/// Glyphs 3 wide for the codes 32 .. 127, ink in their first column.
std::string strip() {
    Image32 image(Point(96 * 3, 5));
    ImageLock lock(image);
    for (std::int32_t y = 0; y < 5; ++y) {
        for (std::int32_t x = 0; x < image.width(); ++x) {
            Color c(255, 255, 255, 0);
            // Row 0 marks the last column of each glyph. Code 65 is glyph 33, so it covers columns
            // 99 to 101, with its mark at 101 and its ink at 99 in rows 1 to 4.
            if (y == 0 && x % 3 == 2) c = Color(255, 0, 255, 255);
            if (y > 0 && x % 3 == 0) c = Color(255, 255, 255, 255);
            image.setPixel(Point(x, y), c);
        }
    }
    return zarOf(image);
}

// Only mode 1 is served. The font path returns before the counter, while an unknown path is
// counted and then refused, so a tag naming a missing picture still shows up as an attempt.
File* open(const String& path, std::int32_t mode) {
    if (mode != 1) return nullptr;
    const std::string name(path.c_str(), path.length());
    if (name == "gui/font/f.zar") {
        auto* file = new RamFile();
        file->openReadOnly(stripBytes.data(), static_cast<std::int32_t>(stripBytes.size()));
        return file;
    }
    ++imageOpens;
    if (name != "pic.zar") return nullptr;
    auto* file = new RamFile();
    file->openReadOnly(pictureBytes.data(), static_cast<std::int32_t>(pictureBytes.size()));
    return file;
}

// The static initialiser runs on the first input only, and its result is kept even if null. The
// strip has to be built and the opener set before getFont, since the font's path is answered from
// stripBytes.
Font* setUpOnce() {
    static Font* const font = [] {
        fuzzinput::silenceWarnings();
        stripBytes = strip();
        Image32 picture(Point(7, 300));  // taller than a line may be
        pictureBytes = zarOf(picture);
        fileManager().create();
        imageFormatManager().create();
        imageFormatManager().setFileOpener(&open);
        return static_cast<Font*>(fontManager().getFont(String("font_normal"), 0, String("gui/font/f.zar")));
    }();
    return font;
}

// Pass complete as false when a line limit or a removal may have dropped text; the width and
// height checks still apply.
void checkLines(const MarkupLayout& layout, const std::string& appended, bool complete) {
    std::string held;
    std::int32_t height = 0;
    for (const MarkupLine& line : layout.lines()) {
        if (line.text.empty()) __builtin_trap();
        if (line.lineWidth > layout.width()) __builtin_trap();
        held.append(line.text.c_str(), line.text.length());
        // Spacing goes by the state a line starts in, so a tag later in the line does not alter
        // this sum.
        height += line.height + MarkupLayout::spacingOf(line.startState);
    }
    if (height != layout.height()) __builtin_trap();
    if (complete && held != appended) __builtin_trap();
}

void drawAt(MarkupLayout& layout, std::int32_t scroll) {
    Image32 target(Point(64, 48));
    DrawContext context(&target, Rect(0, 0, 64, 48));
    // The negative x starts the text left of the 64 by 48 target, so drawing has to clip.
    layout.draw(context, Point(-5, 3), scroll, 48);
    layout.drawLines(context, Point(0, 0), -1, 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4 || size > 0x10000) return 0;
    Font* font = setUpOnce();
    if (font == nullptr) __builtin_trap();
    // Low byte first, giving 0 to 699: bytes 0x2C 0x01 make 300, and 0xFF 0xFF make 65535, which
    // wraps to 435.
    const std::int32_t width = (data[0] | data[1] << 8) % 700;
    // 0 means no limit in the checks below; 1 to 7 cap the number of lines.
    const std::int32_t maxLines = data[2] % 8;
    // Runs from -20 to 745, so scrolling above the top is tried too.
    const std::int32_t scroll = data[3] * 3 - 20;

    // Starts with one piece, so a bare four-byte header still appends an empty string, as do two
    // separators in a row.
    std::vector<std::string> pieces(1);
    for (std::size_t i = 4; i < size; ++i) {
        if (data[i] == 1) {
            pieces.emplace_back();
        } else {
            pieces.back().push_back(static_cast<char>(data[i]));
        }
    }

    MarkupLayout layout;
    layout.setFont(font);
    layout.setWidth(width);
    layout.setMaxLines(maxLines);
    std::string appended;
    for (const std::string& piece : pieces) {
        const std::int32_t before = static_cast<std::int32_t>(layout.lines().size());
        const std::int32_t gained = layout.append(piece.data(), static_cast<std::int32_t>(piece.size()));
        // The gain must match the growth in lines only without a limit; with one, lines may be
        // dropped during the append.
        if (gained < 0 || (maxLines == 0 && before + gained != static_cast<std::int32_t>(layout.lines().size())))
            __builtin_trap();
        // At widths of 4 or less the layout must hold no text, so nothing is expected. The append
        // gets the full size, but five bytes "ab", NUL, "cd" add only "ab" here.
        if (width > 4) appended.append(piece.c_str());  // the text ends at a NUL
        if (maxLines != 0 && static_cast<std::int32_t>(layout.lines().size()) > maxLines) __builtin_trap();
    }
    checkLines(layout, appended, maxLines == 0);
    drawAt(layout, scroll);
    drawAt(layout, 0);

    // The same text quoted shows as it stands: no tag takes effect.
    MarkupLayout quoted;
    quoted.setFont(font);
    quoted.setWidth(width);
    // Taken after the first layout has been filled and drawn, so its picture opens are not blamed
    // on the quoted text.
    const long opensBefore = imageOpens;
    std::string quotedText;
    for (const std::string& piece : pieces) {
        const String text = quoteMarkup(String(piece.c_str()));
        quotedText.append(text.c_str(), text.length());
        quoted.append(text);
        if (quoted.colour() != Color::white) __builtin_trap();
        // The two break bits are masked out of both sides, so they alone may differ from the
        // default state.
        if ((quoted.state() & ~(MarkupLayout::kHardBreak | MarkupLayout::kParagraphEnd)) !=
            (MarkupLayout::kDefaultState & ~(MarkupLayout::kHardBreak | MarkupLayout::kParagraphEnd)))
            __builtin_trap();
    }
    // No line limit was set on this layout, so its text is compared in full.
    checkLines(quoted, width > 4 ? quotedText : std::string(), true);
    drawAt(quoted, scroll);
    if (imageOpens != opensBefore) __builtin_trap();

    // Both removals also run on a layout with one line or none. The text no longer matches, but
    // the stored height must still equal the sum over the lines left.
    layout.removeLastLine();
    layout.removeFirstLine();
    checkLines(layout, std::string(), false);
    layout.clear();
    if (layout.height() != 0 || !layout.lines().empty()) __builtin_trap();
    return 0;
}
