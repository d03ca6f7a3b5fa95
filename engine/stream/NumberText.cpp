/*
 * Converts numbers to text and back. The formatters return a Formatted, which keeps a sign or base
 * mark in prefix apart from the digits in text, except that a negative decimal integer has its
 * minus in text. Stream's flag bits choose base, case and notation. The parsers read as much of
 * the text as makes a number, ignore what follows, and answer 0 when there is none.
 */
#include "engine/stream/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "engine/stream/Stream.h"
#include "engine/string/TextFormat.h"

namespace numbertext {
namespace {

constexpr std::int32_t kMaxPrecision = 15;

// The longest result is a 64-bit value in octal, 22 digits, so the buffer holds every base used
// here. to_chars writes lowercase, hence the raising of a to f afterwards.
void appendDigits(std::string& out, std::uint64_t value, int base, bool upper) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, base);
    for (char* p = buffer; p != result.ptr; ++p) {
        out += upper && *p >= 'a' && *p <= 'f' ? static_cast<char>(*p - 'a' + 'A') : *p;
    }
}

// Takes the number twice: value for decimal, bits for hexadecimal and octal, which show the 32-bit
// pattern without a sign. A signed -1 is "-1" in decimal and "ffffffff" in hexadecimal.
// Hexadecimal wins when both base flags are set.
Formatted formatInteger(std::int64_t value, std::uint32_t bits, std::int32_t flags) {
    Formatted out;
    const bool upper = (flags & Stream::kUpperCase) != 0;
    int base = 10;
    if ((flags & Stream::kHexadecimal) != 0) {
        base = 16;
    } else if ((flags & Stream::kOctal) != 0) {
        base = 8;
    }
    if (base == 10) {
        if (value > 0 && (flags & Stream::kShowSign) != 0) out.prefix.assign(1, '+');
        if (value < 0) {
            out.text.assign(1, '-');
            // Negating cannot overflow, because the callers pass 32-bit numbers widened to 64
            // bits.
            appendDigits(out.text, static_cast<std::uint64_t>(-value), 10, false);
        } else {
            appendDigits(out.text, static_cast<std::uint64_t>(value), 10, false);
        }
        return out;
    }
    // Zero gets no base mark. An octal 8 becomes prefix "0" and text "10".
    if (bits != 0 && (flags & Stream::kShowBase) != 0) out.prefix = base == 16 ? (upper ? "0X" : "0x") : "0";
    appendDigits(out.text, bits, base, upper);
    return out;
}

std::string formatMagnitude(double magnitude, std::int32_t flags, int precision) {
    const bool upper = (flags & Stream::kUpperCase) != 0;
    const bool fixed = (flags & Stream::kFixed) != 0;
    const bool scientific = (flags & Stream::kScientific) != 0;
    // The general form is used when neither notation flag is set, and also when both are.
    char conversion = upper ? 'G' : 'g';
    if (fixed && !scientific) {
        conversion = upper ? 'F' : 'f';
    } else if (scientific && !fixed) {
        conversion = upper ? 'E' : 'e';
    }
    return textformat::formatMagnitude(magnitude, conversion, precision, (flags & Stream::kShowPoint) != 0);
}

}  // namespace

Formatted formatSigned(std::int32_t value, std::int32_t flags) {
    return formatInteger(value, static_cast<std::uint32_t>(value), flags);
}

Formatted formatUnsigned(std::uint32_t value, std::int32_t flags) { return formatInteger(value, value, flags); }

Formatted formatDouble(double value, std::int32_t flags, std::int32_t precision) {
    // A negative precision means the default, as for printf's '*'.
    if (precision < 0) precision = Stream::kDefaultPrecision;
    if (precision > kMaxPrecision) precision = kMaxPrecision;
    Formatted out;
    // signbit also sees negative zero, which therefore keeps its minus. A NaN never gets one,
    // though it can get the plus; zero can too, unlike in formatInteger.
    if (std::signbit(value) && !std::isnan(value)) {
        out.prefix.assign(1, '-');
    } else if ((flags & Stream::kShowSign) != 0) {
        out.prefix.assign(1, '+');
    }
    out.text = formatMagnitude(std::fabs(value), flags, precision);
    return out;
}

Formatted formatPointer(const void* pointer, std::int32_t flags) {
    Formatted out;
    const auto address = reinterpret_cast<std::uintptr_t>(pointer);
    // A null address keeps the lowercase mark even when uppercase is asked for.
    out.prefix = address != 0 && (flags & Stream::kUpperCase) != 0 ? "0X" : "0x";
    out.text = textformat::addressDigits(pointer);
    return out;
}

// Reads an optional sign, then digits up to the first character that is not one in this base. With
// base 16, "-0x1F" skips the mark, gathers 1 and then 1 * 16 + 15 = 31, and gives -31. White space
// is not skipped, so a leading blank gives 0.
std::int64_t parseInteger(std::string_view text, int base) {
    if (base == 0) base = 10;
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    if (base == 16 && at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
        at += 2;
    }
    std::int64_t magnitude = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'z') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'Z') {
            digit = c - 'A' + 10;
        } else {
            break;
        }
        if (digit >= base) break;
        magnitude = magnitude * base + digit;
        // Limiting after each digit keeps the running value bounded before the next
        // multiplication; longer numbers stay at the limit.
        if (magnitude > kIntegerLimit) magnitude = kIntegerLimit;
    }
    return negative ? -magnitude : magnitude;
}

double parseDouble(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // from_chars takes no sign of its own here: a second one is not a number.
    if (text.empty() || text[0] == '+' || text[0] == '-') return 0.0;
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // from_chars leaves value untouched here and does not say whether the number was too large or
    // too small.
    if (result.ec == std::errc::result_out_of_range) {
        // Decide between overflow and underflow from the decimal exponent of the first significant digit.
        std::int64_t leadingExponent = 0;
        bool seenPoint = false;
        bool seenDigit = false;
        std::size_t at = 0;
        for (; at < text.size(); ++at) {
            const char c = text[at];
            if (c == '.') {
                seenPoint = true;
            } else if (c >= '0' && c <= '9') {
                // Zeros after the point and before the first significant digit lower the exponent,
                // and so does that digit itself: 0.001 gives -3. Further digits before the point
                // raise it: 123 gives 2.
                if (!seenDigit && seenPoint) --leadingExponent;
                if (!seenDigit && c != '0') {
                    seenDigit = true;
                } else if (seenDigit && !seenPoint) {
                    ++leadingExponent;
                }
            } else {
                break;
            }
        }
        if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
            // For "123e400" the sum is 402, which means infinity; for "0.001e-400" it is -403,
            // which means zero. parseInteger limits an absurdly long exponent.
            leadingExponent += parseInteger(text.substr(at + 1), 10);
        }
        value = leadingExponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (result.ec != std::errc()) {
        value = 0.0;
    }
    // The sign goes on last, so "-1e400" gives negative infinity and "-1e-400" negative zero.
    return negative ? -value : value;
}

}  // namespace numbertext
