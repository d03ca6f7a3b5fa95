/*
 * Breaks marked-up text into lines of a limited width, measures them and draws them. append hands
 * the text to layoutLine, which walks it character by character while parseTag changes colour and
 * state and glyph tests whether each character fits. Drawing repeats the same walk with a
 * DrawContext, so both passes must treat tags, tabs and spaces alike. Colour, state and pending
 * image are members that each walk changes, so draw and drawLines put colour and state back. A
 * Resume record lets appended text go on near the end of the last line instead of measuring it
 * again.
 */
#include "engine/gui/MarkupLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "engine/display/DrawContext.h"
#include "engine/font/Font.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/GuiColour.h"
#include "engine/image/Image.h"

namespace {

constexpr Color kHighlightColour(0, 255, 255, 255);  // yellow (blue, green, red, alpha)

/// Red, green and blue as given, opaque.
constexpr Color rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) { return Color(blue, green, red, 255); }

ColorVector toVector(Color c) {
    return ColorVector(static_cast<float>(c.r) / 255.0f, static_cast<float>(c.g) / 255.0f,
                       static_cast<float>(c.b) / 255.0f);
}

// Alpha is lost on the way through a ColorVector, so a colour made lighter or darker by a tag
// comes out opaque.
Color toColour(const ColorVector& v) {
    return rgb(guicolour::unitToByte(v.r), guicolour::unitToByte(v.g), guicolour::unitToByte(v.b));
}

/// A decimal integer as the C library's %d reads one, saturated to 32 bits
/// instead of overflowing; 0 when there are no digits. Answers the position after it.
std::size_t readInteger(std::string_view text, std::size_t at, std::int64_t& value) {
    value = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        // Capped at 2^32 after each digit, so that a long row of digits cannot overflow the 64
        // bits; the clamp at the end then brings the value to the 32-bit limits.
        value = std::min<std::int64_t>(value * 10 + (text[at] - '0'), std::int64_t{1} << 32);
        ++at;
    }
    if (negative) value = -value;
    value = std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max());
    return at;
}

// Limits to 0..65535 before narrowing, so a negative value becomes 0 instead of wrapping to a
// large one.
std::uint16_t toU16(std::int32_t v) { return static_cast<std::uint16_t>(std::clamp(v, 0, 0xFFFF)); }

}  // namespace

String quoteMarkup(const String& text) {
    String quoted;
    for (const char c : text) {
        // Doubling makes layoutLine show the character itself instead of reading a tag or a
        // highlight: "a<b" becomes "a<<b" and shows as "a<b". This holds outside plain text
        // (kPlain), where both characters would show.
        if (c == '<' || c == '~') quoted += c;
        quoted += c;
    }
    return quoted;
}

/// The pen and glyph count of one line, and the last place it may be broken
/// with the layout state as it was there.
struct MarkupLayout::Walk {
    std::int32_t pen = 0;
    std::int32_t glyphs = 0;
    float extra = 0.0f;  ///< justified drawing: extra pixels per gap
    // The fields from here on are a snapshot taken by recordBreak. When a later glyph does not
    // fit, layoutLine returns to it, so state changed after the break does not leak into the
    // finished line.
    bool hasBreak = false;
    std::int32_t breakAt = 0;
    std::int32_t breakPen = 0;
    std::int32_t breakGlyphs = 0;
    std::uint32_t breakState = 0;
    Color breakColour;
    bool breakImagePending = false;
    String breakImageName;
};

/// Everything a measuring pass over a line holds at one character of it.
struct MarkupLayout::Resume {
    // Set by note and cleared when a pass begins or its line ends; a closed line cannot be
    // continued from here.
    bool valid = false;
    std::int32_t at = 0;  ///< the character the pass goes on from
    Walk walk;
    std::uint32_t state = 0;
    Color colour;
    bool imagePending = false;
    String imageName;
    bool dropLeading = false;
    bool previousSpace = false;
    // Height and start state are kept as they were at this character, because characters after it
    // may still change both and will be read again.
    std::uint8_t lineHeight = 0;
    std::uint32_t lineStartState = 0;
    // Width and font the pass measured with; resumeLastLine goes on only while both are unchanged.
    std::int32_t width = 0;
    Font* font = nullptr;
};

namespace {

/// Whether the token at i could read differently once more text follows
/// (a "<" or "~" at the end, a tag without its ">" yet): a later pass must
/// read it again.
bool mayGrow(const char* text, std::int32_t i, std::int32_t count, bool plain) {
    // Counts the token's own first character, so 1 means that nothing follows it yet.
    const std::int32_t left = count - i;
    // In plain text only "<p->" has a meaning, so only a beginning of it can grow: "<p" at the end
    // is read again later, "<x" is not. The test for fewer than 4 keeps the comparison inside the
    // text.
    if (text[i] == '<' && plain)
        return left < 4 && std::memcmp(text + i + 1, "p->", static_cast<std::size_t>(left - 1)) == 0;
    if (text[i] == '~') return !plain && left == 1;
    if (text[i] != '<') return false;
    if (left == 1) return true;
    if (text[i + 1] == '<') return false;
    if (left >= MarkupLayout::kMaxTagLength) return false;  // its ">" is in reach or it is no tag
    return std::memchr(text + i + 1, '>', static_cast<std::size_t>(left - 1)) == nullptr;
}

}  // namespace

MarkupLayout::MarkupLayout() : colour_(Color::white), defaultColour_(Color::white) {}

MarkupLayout::~MarkupLayout() = default;

void MarkupLayout::clear() {
    resume_.reset();
    lines_.clear();
    height_ = 0;
    colour_ = defaultColour_;
    state_ = kDefaultState;
    // Starting values for the running minimum and maximum that layoutLine updates for each
    // measured line. Removing lines does not narrow them again.
    minAlignOffset_ = 10000;
    maxRight_ = -1;
}

std::int32_t MarkupLayout::fontHeight() const { return font_ != nullptr ? font_->getHeight() : 0; }

std::int32_t MarkupLayout::advanceOf(char c) const { return font_ != nullptr ? font_->charSize(c).x : 0; }

// Looked up by name at each use; callers take a null image as one of no width.
Ref<Image> MarkupLayout::pendingImage() const { return imageFormatManager().getImage(imageName_, true); }

void MarkupLayout::setColour(Color colour) {
    // After a hard break no line is open, so the colour can change at once and becomes the default
    // too. Within an open line it goes in as a tag, because the line is measured and drawn again
    // from its text and must find the change at the same place.
    if ((state_ & kHardBreak) != 0) {
        colour_ = colour;
        defaultColour_ = colour;
        return;
    }
    String tag;
    tag.format("<col:%d>", static_cast<std::int32_t>(colour.word()));
    append(tag);
}

std::int32_t MarkupLayout::append(const char* text, std::int32_t length) {
    if (text == nullptr || length <= 0 || width_ <= 4) return 0;
    // The engine's strings end at a NUL; so does the text.
    const std::size_t piece = strnlen(text, static_cast<std::size_t>(length));
    if (piece == 0) return 0;
    measuring_ = true;
    std::string all;
    // Without a hard break the last line is still open, and the new text may fill it up or move
    // its wrap.
    const bool continuing = (state_ & kHardBreak) == 0 && !lines_.empty();
    bool reuseLast = continuing;
    // On success the last line already holds the new text, and the rest is only what wrapped off
    // it, so the loop below must start a new line.
    if (continuing && resumeLastLine(text, static_cast<std::int32_t>(piece), all)) {
        reuseLast = false;
    } else if (continuing) {
        // No usable record: the last line is laid out again from its start, old and new text
        // together. Its colour and state go back to the line's start and its height comes off the
        // total, or it would count twice.
        const MarkupLine& last = lines_.back();
        all.assign(last.text.c_str(), last.text.length());
        colour_ = last.startColour;
        state_ = last.startState;
        height_ -= last.height + spacingOf(last.startState);
        all.append(text, piece);
    } else {
        all.append(text, piece);
    }
    if (!resume_) resume_ = std::make_unique<Resume>();

    // Counts new lines only: neither a last line that merely grew nor lines dropped by the limit
    // below change it.
    std::int32_t added = 0;
    const auto total = static_cast<std::int32_t>(all.size());
    std::int32_t at = 0;
    while (at < total) {
        if (!reuseLast) {
            lines_.emplace_back();
            ++added;
        }
        reuseLast = false;
        MarkupLine& line = lines_.back();
        // At least one character is used in each round, so the loop ends. State and colour carry
        // over from one line to the next through the members.
        const std::int32_t used =
            std::clamp(layoutLine(line, all.data() + at, total - at, nullptr, nullptr, resume_.get()), 1, total - at);
        // The line keeps its source text, tags included, because drawing walks it again.
        line.text = String(all.data() + at, static_cast<std::uint32_t>(used));
        height_ += line.height + spacingOf(line.startState);
        at += used;
    }
    // Drops the oldest lines. With a limit of at least 1 the last line stays, and so does the
    // Resume record that belongs to it.
    if (maxLines_ > 0) {
        while (static_cast<std::int32_t>(lines_.size()) > maxLines_) removeFirstLine();
    }
    measuring_ = false;
    return added;
}

bool MarkupLayout::resumeLastLine(const char* text, std::int32_t length, std::string& rest) {
    if (!resume_ || !resume_->valid || resume_->width != width_ || resume_->font != font_) return false;
    MarkupLine& last = lines_.back();
    if (resume_->at > static_cast<std::int32_t>(last.text.length())) return false;
    // Taken out before layoutLine changes the line's height and start state, and added back with
    // the new values afterwards.
    height_ -= last.height + spacingOf(last.startState);
    // Grown in place, at twice the room when full: appending stays linear.
    String& held = last.text;
    const std::uint32_t needed = held.length() + static_cast<std::uint32_t>(length);
    if (held.capacity() < needed) held.reserve(std::max(needed, 2 * held.capacity()));
    held.append(String(text, static_cast<std::uint32_t>(length)));

    // A copy, because the same record is passed as the place to save to and layoutLine overwrites
    // it.
    const Resume from = *resume_;
    const auto total = static_cast<std::int32_t>(held.length());
    const std::int32_t used =
        std::clamp(layoutLine(last, held.c_str(), total, nullptr, &from, resume_.get()), 1, total);
    height_ += last.height + spacingOf(last.startState);
    if (used < total) {
        // The line wrapped: what follows the break starts the next line.
        rest.assign(held.c_str() + used, static_cast<std::size_t>(total - used));
        held = held.substr(0, static_cast<std::uint32_t>(used));
    }
    return true;
}

void MarkupLayout::removeFirstLine() {
    if (lines_.empty()) return;
    // The record describes the last line, so it goes when that line is the one removed.
    if (lines_.size() == 1) resume_.reset();
    height_ -= lines_.front().height + spacingOf(lines_.front().startState);
    lines_.pop_front();
}

void MarkupLayout::removeLastLine() {
    if (lines_.empty()) return;
    resume_.reset();
    height_ -= lines_.back().height + spacingOf(lines_.back().startState);
    lines_.pop_back();
}

// Walks one line from text and answers how many characters belong to it. Without a context it
// measures and stops where a glyph no longer fits; with one it draws the whole text at the places
// measured before. The caller sets colour_ and state_ first, unless from supplies them. save
// receives the earliest point from which a later pass can go on.
std::int32_t MarkupLayout::layoutLine(MarkupLine& line, const char* text, std::int32_t count, DrawContext* context,
                                      const Resume* from, Resume* save) {
    const bool measuring = context == nullptr;
    if (!measuring) save = nullptr;
    if (save != nullptr) save->valid = false;
    // A line that follows a wrap drops the spaces at its start; one after a hard break keeps them
    // as indentation.
    bool dropLeading = (state_ & kHardBreak) == 0;
    bool previousSpace = false;
    std::int32_t i = 0;
    Walk walk;
    if (measuring && from != nullptr) {
        walk = from->walk;
        state_ = from->state;
        colour_ = from->colour;
        imagePending_ = from->imagePending;
        imageName_ = from->imageName;
        dropLeading = from->dropLeading;
        previousSpace = from->previousSpace;
        line.height = from->lineHeight;
        line.startState = from->lineStartState;
        i = from->at;
    } else {
        if (measuring) {
            line.height = static_cast<std::uint8_t>(std::clamp(fontHeight(), 0, 255));
            line.alignOffset = 0;
            line.lineWidth = 0;
            line.glyphCount = 0;
            line.startColour = colour_;
            // Taken before kHardBreak is cleared below, so that drawing decides about leading
            // spaces as measuring did.
            line.startState = state_;
        }
        // The line counts as the end of its paragraph until it wraps, which clears the flag again.
        state_ = (state_ & ~kHardBreak) | kParagraphEnd;
        imagePending_ = false;
    }
    const auto note = [&](std::int32_t at) {
        save->valid = true;
        save->at = at;
        save->walk = walk;
        save->state = state_;
        save->colour = colour_;
        save->imagePending = imagePending_;
        save->imageName = imageName_;
        save->dropLeading = dropLeading;
        save->previousSpace = previousSpace;
        save->lineHeight = line.height;
        save->lineStartState = line.startState;
        save->width = width_;
        save->font = font_;
    };

    // Drawing starts at the measured offset, so a tab before the first glyph
    // moves the glyphs on screen as it did while measuring.
    if (!measuring) walk.pen = line.alignOffset;
    const auto recordBreak = [&](std::int32_t at, std::uint32_t state, Color colour, bool imagePending,
                                 const String& imageName) {
        // A break needs something before it and matters only while measuring; drawing takes lines
        // as they are.
        if (!measuring || at <= 0) return;  // nothing before it to keep on this line
        walk.hasBreak = true;
        walk.breakAt = at;
        walk.breakPen = walk.pen;
        walk.breakGlyphs = walk.glyphs;
        walk.breakState = state;
        walk.breakColour = colour;
        walk.breakImagePending = imagePending;
        walk.breakImageName = imageName;
    };

    std::int32_t end = count;
    bool ended = false;  // by a line feed or by wrapping
    while (i < count) {
        const char c = text[i];
        const bool plain = (state_ & kPlain) != 0;
        // Notes the state before the first token that more text could change, and keeps that one.
        // After "ab<co" the record stands at the "<", so appending "l:5>" makes a tag of what was
        // shown as letters.
        if (save != nullptr && !save->valid && mayGrow(text, i, count, plain)) note(i);
        if (c == '\n') {
            ended = true;
            // Outside plain text a line feed sets kHardBreak, so the next append starts a line of
            // its own and leading spaces are kept. The line feed itself stays in the line it ends.
            if (!plain) state_ |= kHardBreak;
            end = i + 1;
            break;
        }
        if (c == '\r') {
            ++i;
            continue;
        }
        if (c == '\t') {
            ++i;
            if (plain) continue;
            dropLeading = false;
            previousSpace = false;
            const std::int32_t step = advanceOf(' ') * static_cast<std::int32_t>((state_ & kTabMask) >> kTabShift);
            if (step <= 0) continue;  // a tab width of 0 does not move
            if (((state_ & kJustifyMask) >> kJustifyShift) == kLeft) {
                // Moves to the next multiple of the step: with a step of 40, a pen at 45 goes to
                // 80, and one at 40 also to 80.
                walk.pen = (walk.pen / step + 1) * step;
            } else {
                // Right and centred lines are drawn from an offset, so tab stops would differ
                // between measuring and drawing; a fixed step moves the pen alike in both.
                walk.pen += step;
            }
            continue;
        }

        char glyphChar = c;
        bool highlighted = false;
        std::int32_t next = i + 1;
        if (c == '<' && plain) {
            if (count - i >= 4 && std::memcmp(text + i + 1, "p->", 3) == 0) {
                state_ &= ~kPlain;
                i += 4;
                continue;
            }
        } else if (c == '<') {
            if (i + 1 < count && text[i + 1] == '<') {
                next = i + 2;
            } else {
                // Kept because parseTag changes both at once, while a break before an image tag
                // needs the values from before it.
                const std::uint32_t stateBefore = state_;
                const Color colourBefore = colour_;
                const std::int32_t length = parseTag(text + i, count - i);
                if (length > 0) {
                    // An image tag breaks before itself, so its image never
                    // starts a line without the tag that names it.
                    if (imagePending_) {
                        recordBreak(i, stateBefore, colourBefore, false, String());
                    } else {
                        recordBreak(i + length, state_, colour_, false, String());
                    }
                    // For an image tag this lands on its ">", which then goes through glyph as the
                    // image. A length of 0 means no known tag, and the "<" is shown as a
                    // character.
                    i += length;
                    previousSpace = false;
                    continue;
                }
            }
        } else if (c == '~' && !plain && i + 1 < count) {
            // "~x" highlights the x alone and "~~" shows one tilde; a tilde at the very end of the
            // text shows as itself.
            glyphChar = text[i + 1];
            highlighted = glyphChar != '~';
            next = i + 2;
        } else if (c == ' ') {
            if (dropLeading) {
                ++i;
                continue;
            }
            // Only the first space of a row is a break, so the spaces do not count in the line's
            // width. With 10-pixel glyphs and a width of 50, "aaa bb" fails at the first b, goes
            // back to a width of 30, and the next line drops the space and starts with "bb".
            if (!previousSpace) recordBreak(i, state_, colour_, imagePending_, imageName_);
        }
        previousSpace = c == ' ';
        dropLeading = false;

        if (glyph(walk, line, glyphChar, highlighted, context)) {
            i = next;
            continue;
        }
        // Measuring, and the glyph does not fit: the line ends by wrapping. A
        // break with no glyph before it would leave an empty line (a tag
        // before a word wider than the line); the word is cut instead.
        if (walk.hasBreak && walk.breakGlyphs > 0) {
            end = walk.breakAt;
            walk.pen = walk.breakPen;
            walk.glyphs = walk.breakGlyphs;
            // What the characters after the break did belongs to the next line.
            state_ = walk.breakState;
            colour_ = walk.breakColour;
            imagePending_ = walk.breakImagePending;
            imageName_ = walk.breakImageName;
        } else if (walk.glyphs == 0) {
            // A line holds at least its first glyph, however wide.
            const Ref<Image> image = imagePending_ ? pendingImage() : Ref<Image>();
            // The glyph is taken although it does not fit, or the same text would be tried on new
            // lines without end. The line width is limited to the layout's width further down.
            walk.pen += imagePending_ ? (image ? image->width() + 1 : 0) : advanceOf(glyphChar);
            line.height = static_cast<std::uint8_t>(
                std::clamp(std::max<std::int32_t>(line.height, image ? image->height() : fontHeight()), 0, 255));
            imagePending_ = false;
            ++walk.glyphs;
            end = next;
        } else {
            end = i;
        }
        // A wrapped line is not the end of its paragraph, so justified drawing may stretch it.
        state_ &= ~kParagraphEnd;
        ended = true;
        break;
    }
    if (save != nullptr) {
        if (ended) {
            // A line ended by a line feed or a wrap takes no more text. If it is still open and
            // nothing could grow, the pass can go on from its very end.
            save->valid = false;
        } else if (!save->valid) {
            note(count);
        }
    }

    if (measuring) {
        line.glyphCount = toU16(walk.glyphs);
        const std::int32_t lineWidth = std::clamp(walk.pen, 0, std::max(0, width_));
        line.lineWidth = toU16(lineWidth);
        // Stored in the start state because drawing must know at the first glyph whether the line
        // is to be stretched.
        line.startState = (line.startState & ~kParagraphEnd) | (state_ & kParagraphEnd);
        const std::uint32_t justify = (line.startState & kJustifyMask) >> kJustifyShift;
        std::int32_t offset = 0;
        // With a width of 200 and a line of 50 the offset is 150 for right and 75 for centred;
        // other lines stay at 0.
        if (justify == kRight) offset = width_ - lineWidth;
        if (justify == kCentred) offset = (width_ - lineWidth) / 2;
        line.alignOffset = toU16(offset);
        minAlignOffset_ = std::min<std::int32_t>(minAlignOffset_, line.alignOffset);
        maxRight_ = std::max<std::int32_t>(maxRight_, justify == kJustified ? width_ : line.alignOffset + lineWidth);
    }
    return end;
}

bool MarkupLayout::glyph(Walk& walk, MarkupLine& line, char c, bool highlighted, DrawContext* context) {
    const Ref<Image> image = imagePending_ ? pendingImage() : Ref<Image>();
    // An image takes one pixel more than its width, a missing one no room at all. Measuring and
    // drawing share this value, so the pen agrees in both.
    const std::int32_t advance = imagePending_ ? (image ? image->width() + 1 : 0) : advanceOf(c);
    const bool justified = ((state_ & kJustifyMask) >> kJustifyShift) == kJustified;
    if (context == nullptr) {
        // The justification in force at the first glyph applies to the whole line, so a tag before
        // any glyph still takes effect on it.
        if (walk.glyphs == 0) line.startState = (line.startState & ~kJustifyMask) | (state_ & kJustifyMask);
        // A glyph that would exactly reach the width is refused too, so at least one pixel stays
        // free.
        if (walk.pen + advance >= width_) return false;
        walk.pen += advance;
        const std::int32_t height = image ? image->height() : fontHeight();
        line.height =
            static_cast<std::uint8_t>(std::clamp<std::int32_t>(std::max<std::int32_t>(line.height, height), 0, 255));
        imagePending_ = false;
        ++walk.glyphs;
        return true;
    }

    const std::int32_t n = walk.glyphs;
    if (n == 0 && justified) {
        walk.extra = 0.0f;
        // The last line of a paragraph keeps its natural spacing, and two glyphs are needed for a
        // gap; with one the division would be by zero.
        if (line.glyphCount >= 2 && (line.startState & kParagraphEnd) == 0) {
            walk.extra = static_cast<float>(width_ - line.lineWidth) / static_cast<float>(line.glyphCount - 1);
        }
    } else if (n > 0 && justified) {
        // Adds the difference of two truncated totals, so fractions are not lost from gap to gap:
        // with 1.5 extra pixels the gaps grow by 1, 2, 1, 2.
        walk.pen += static_cast<std::int32_t>(static_cast<float>(n) * walk.extra) -
                    static_cast<std::int32_t>(static_cast<float>(n - 1) * walk.extra);
    }
    if (imagePending_) {
        if (image) {
            // Images and text both stand on the line's lower edge, so a tall image raises the line
            // and the text beside it stays at the bottom.
            context->drawImage(image.get(), Point(originX_ + walk.pen, originY_ + line.height - image->height()),
                               nullptr, nullptr);
        }
        imagePending_ = false;
    } else if (font_ != nullptr) {
        font_->setColour(toVector(highlighted || (state_ & kHighlight) != 0 ? kHighlightColour : colour_));
        context->drawText(Point(originX_ + walk.pen, originY_ + line.height - fontHeight()), font_, String(&c, 1),
                          nullptr);
    }
    walk.pen += advance;
    ++walk.glyphs;
    return true;
}

// Applies the tag at the start of text and answers the number of characters to skip, or 0 when it
// is unknown, unclosed within kMaxTagLength or lacks data it needs. "<rgb:1,2,3>" splits into the
// name "rgb" and the data "1,2,3" and answers 11.
std::int32_t MarkupLayout::parseTag(const char* text, std::int32_t count) {
    const std::string_view all(text, static_cast<std::size_t>(std::min(count, kMaxTagLength)));
    const std::size_t close = all.find('>', 1);
    if (close == std::string_view::npos) return 0;
    const std::size_t colon = all.substr(0, close).find(':', 1);
    const bool hasData = colon != std::string_view::npos;
    const std::string_view name = all.substr(1, (hasData ? colon : close) - 1);
    const std::string_view data = hasData ? all.substr(colon + 1, close - colon - 1) : std::string_view();
    const auto whole = static_cast<std::int32_t>(close + 1);

    const auto setJustify = [&](std::uint32_t justify) {
        state_ = (state_ & ~kJustifyMask) | (justify << kJustifyShift);
        return whole;
    };
    const auto setColour = [&](Color colour) {
        colour_ = colour;
        return whole;
    };
    const auto setFlag = [&](std::uint32_t flag, bool on) {
        state_ = on ? (state_ | flag) : (state_ & ~flag);
        return whole;
    };
    // The share for the lighter and darker tags: a quarter when none is given, and 0 for text that
    // is no number or not finite.
    const auto amount = [&] {
        if (data.empty()) return 0.25f;
        const std::string copy(data);
        const float value = std::strtof(copy.c_str(), nullptr);
        return std::isfinite(value) ? value : 0.0f;
    };

    if (name == "tabwidth") {
        if (data.empty()) return 0;
        std::int64_t value = 0;
        readInteger(data, 0, value);
        // Read as unsigned and limited to 31: a negative value counts as huge.
        const std::uint32_t limited = value < 0 ? 31u : static_cast<std::uint32_t>(std::min<std::int64_t>(value, 31));
        // Four bits are stored: 8 stays 8, while a negative value, limited to 31 above, is kept as
        // 15.
        state_ = (state_ & ~kTabMask) | ((limited & 0xFu) << kTabShift);
        return whole;
    }
    if (name == "default") {
        colour_ = defaultColour_;
        state_ = kDefaultState;
        return whole;
    }
    // Works on the current colour, so repeated tags add up until a colour tag or the default sets
    // it anew.
    if (name == "L") return setColour(toColour(toVector(colour_).brightened(amount())));
    if (name == "D") return setColour(toColour(toVector(colour_).brightened(-amount())));
    if (name == "C-") return setColour(defaultColour_);
    if (name == "Fg") return setColour(rgb(60, 248, 0));
    if (name == "Fy") return setColour(rgb(252, 252, 124));
    if (name == "Cw") return setColour(rgb(255, 255, 255));
    if (name == "Ck") return setColour(rgb(0, 0, 0));
    if (name == "Cb") return setColour(rgb(0, 0, 255));
    if (name == "Cg") return setColour(rgb(0, 255, 0));
    if (name == "Cc") return setColour(rgb(0, 255, 255));
    if (name == "Cr") return setColour(rgb(255, 0, 0));
    if (name == "Cm") return setColour(rgb(255, 0, 255));
    if (name == "Cy") return setColour(rgb(255, 255, 0));
    if (name == "Co") return setColour(rgb(255, 127, 0));
    if (name == "Jl") return setJustify(kLeft);
    if (name == "Jr") return setJustify(kRight);
    if (name == "Jc") return setJustify(kCentred);
    if (name == "Jj") return setJustify(kJustified);
    if (name == "b+") return setFlag(kHighlight, true);
    if (name == "b-") return setFlag(kHighlight, false);
    if (name == "p+") return setFlag(kPlain, true);
    if (name == "p-") return setFlag(kPlain, false);
    if (name == "rgb") {
        if (data.empty()) return 0;
        std::int64_t parts[3] = {0, 0, 0};
        std::size_t at = 0;
        for (int k = 0; k < 3; ++k) {
            const std::size_t after = readInteger(data, at, parts[k]);
            // Stops at the first part that is missing or has no comma after it, and the others
            // stay 0: "<rgb:255>" is pure red.
            if (after == at || after >= data.size() || data[after] != ',') break;
            at = after + 1;
        }
        const auto byte = [](std::int64_t v) { return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255)); };
        return setColour(rgb(byte(parts[0]), byte(parts[1]), byte(parts[2])));
    }
    if (name == "col") {
        if (data.empty()) return 0;
        std::int64_t value = 0;
        readInteger(data, 0, value);
        // The reading side of the tag MarkupLayout::setColour appends. The word is written as a
        // signed number, since readInteger stops at the 32-bit signed limits; -1 stands for all
        // bits set.
        return setColour(Color::fromWord(static_cast<std::uint32_t>(static_cast<std::int32_t>(value))));
    }
    if (name == "img") {
        if (data.empty()) return 0;
        imageName_ = String(data.data(), static_cast<std::uint32_t>(data.size()));
        imagePending_ = true;
        return static_cast<std::int32_t>(close);  // the ">" stands for the image
    }
    return 0;
}

std::int32_t MarkupLayout::drawLine(MarkupLine& line, Point at, DrawContext& context) {
    // Puts back the conditions the line was measured from. The walk changes them again, so the
    // callers save and restore the members around their loops.
    colour_ = line.startColour;
    state_ = line.startState;
    originX_ = at.x;
    originY_ = at.y;
    layoutLine(line, line.text.c_str(), static_cast<std::int32_t>(line.text.length()), &context);
    return line.height + spacingOf(line.startState);
}

void MarkupLayout::drawLines(DrawContext& context, Point origin, std::int32_t first, std::int32_t end) {
    const std::uint32_t savedState = state_;
    const Color savedColour = colour_;
    const bool savedMeasuring = measuring_;
    measuring_ = false;
    // An index outside the lines is cut off, and an empty range draws nothing. The first line
    // drawn sits at the origin, whatever its index.
    first = std::max(first, 0);
    end = std::min(end, static_cast<std::int32_t>(lines_.size()));
    std::int32_t y = 0;
    for (std::int32_t index = first; index < end; ++index) {
        y += drawLine(lines_[static_cast<std::size_t>(index)], Point(origin.x, origin.y + y), context);
    }
    state_ = savedState;
    colour_ = savedColour;
    measuring_ = savedMeasuring;
    imagePending_ = false;
}

void MarkupLayout::draw(DrawContext& context, Point origin, std::int32_t scrollOffset, std::int32_t viewHeight,
                        bool wholeLines) {
    if (lines_.empty() || width_ < 5) return;
    std::int32_t sum = 0;
    std::size_t first = 0;
    for (; first < lines_.size(); ++first) {
        sum += lines_[first].height + spacingOf(lines_[first].startState);
        // Stops at the first line that reaches the scroll offset, so the lines wholly above it are
        // not drawn.
        if (sum >= scrollOffset) break;
    }
    if (first == lines_.size()) return;
    const std::uint32_t savedState = state_;
    const Color savedColour = colour_;
    measuring_ = false;
    // The first line may start above the view: with lines of 20, no spacing and an offset of 30,
    // the sum is 40 at the second line and y is -10.
    std::int32_t y = sum - scrollOffset - lines_[first].height;
    bool inView = false;
    for (std::size_t index = first; index < lines_.size() && y <= viewHeight; ++index) {
        const std::int32_t bottom = y + lines_[index].height;
        // Leaves out a line cut off at the bottom, but only after one line is in view, so a line
        // taller than the view still shows.
        if (wholeLines && inView && bottom > viewHeight) break;
        inView = inView || bottom > 0;
        y += drawLine(lines_[index], Point(origin.x, origin.y + y), context);
    }
    state_ = savedState;
    colour_ = savedColour;
    imagePending_ = false;
}
