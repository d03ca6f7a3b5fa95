#pragma once
// Marked-up text laid out in wrapped lines and drawn into a draw context.
// Text is appended in pieces; a piece that does not end with a line feed is
// continued by the next. Tags between angle brackets change the colour, the
// alignment, the tab width or the highlight, insert an image or switch
// markup off ("<p+>" .. "<p->"); "<<" shows "<", "~~" shows "~" and a single
// "~" highlights the character after it. Lines are measured once, at the
// width in force when they are appended.
//
// Text that comes from players or files must go through quoteMarkup before
// it is placed in markup: wrapping it in "<p+>" .. "<p->" is not enough, as
// a "<p->" inside it would end the plain run.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "engine/image/Color.h"
#include "engine/image/Rect.h"
#include "engine/object/Ref.h"
#include "engine/string/String.h"

class DrawContext;
class Font;
class Image;

/// The text with every "<" and "~" doubled: shown exactly as it is, whatever
/// it holds, when placed outside a plain ("<p+>") run.
String quoteMarkup(const String& text);

/// One laid-out line.
struct MarkupLine {
    String text;                    ///< the raw characters, tags included
    std::uint8_t height = 0;        ///< tallest glyph or image, at least the font height
    std::uint16_t alignOffset = 0;  ///< pixels from the left edge to the first glyph
    std::uint16_t lineWidth = 0;    ///< measured width of the glyphs, at most the layout width
    std::uint16_t glyphCount = 0;   ///< glyphs on the line (an image is one, a tab none)
    Color startColour;              ///< colour in force when the line begins
    std::uint32_t startState = 0;   ///< state word in force when the line begins
};

class MarkupLayout {
public:
    // The state word.
    static constexpr std::uint32_t kHardBreak = 1u << 0;
    static constexpr std::uint32_t kSpacingShift = 1;
    static constexpr std::uint32_t kSpacingMask = 0x7Fu << kSpacingShift;
    static constexpr std::uint32_t kTabShift = 8;
    static constexpr std::uint32_t kTabMask = 0xFu << kTabShift;
    static constexpr std::uint32_t kJustifyShift = 12;
    static constexpr std::uint32_t kJustifyMask = 3u << kJustifyShift;
    static constexpr std::uint32_t kParagraphEnd = 1u << 14;
    static constexpr std::uint32_t kHighlight = 1u << 15;
    static constexpr std::uint32_t kPlain = 1u << 16;
    /// Hard break, spacing 1, tab width 5, left, paragraph end.
    static constexpr std::uint32_t kDefaultState = 0x4503;
    enum Justify : std::uint32_t { kLeft = 0, kRight = 1, kCentred = 2, kJustified = 3 };

    MarkupLayout();
    MarkupLayout(const MarkupLayout&) = delete;
    MarkupLayout& operator=(const MarkupLayout&) = delete;
    ~MarkupLayout();

    /// Existing lines are not measured again.
    void setFont(Font* font) { font_ = font; }
    Font* font() const { return font_; }
    /// Affects only text appended afterwards; nothing is laid out below 5.
    void setWidth(std::int32_t width) { width_ = width; }
    std::int32_t width() const { return width_; }
    /// 0: unlimited; otherwise appending drops lines from the front beyond it.
    void setMaxLines(std::int32_t maxLines) { maxLines_ = maxLines; }

    void clear();
    /// Lays out the text; answers the number of lines the list gained
    /// (a continued last line is not counted).
    std::int32_t append(const char* text, std::int32_t length);
    std::int32_t append(const String& text) { return append(text.c_str(), static_cast<std::int32_t>(text.length())); }
    /// At the start of a line the colour and the default colour; elsewhere a
    /// colour tag appended at that point of the text.
    void setColour(Color colour);

    /// Draws the lines visible in a view of the height scrolled down by
    /// scrollOffset pixels, the view's top-left corner at origin. With
    /// wholeLines a line the view's foot would cut is left out (the top line
    /// is drawn whatever its height).
    void draw(DrawContext& context, Point origin, std::int32_t scrollOffset, std::int32_t viewHeight,
              bool wholeLines = false);
    /// Draws lines first .. end - 1 one below the other from origin.
    void drawLines(DrawContext& context, Point origin, std::int32_t first, std::int32_t end);
    void removeFirstLine();
    void removeLastLine();

    const std::deque<MarkupLine>& lines() const { return lines_; }
    std::int32_t height() const { return height_; }
    std::int32_t minAlignOffset() const { return minAlignOffset_; }
    std::int32_t maxRight() const { return maxRight_; }
    Color colour() const { return colour_; }
    Color defaultColour() const { return defaultColour_; }
    std::uint32_t state() const { return state_; }

    /// A "<" more than this many bytes before its ">" starts no tag.
    static constexpr std::int32_t kMaxTagLength = 512;

    /// Extra pixels below a line of that state.
    static std::int32_t spacingOf(std::uint32_t state) {
        return static_cast<std::int32_t>((state & kSpacingMask) >> kSpacingShift);
    }
    /// The rows a line takes in the layout's height: its own and its spacing.
    static std::int32_t pitchOf(const MarkupLine& line) { return line.height + spacingOf(line.startState); }

private:
    struct Walk;
    struct Resume;

    /// Measures (no context) or draws one line from the characters; answers
    /// how many characters belong to it when measuring. Measuring may start
    /// where an earlier pass over the same line stopped (from), and notes
    /// where the next one may start (save).
    std::int32_t layoutLine(MarkupLine& line, const char* text, std::int32_t count, DrawContext* context,
                            const Resume* from = nullptr, Resume* save = nullptr);
    /// Continues the open last line where its layout stopped; false when it cannot.
    bool resumeLastLine(const char* text, std::int32_t length, std::string& rest);
    /// Draws a laid-out line from its starting colour and state at the point;
    /// answers how far down the next line starts.
    std::int32_t drawLine(MarkupLine& line, Point at, DrawContext& context);
    /// The length of a recognised tag at text (0 when not recognised); its
    /// effect is applied.
    std::int32_t parseTag(const char* text, std::int32_t count);
    /// Measures or draws one glyph; false when, measuring, it does not fit.
    bool glyph(Walk& walk, MarkupLine& line, char c, bool highlighted, DrawContext* context);
    Ref<Image> pendingImage() const;
    std::int32_t fontHeight() const;
    std::int32_t advanceOf(char c) const;

    std::deque<MarkupLine> lines_;
    Color colour_;
    std::uint32_t state_ = kDefaultState;
    std::int32_t minAlignOffset_ = 10000;
    std::int32_t maxRight_ = -1;
    std::int32_t maxLines_ = 0;
    std::int32_t width_ = 20;
    std::int32_t height_ = 0;
    bool measuring_ = false;
    Color defaultColour_;
    std::int32_t originX_ = 0;
    std::int32_t originY_ = 0;
    bool imagePending_ = false;
    String imageName_;
    Font* font_ = nullptr;
    /// Where the open last line's layout stopped: appending continues from
    /// there instead of laying the whole line out again.
    std::unique_ptr<Resume> resume_;
};
