/*
 * Turns a printf-style format and its argument list into text in a caller's buffer, without
 * consulting the process locale for numbers. formatText copies literal runs to a Sink; at a
 * percent sign readSpec fills a Spec and putConversion fetches the matching argument. Numbers and
 * strings are built as a prefix and a body, which putPadded lays out to the width. One va_list is
 * passed by reference through these steps, so width, precision and value must be read in that
 * order. The Sink goes on counting when the buffer is full, so the result is the full length, as
 * with vsnprintf.
 */
#include "engine/string/TextFormat.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>

namespace textformat {
namespace {

/// Beyond this a precision is taken as this: no caller keeps more than 4095 characters.
constexpr int kMaxPrecision = 4096;

/// Collects the text as vsnprintf does: what fits goes to the buffer, the
/// rest is only counted.
class Sink {
public:
    // The buffer is borrowed and must outlive the Sink. A size of 0 is allowed: then nothing is
    // written and the Sink only counts.
    Sink(char* buffer, std::size_t size) : buffer_(buffer), size_(size) {}

    void put(char c) {
        // The last byte is kept for the terminator. Adding to the count, instead of subtracting
        // from the size, keeps the test right for size 0, where size_ - 1 would wrap.
        if (count_ + 1 < size_) buffer_[count_] = c;
        ++count_;
    }
    void put(const char* text, std::size_t length) {
        // With size 8 and 5 characters counted, 2 more are copied and the eighth byte stays free.
        // The test must come first, because the unsigned subtraction would wrap once the count has
        // passed the size.
        if (count_ + 1 < size_) std::memcpy(buffer_ + count_, text, std::min(length, size_ - 1 - count_));
        count_ += length;
    }
    void put(const std::string& text) { put(text.data(), text.size()); }
    void fill(char c, std::size_t count) {
        if (count_ + 1 < size_) std::memset(buffer_ + count_, c, std::min(count, size_ - 1 - count_));
        count_ += count;
    }
    std::size_t count() const { return count_; }
    void terminate() {
        // The count may be far beyond the buffer after a cut, so the terminator goes to the last
        // byte in that case.
        if (size_ > 0) buffer_[std::min(count_, size_ - 1)] = '\0';
    }

private:
    char* buffer_;
    std::size_t size_;
    std::size_t count_ = 0;
};

// The length modifier, which decides the type taken from the argument list. With none, integers
// are read as int or unsigned. L means long double for floating conversions and long long for
// integer ones.
enum class Length { none, hh, h, l, ll, L, j, z, t };

// One parsed conversion. formatText makes a new one for each percent sign, because readSpec only
// sets flags and never clears them.
struct Spec {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero = false;
    std::size_t width = 0;
    /// -1 when none was given.
    int precision = -1;
    Length length = Length::none;
    char conversion = '\0';
};

/// Writes sign and prefix, then body, padded to the width: zeros go between
/// the prefix and the body when asked for, else blanks go before or after.
void putPadded(Sink& out, const Spec& spec, const std::string& prefix, const std::string& body, bool zeroPad) {
    const std::size_t length = prefix.size() + body.size();
    // Text longer than the width is never cut; the comparison also keeps the unsigned difference
    // from wrapping.
    const std::size_t pad = spec.width > length ? spec.width - length : 0;
    // Tested before zeroPad, so left alignment wins and the padding is blanks on the right.
    if (spec.left) {
        out.put(prefix);
        out.put(body);
        out.fill(' ', pad);
    } else if (zeroPad) {
        // For %06d and -42 the prefix is "-", the body "42" and the padding 3, which gives
        // "-00042".
        out.put(prefix);
        out.fill('0', pad);
        out.put(body);
    } else {
        out.fill(' ', pad);
        out.put(prefix);
        out.put(body);
    }
}

std::string digitsOf(std::uint64_t value, int base, bool upper) {
    // Ample for 64 bits in the bases used here: the longest case is base 8 with 22 digits.
    char buffer[72];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, base);
    std::string out(buffer, result.ptr);
    if (upper)
        std::transform(out.begin(), out.end(), out.begin(),
                       [](char c) { return c >= 'a' && c <= 'f' ? static_cast<char>(c - 32) : c; });
    return out;
}

// Takes the value as magnitude and sign, so that the lowest 64-bit integer needs no special case.
// Precision zeros become part of the body; width zeros are left to putPadded.
void putInteger(Sink& out, const Spec& spec, std::uint64_t magnitude, bool negative) {
    const char c = spec.conversion;
    const int base = c == 'o' ? 8 : (c == 'x' || c == 'X') ? 16 : 10;
    // A zero with an explicit precision of 0 has no digits at all, so %.0d of 0 gives only its
    // sign and padding.
    std::string body = spec.precision == 0 && magnitude == 0 ? std::string() : digitsOf(magnitude, base, c == 'X');
    if (spec.precision > 0 && body.size() < static_cast<std::size_t>(spec.precision)) {
        body.insert(0, static_cast<std::size_t>(spec.precision) - body.size(), '0');
    }
    std::string prefix;
    // Only signed conversions get a sign; the plus and space flags have no effect on u, o, x and
    // X.
    if (c == 'd' || c == 'i') {
        if (negative) {
            prefix = "-";
        } else if (spec.plus) {
            prefix = "+";
        } else if (spec.space) {
            prefix = " ";
        }
    } else if (spec.alternate) {
        // Runs after the precision zeros so that no second zero is added: 8 under %#.3o is already
        // "010". An empty body, from %#.0o of 0, becomes "0".
        if (c == 'o' && (body.empty() || body[0] != '0')) body.insert(0, 1, '0');
        if ((c == 'x' || c == 'X') && magnitude != 0) prefix = c == 'x' ? "0x" : "0X";
    }
    // An explicit precision switches the zero flag off: %05.3d of 7 gives two blanks and "007".
    putPadded(out, spec, prefix, body, spec.zero && spec.precision < 0 && !spec.left);
}

/// Rewrites the exponent of a scientific text ("1.5e+06", "1p+3") with at
/// least minDigits digits.
void widenExponent(std::string& text, char marker, std::size_t minDigits) {
    const std::size_t at = text.find(marker);
    if (at == std::string::npos || at + 1 >= text.size()) return;
    // Skips the marker and the sign. In "1.5e+06" the marker is at 3, so 7 - 5 = 2 digits remain
    // and one zero is added for a minimum of 3: "1.5e+006".
    const std::size_t digits = text.size() - (at + 2);
    if (digits < minDigits) text.insert(at + 2, minDigits - digits, '0');
}

/// Removes trailing zeros of the fraction, and the point when nothing is left after it.
void stripFractionZeros(std::string& mantissa) {
    // Without a point the trailing zeros belong to the integer part: "100" must not become "1".
    if (mantissa.find('.') == std::string::npos) return;
    while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
    if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
}

/// Adds the point the '#' flag asks for when the text has none.
void ensurePoint(std::string& text) {
    // In a hexadecimal text the match may be a digit instead of the marker, as in "1.ep+0", but
    // the point then stands before it and nothing is inserted. "1e+06" becomes "1.e+06".
    const std::size_t marker = text.find_first_of("eEpP");
    const std::size_t end = marker == std::string::npos ? text.size() : marker;
    if (text.find('.') >= end) text.insert(end, 1, '.');
}

// Needs a finite magnitude and a precision of at least 0. The longest fixed text takes 309 digits,
// a point and the precision, which fits the 330 extra characters.
std::string toChars(double magnitude, std::chars_format format, int precision) {
    // Fixed notation of the largest double has 309 digits before the point.
    std::string buffer(static_cast<std::size_t>(precision) + 330, '\0');
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude, format, precision);
    buffer.resize(static_cast<std::size_t>(result.ptr - buffer.data()));
    return buffer;
}

std::string upperCased(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return text;
}

/// %a: "0x", the hexadecimal mantissa, 'p' and the binary exponent.
std::string hexMagnitude(double magnitude, int precision, bool alternate, bool upper) {
    char buffer[64];
    // Without a precision to_chars gives the shortest exact form, such as "1.8p+0" for 1.5. It
    // writes no "0x", so that is added below.
    const auto result = precision < 0 ? std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::hex)
                                      : std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::hex,
                                                      std::min(precision, 13));
    std::string text(buffer, result.ptr);
    // 13 hexadecimal digits hold the whole 52-bit fraction of a double, so further digits can only
    // be zeros, placed before the exponent.
    if (precision > 13) text.insert(text.find('p'), static_cast<std::size_t>(precision - 13), '0');
    if (alternate) ensurePoint(text);
    text.insert(0, "0x");
    return upper ? upperCased(text) : text;
}

void putFloating(Sink& out, const Spec& spec, double value) {
    std::string prefix;
    // signbit also catches -0.0, which prints as "-0.000000" under %f. A NaN never gets a minus,
    // whatever its sign bit.
    if (std::signbit(value) && !std::isnan(value)) {
        prefix = "-";
    } else if (spec.plus) {
        prefix = "+";
    } else if (spec.space) {
        prefix = " ";
    }
    const double magnitude = std::fabs(value);
    const bool upper =
        spec.conversion == 'A' || spec.conversion == 'E' || spec.conversion == 'F' || spec.conversion == 'G';
    std::string body;
    if ((spec.conversion == 'a' || spec.conversion == 'A') && std::isfinite(magnitude)) {
        body = hexMagnitude(magnitude, spec.precision, spec.alternate, upper);
        // Zeros go after the "0x".
        prefix += body.substr(0, 2);
        // With "0x" moved to the prefix, %010a of 1.0 gives "0x00001p+0"; left in the body, it
        // would end up behind the zeros.
        body.erase(0, 2);
    } else {
        // Only infinity and NaN get here with a or A, so the replacement letter merely selects
        // lower or upper case for "inf" or "nan".
        const char conversion = spec.conversion == 'a' ? 'e' : spec.conversion == 'A' ? 'E' : spec.conversion;
        body = formatMagnitude(magnitude, conversion, spec.precision < 0 ? 6 : spec.precision, spec.alternate);
    }
    // Infinity and NaN are padded with blanks even when the zero flag is set.
    putPadded(out, spec, prefix, body, spec.zero && !spec.left && std::isfinite(value));
}

void putText(Sink& out, const Spec& spec, const char* text, std::size_t length) {
    const std::string body(text, length);
    putPadded(out, spec, std::string(), body, false);
}

/// A wide character as one byte, as the "C" locale has it: ASCII only.
bool narrowed(std::wint_t wide, char& out) {
    // The unsigned cast turns negative wide values into large ones, so this single test refuses
    // them too.
    if (static_cast<std::uint32_t>(wide) > 0x7F) return false;
    out = static_cast<char>(wide);
    return true;
}

/// Reads flags, width, precision and length after a '%'; the cursor ends on the conversion letter.
const char* readSpec(const char* cursor, Spec& spec, va_list& arguments) {
    for (;; ++cursor) {
        switch (*cursor) {
            case '-':
                spec.left = true;
                continue;
            case '+':
                spec.plus = true;
                continue;
            case ' ':
                spec.space = true;
                continue;
            case '#':
                spec.alternate = true;
                continue;
            case '0':
                spec.zero = true;
                continue;
            default:
                break;
        }
        // Reached only from the default case: continue inside the switch advances the loop, while
        // its break leaves just the switch.
        break;
    }
    if (*cursor == '*') {
        const int width = va_arg(arguments, int);
        if (width < 0) spec.left = true;
        // A negative width means left alignment with its absolute value: -5 acts as the minus flag
        // and width 5. Negating as unsigned keeps INT_MIN from overflowing.
        spec.width = width < 0 ? 0u - static_cast<unsigned>(width) : static_cast<unsigned>(width);
        ++cursor;
    } else {
        for (; *cursor >= '0' && *cursor <= '9'; ++cursor) {
            spec.width = std::min<std::size_t>(spec.width * 10 + static_cast<std::size_t>(*cursor - '0'), INT_MAX);
        }
    }
    if (*cursor == '.') {
        ++cursor;
        // A point with no digits after it means precision 0, not the default.
        spec.precision = 0;
        if (*cursor == '*') {
            spec.precision = va_arg(arguments, int);
            // A negative precision argument counts as none given, so a floating conversion falls
            // back to 6 digits.
            if (spec.precision < 0) spec.precision = -1;
            ++cursor;
        } else {
            for (; *cursor >= '0' && *cursor <= '9'; ++cursor) {
                // Capping at each digit keeps the product within int: at most 4096 x 10 + 9.
                spec.precision = std::min(spec.precision * 10 + (*cursor - '0'), kMaxPrecision);
            }
        }
        spec.precision = std::min(spec.precision, kMaxPrecision);
    }
    switch (*cursor) {
        case 'h':
            // Looking one character ahead is within the format, since the current one is not the
            // terminator.
            spec.length = cursor[1] == 'h' ? Length::hh : Length::h;
            cursor += spec.length == Length::hh ? 2 : 1;
            break;
        case 'l':
            spec.length = cursor[1] == 'l' ? Length::ll : Length::l;
            cursor += spec.length == Length::ll ? 2 : 1;
            break;
        case 'q':
            spec.length = Length::ll;
            ++cursor;
            break;
        case 'L':
            spec.length = Length::L;
            ++cursor;
            break;
        case 'j':
            spec.length = Length::j;
            ++cursor;
            break;
        case 'z':
            spec.length = Length::z;
            ++cursor;
            break;
        case 't':
            spec.length = Length::t;
            ++cursor;
            break;
        default:
            break;
    }
    // This is the terminator when the format ends inside a conversion; formatText checks for that
    // before going on.
    spec.conversion = *cursor;
    return cursor;
}

// Small types arrive promoted to int, so they are read as int and then narrowed: 300 under %hhd
// gives 44. Reading the wrong type would also misplace the arguments that follow.
std::int64_t signedArgument(Length length, va_list& arguments) {
    switch (length) {
        case Length::hh:
            return static_cast<signed char>(va_arg(arguments, int));
        case Length::h:
            return static_cast<short>(va_arg(arguments, int));
        case Length::l:
            return va_arg(arguments, long);
        case Length::ll:
        case Length::L:
            return va_arg(arguments, long long);
        case Length::j:
            return va_arg(arguments, std::intmax_t);
        case Length::z:
            return static_cast<std::int64_t>(va_arg(arguments, std::size_t));
        case Length::t:
            return va_arg(arguments, std::ptrdiff_t);
        case Length::none:
            break;
    }
    return va_arg(arguments, int);
}

// The unsigned counterpart of signedArgument: -1 passed to %hhu gives 255.
std::uint64_t unsignedArgument(Length length, va_list& arguments) {
    switch (length) {
        case Length::hh:
            return static_cast<unsigned char>(va_arg(arguments, unsigned));
        case Length::h:
            return static_cast<unsigned short>(va_arg(arguments, unsigned));
        case Length::l:
            return va_arg(arguments, unsigned long);
        case Length::ll:
        case Length::L:
            return va_arg(arguments, unsigned long long);
        case Length::j:
            return va_arg(arguments, std::uintmax_t);
        case Length::z:
            return va_arg(arguments, std::size_t);
        case Length::t:
            return static_cast<std::uint64_t>(va_arg(arguments, std::ptrdiff_t));
        case Length::none:
            break;
    }
    return va_arg(arguments, unsigned);
}

void storeCount(Length length, std::size_t count, va_list& arguments) {
    // The count includes characters that did not fit the buffer, and is limited to INT_MAX before
    // it is narrowed to the requested type.
    const auto n = static_cast<long long>(std::min<std::size_t>(count, INT_MAX));
    switch (length) {
        case Length::hh:
            *va_arg(arguments, signed char*) = static_cast<signed char>(n);
            return;
        case Length::h:
            *va_arg(arguments, short*) = static_cast<short>(n);
            return;
        case Length::l:
            *va_arg(arguments, long*) = n;
            return;
        case Length::ll:
        case Length::L:
            *va_arg(arguments, long long*) = n;
            return;
        case Length::j:
            *va_arg(arguments, std::intmax_t*) = n;
            return;
        case Length::z:
            *va_arg(arguments, std::size_t*) = static_cast<std::size_t>(n);
            return;
        case Length::t:
            *va_arg(arguments, std::ptrdiff_t*) = n;
            return;
        case Length::none:
            break;
    }
    *va_arg(arguments, int*) = static_cast<int>(n);
}

/// One conversion; false when it cannot be written.
bool putConversion(Sink& out, Spec& spec, va_list& arguments) {
    switch (spec.conversion) {
        case 'd':
        case 'i': {
            const std::int64_t value = signedArgument(spec.length, arguments);
            // Negating in unsigned arithmetic also works for the lowest value, -2^63, whose
            // magnitude does not fit a signed 64-bit integer.
            const std::uint64_t magnitude =
                value < 0 ? 0u - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
            putInteger(out, spec, magnitude, value < 0);
            return true;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            putInteger(out, spec, unsignedArgument(spec.length, arguments), false);
            return true;
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A': {
            // A long double must be fetched as its own type to keep the list in step; from there
            // on only double precision is kept.
            const double value = spec.length == Length::L ? static_cast<double>(va_arg(arguments, long double))
                                                          : va_arg(arguments, double);
            putFloating(out, spec, value);
            return true;
        }
        case 'c': {
            char c;
            if (spec.length == Length::l) {
                // A wide character outside ASCII fails the whole call: formatText then empties the
                // buffer and answers -1.
                if (!narrowed(static_cast<std::wint_t>(va_arg(arguments, unsigned)), c)) return false;
            } else {
                c = static_cast<char>(va_arg(arguments, int));
            }
            putText(out, spec, &c, 1);
            return true;
        }
        case 's': {
            const std::size_t limit = spec.precision < 0 ? SIZE_MAX : static_cast<std::size_t>(spec.precision);
            if (spec.length == Length::l) {
                const wchar_t* wide = va_arg(arguments, const wchar_t*);
                if (wide == nullptr) wide = L"(null)";
                std::string text;
                for (; *wide != 0 && text.size() < limit; ++wide) {
                    char c;
                    if (!narrowed(static_cast<std::wint_t>(*wide), c)) return false;
                    text += c;
                }
                putText(out, spec, text.data(), text.size());
                return true;
            }
            const char* text = va_arg(arguments, const char*);
            // The replacement is shown whole or not at all: %.3s of a null pointer gives an empty
            // text, not "(nu".
            if (text == nullptr) text = spec.precision < 0 || spec.precision >= 6 ? "(null)" : "";
            // With a precision the text needs no terminator, as strnlen reads no further than the
            // limit.
            putText(out, spec, text, strnlen(text, limit));
            return true;
        }
        case 'p': {
            const void* address = va_arg(arguments, const void*);
            // Only width and left alignment apply here; the zero flag and the precision are
            // ignored. A null pointer prints as "0x00000000".
            putPadded(out, spec, "0x", addressDigits(address), false);
            return true;
        }
        case 'n':
            storeCount(spec.length, out.count(), arguments);
            return true;
        default:
            return false;
    }
}

}  // namespace

// Expects a magnitude without sign, as putFloating passes it after choosing the prefix itself.
// Infinity and NaN are answered first because the steps below need digits and an exponent.
std::string formatMagnitude(double magnitude, char conversion, int precision, bool alternate) {
    const bool upper = conversion == 'E' || conversion == 'F' || conversion == 'G';
    if (std::isinf(magnitude)) return upper ? "INF" : "inf";
    if (std::isnan(magnitude)) return upper ? "NAN" : "nan";
    precision = std::clamp(precision, 0, kMaxPrecision);
    const char marker = upper ? 'E' : 'e';

    std::string text;
    if (conversion == 'f' || conversion == 'F') {
        text = toChars(magnitude, std::chars_format::fixed, precision);
        if (alternate) ensurePoint(text);
        return text;
    }
    if (conversion == 'e' || conversion == 'E') {
        text = toChars(magnitude, std::chars_format::scientific, precision);
        if (alternate) ensurePoint(text);
        if (upper) text = upperCased(text);
        // Must follow the upper-casing, since the search is for the marker in its final case.
        widenExponent(text, marker, 3);
        return text;
    }
    // %g: the exponent of the %e form at precision - 1 picks the style.
    const int significant = precision == 0 ? 1 : precision;
    // The exponent is taken after rounding: 999999.9 with 6 digits becomes "1.00000e+06", so 6 is
    // compared, not 5, and the scientific style is chosen.
    text = toChars(magnitude, std::chars_format::scientific, significant - 1);
    int exponent = 0;
    const std::size_t at = text.find('e');
    // from_chars accepts a minus but no plus, so a plus is stepped over.
    std::from_chars(text.data() + at + (text[at + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
    if (exponent < significant && exponent >= -4) {
        // Keeps the number of significant digits: 0.0001 with 6 has exponent -4 and gets 9
        // decimals, "0.000100000", which is then stripped to "0.0001".
        text = toChars(magnitude, std::chars_format::fixed, significant - 1 - exponent);
        if (alternate) {
            ensurePoint(text);
        } else {
            stripFractionZeros(text);
        }
        return text;
    }
    std::string mantissa = text.substr(0, at);
    if (alternate) {
        ensurePoint(mantissa);
    } else {
        stripFractionZeros(mantissa);
    }
    // Zeros are stripped from the mantissa alone and the exponent joined on again; otherwise the
    // final zero of "1e+10" would be at risk.
    text = mantissa + marker + text.substr(at + 1);
    widenExponent(text, marker, 3);
    return text;
}

// Upper-case hexadecimal, filled with zeros to at least 8 digits; longer addresses keep all of
// theirs. The "0x" is left to the caller.
std::string addressDigits(const void* address) {
    std::string digits = digitsOf(reinterpret_cast<std::uintptr_t>(address), 16, true);
    if (digits.size() < 8) digits.insert(0, 8 - digits.size(), '0');
    return digits;
}

// Answers the full length even when the buffer holds less, so a result of size or more means the
// text was cut. On failure it answers -1. A null format counts as empty.
int formatText(char* buffer, std::size_t size, const char* format, va_list arguments) {
    Sink out(buffer, size);
    va_list rest;
    // Reading from a copy leaves the caller's list alone. Where va_list is an array type, the
    // parameter is really a pointer and could not bind to the va_list& the helpers take.
    va_copy(rest, arguments);
    bool failed = false;
    const char* cursor = format != nullptr ? format : "";
    while (*cursor != '\0' && !failed) {
        const char* percent = std::strchr(cursor, '%');
        if (percent == nullptr) {
            out.put(cursor, std::strlen(cursor));
            break;
        }
        out.put(cursor, static_cast<std::size_t>(percent - cursor));
        if (percent[1] == '%') {
            out.put('%');
            cursor = percent + 2;
            continue;
        }
        Spec spec;
        const char* end = readSpec(percent + 1, spec, rest);
        // Must precede the strchr below, which would find the terminator of its own letter list
        // and take '\0' for a known conversion.
        if (spec.conversion == '\0') {
            // A format that ends inside a conversion keeps its text.
            out.put(percent, static_cast<std::size_t>(end - percent));
            break;
        }
        const bool known = std::strchr("diuoxXeEfFgGaAcspn", spec.conversion) != nullptr;
        if (!known) {
            // An unknown conversion is copied as written, percent sign included, and takes no
            // value; only a '*' in it has used up an argument.
            out.put(percent, static_cast<std::size_t>(end + 1 - percent));
        } else if (!putConversion(out, spec, rest)) {
            failed = true;
        }
        cursor = end + 1;
    }
    va_end(rest);
    // A length above INT_MAX cannot be returned as int, so it is treated as a failure, with the
    // buffer emptied.
    if (failed || out.count() > INT_MAX) {
        if (size > 0) buffer[0] = '\0';
        return -1;
    }
    out.terminate();
    return static_cast<int>(out.count());
}

}  // namespace textformat
