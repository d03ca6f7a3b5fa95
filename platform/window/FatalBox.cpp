/*
 * Turns a title and a report into a finished picture in memory, touching no window. The report is
 * first wrapped into lines, the picture is sized from them, and only then is its pixel buffer
 * allocated and painted: background, title bar, title, lines, closing hint. All painting ends in
 * one clipped rectangle fill, which relies on the buffer already matching the picture's width and
 * height.
 */
#include "platform/window/FatalBox.h"

#include <algorithm>

#include "platform/window/Glyphs.h"

namespace platform {

namespace {

constexpr int kScale = 2;
// Glyphs are 5 by 7 dots, so at scale 2 they cover 10 by 14 pixels of a 12 by 18 cell; the
// remainder is the gap between letters and lines.
constexpr int kCellWidth = 6 * kScale;
constexpr int kCellHeight = 9 * kScale;
constexpr int kMargin = 16;
constexpr std::size_t kColumns = 64;
/// A longer report keeps its start; the log holds it whole.
constexpr std::size_t kMostLines = 30;
constexpr std::uint32_t kBackground = 0x202020;
constexpr std::uint32_t kInk = 0xFFFFFF;
constexpr std::uint32_t kTitleBar = 0x900000;
constexpr const char* kCloseLine = "Press a key or click to close.";

// Lower case is folded to upper case and a tab counts as a space. A character without a glyph
// becomes '?', and null comes back only if the table lacks '?' too, so callers must check.
const Glyph* glyphOf(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '\t') c = ' ';
    for (const Glyph& glyph : kGlyphs) {
        if (glyph.code == c) return &glyph;
    }
    for (const Glyph& glyph : kGlyphs) {
        if (glyph.code == '?') return &glyph;
    }
    return nullptr;
}

void fill(FatalBoxPicture& picture, int left, int top, int width, int height, std::uint32_t colour) {
    for (int y = std::max(top, 0); y < std::min(top + height, picture.height); ++y) {
        for (int x = std::max(left, 0); x < std::min(left + width, picture.width); ++x)
            picture.pixels[static_cast<std::size_t>(y * picture.width + x)] = colour;
    }
}

void drawLine(FatalBoxPicture& picture, const std::string& line, int left, int top) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        const Glyph* glyph = glyphOf(line[i]);
        if (glyph == nullptr) continue;
        // The position follows the byte index, so a skipped glyph still leaves its cell blank and
        // later letters stay in their columns.
        const int x0 = left + static_cast<int>(i) * kCellWidth;
        for (int row = 0; row < 7; ++row) {
            for (int column = 0; column < 5; ++column) {
                if (glyph->rows[row][column] == '#')
                    fill(picture, x0 + column * kScale, top + row * kScale, kScale, kScale, kInk);
            }
        }
    }
}

}  // namespace

std::vector<std::string> fatalBoxLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The bound includes text.size(), so an empty remainder still passes through as one empty
    // paragraph; blank lines inside a report survive this way.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string paragraph = text.substr(start, end - start);
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
        do {
            if (paragraph.size() <= kColumns) {
                lines.push_back(paragraph);
                break;
            }
            // Searching from index 64 lets a space just after a full 64-character line serve as
            // the break. A space at index 0 is refused, as it would yield an empty line; a
            // 70-letter word becomes 64 and 6.
            std::size_t cut = paragraph.rfind(' ', kColumns);
            const bool atSpace = cut != std::string::npos && cut > 0;
            if (!atSpace) cut = kColumns;
            lines.push_back(paragraph.substr(0, cut));
            paragraph.erase(0, atSpace ? cut + 1 : cut);
        } while (!paragraph.empty());
        start = end + 1;
    }
    // A report ends with its line break: no empty line for it.
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    if (lines.size() > kMostLines) {
        lines.resize(kMostLines);
        lines.back() = "...";
    }
    return lines;
}

FatalBoxPicture drawFatalBox(const std::string& title, const std::string& text) {
    const std::vector<std::string> lines = fatalBoxLines(text);
    std::size_t widest = std::max(title.size(), std::string(kCloseLine).size());
    for (const std::string& line : lines) widest = std::max(widest, line.size());
    widest = std::min(widest, kColumns);
    FatalBoxPicture picture;
    picture.width = 2 * kMargin + static_cast<int>(widest) * kCellWidth;
    const int barHeight = kCellHeight + kMargin;
    // The two extra lines are the blank one and the closing hint. With 30 lines of 64 columns the
    // picture reaches 800 by 642 pixels.
    picture.height = barHeight + kMargin + static_cast<int>(lines.size() + 2) * kCellHeight + kMargin;
    picture.pixels.assign(static_cast<std::size_t>(picture.width * picture.height), kBackground);
    fill(picture, 0, 0, picture.width, barHeight, kTitleBar);
    drawLine(picture, title.substr(0, kColumns), kMargin, kMargin / 2 + kScale);
    int top = barHeight + kMargin;
    for (const std::string& line : lines) {
        drawLine(picture, line, kMargin, top);
        top += kCellHeight;
    }
    drawLine(picture, kCloseLine, kMargin, top + kCellHeight);
    return picture;
}

}  // namespace platform
