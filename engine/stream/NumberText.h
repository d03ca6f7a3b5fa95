#pragma once
// Number texts for the text streams. Both directions are our own code (over
// std::to_chars and std::from_chars), so they never depend on the process
// locale. Floating-point texts and addresses come from the engine's printf
// (textformat), so a stream writes a value exactly as String::format does.

#include <cstdint>
#include <string>
#include <string_view>

namespace numbertext {

/// A value's text as the text streams pad it: the prefix (sign or base marker)
/// and the rest.
struct Formatted {
    std::string prefix;
    std::string text;
};

/// A signed 32-bit integer under the stream's format flags. Hexadecimal and
/// octal show the value's 32-bit pattern; a minus sign is part of the text.
Formatted formatSigned(std::int32_t value, std::int32_t flags);
Formatted formatUnsigned(std::uint32_t value, std::int32_t flags);
/// A floating-point value as the printf conversions %g, %e or %f (chosen by
/// the scientific and fixed flags) would write it with the show-sign,
/// show-point and upper-case flags, at precision min(precision, 15). The
/// leading sign becomes the prefix.
Formatted formatDouble(double value, std::int32_t flags, std::int32_t precision);
/// "0x" and the address in upper-case hexadecimal, at least eight digits.
Formatted formatPointer(const void* pointer, std::int32_t flags);

/// Reads an optional sign, in base 16 an optional "0x", and digits of base
/// (2..36; 0 counts as 10). Stops at the first other character. The magnitude
/// saturates far beyond the 32-bit range, so every overflow stays visible.
std::int64_t parseInteger(std::string_view text, int base);
/// Reads a decimal floating-point number (optional sign, digits, point,
/// exponent) from the start of text; 0 when none is there. A value beyond the
/// double range gives an infinity, one below it a zero of the same sign.
double parseDouble(std::string_view text);

/// The largest magnitude parseInteger answers.
constexpr std::int64_t kIntegerLimit = std::int64_t{1} << 40;

}  // namespace numbertext
