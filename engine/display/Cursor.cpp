/*
 * Turns a cursor's text form, such as Cursor("arrow", Point(3, 4)), into a Cursor object. A small
 * reader keeps a copy of the text and one position in it; each read starts where the last one
 * stopped, so the reads must follow the order of the text. Parsing chains them and stops at the
 * first failure, and an image is requested only for a fully read form.
 */
#include "engine/display/Cursor.h"

#include <cctype>

#include "engine/format/ImageFormatManager.h"
#include "engine/string/String.h"

namespace {

/// A small reader over the cursor's text form.
class CursorText {
public:
    explicit CursorText(const String& text) : text_(text.c_str(), text.length()) {}

    void skipSpace() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_])) != 0) ++at_;
    }
    bool expect(const char* token) {
        skipSpace();
        const std::string wanted(token);
        // The position never exceeds the text's length, which compare() needs, as it throws for a
        // start past the end.
        if (text_.compare(at_, wanted.size(), wanted) != 0) return false;
        at_ += wanted.size();
        return true;
    }
    /// A text in double quotes, or a word up to white space (a comma is part
    /// of a word: names that end before one are written in quotes).
    bool name(std::string& out) {
        skipSpace();
        if (at_ < text_.size() && text_[at_] == '"') {
            const std::size_t end = text_.find('"', at_ + 1);
            if (end == std::string::npos) return false;
            out = text_.substr(at_ + 1, end - at_ - 1);
            at_ = end + 1;
            return true;
        }
        const std::size_t start = at_;
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_])) == 0) ++at_;
        out = text_.substr(start, at_ - start);
        return !out.empty();
    }
    bool integer(std::int32_t& out) {
        skipSpace();
        const std::size_t start = at_;
        if (at_ < text_.size() && (text_[at_] == '-' || text_[at_] == '+')) ++at_;
        std::int64_t value = 0;
        std::size_t digits = 0;
        while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_])) != 0) {
            // Stops taking in digits once nine significant ones are held, so the value stays at
            // most 999999999 and fits 32 bits; later digits are skipped, and 12345678901 reads as
            // 123456789.
            if (value < 100000000) value = value * 10 + (text_[at_] - '0');
            ++at_;
            ++digits;
        }
        if (digits == 0) return false;
        out = static_cast<std::int32_t>(text_[start] == '-' ? -value : value);
        return true;
    }

private:
    std::string text_;
    std::size_t at_ = 0;
};

}  // namespace

bool Cursor::parse(const String& text, Text& out) {
    CursorText in(text);
    Text parsed;
    if (!in.expect("Cursor") || !in.expect("(") || !in.name(parsed.imageName) || !in.expect(",") ||
        !in.expect("Point") || !in.expect("(") || !in.integer(parsed.hotSpot.x) || !in.expect(",") ||
        !in.integer(parsed.hotSpot.y) || !in.expect(")") || !in.expect(")")) {
        return false;
    }
    // Written only after the whole form matched, so a failed parse leaves the caller's value as it
    // was.
    out = std::move(parsed);
    return true;
}

Ref<Cursor> Cursor::fromString(const String& text) {
    Text parsed;
    if (!parse(text, parsed)) return {};
    Ref<Image> image = imageFormatManager().getImage(String(parsed.imageName.c_str()), true);
    if (!image) return {};
    // The new cursor takes its own reference to the image, so the local one may lapse on return.
    return makeRef<Cursor>(image.get(), Color::black, parsed.hotSpot);
}
