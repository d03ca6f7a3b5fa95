/*
 * Writes a float colour as ColorVector( r, g, b ) text and reads it back, also accepting Color(r,
 * g, b) with whole byte values. The reader collects the word before the parenthesis and lets it
 * choose the form; wrong punctuation or an unknown word is reported through the stream's fail
 * state, which callers must check.
 */
#include "engine/image/ColorText.h"

#include <string_view>

#include "engine/image/ChannelMath.h"
#include "engine/stream/TIStream.h"
#include "engine/stream/TOStream.h"

namespace {

// The length of ColorVector, the longest keyword; the buffer holds no terminator, so the reader
// passes the length along with it.
constexpr int kMaxKeywordLength = 11;

/// Reads one punctuation character; anything else is put back and fails the stream.
void expect(TIStream& in, char wanted) {
    char got = 0;
    in.readChar(got);
    if (!in.good()) return;
    if (got != wanted) {
        in.unget(got);
        in.setState(Stream::kFail);
    }
}

}  // namespace

TOStream& writeColorVector(TOStream& out, const ColorVector& value) {
    out.writeText("ColorVector( ");
    out.writeDouble(value.r);
    out.writeText(", ");
    out.writeDouble(value.g);
    out.writeText(", ");
    out.writeDouble(value.b);
    out.writeText(" )");
    return out;
}

TIStream& readColorVector(TIStream& in, ColorVector& value) {
    char keyword[kMaxKeywordLength] = {};
    std::size_t length = 0;
    while (length < kMaxKeywordLength) {
        const std::int32_t c = in.peek();
        if (c == -1 || c == '(') break;
        keyword[length++] = static_cast<char>(in.get());
    }

    if (std::string_view(keyword, length) == "ColorVector") {
        expect(in, '(');
        in.readFloat(value.r);
        expect(in, ',');
        in.readFloat(value.g);
        expect(in, ',');
        in.readFloat(value.b);
        expect(in, ')');
    } else if (std::string_view(keyword, length) == "Color") {
        std::int32_t red = 0, green = 0, blue = 0;
        expect(in, '(');
        in.readInt(red);
        expect(in, ',');
        in.readInt(green);
        expect(in, ',');
        in.readInt(blue);
        expect(in, ')');
        // Byte values scale so that 255 gives 1.0; nothing is clamped, so 510 gives about 2.0.
        value = ColorVector(static_cast<float>(red) * channelmath::kByteToUnit,
                            static_cast<float>(green) * channelmath::kByteToUnit,
                            static_cast<float>(blue) * channelmath::kByteToUnit);
    } else {
        in.setState(Stream::kFail);
    }
    return in;
}
