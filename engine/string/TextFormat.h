#pragma once
// The engine's printf. It knows the C library's conversions, and writes two of
// them in the program's own forms: an exponent always has at least three digits
// ("1e+006") and a pointer is "0x" and at least eight upper-case hexadecimal
// digits ("0x0012FF7C"). Numbers never depend on the process locale.
// String::format, formatString, String::vformat (and so File::printf), the
// error reporters and the text streams all write through it, so the same value
// reads the same wherever it is written.

#include <cstdarg>
#include <cstddef>
#include <string>

namespace textformat {

/// As vsnprintf: writes at most size - 1 characters and a terminator (a size
/// of 0 writes nothing) and answers the length of the whole text; -1 when a
/// wide character has no single-byte form. A conversion it does not know is
/// written as it stands. Long doubles are written at double precision.
int formatText(char* buffer, std::size_t size, const char* format, va_list arguments)
    __attribute__((format(printf, 3, 0)));

/// The text of a floating-point conversion ('e', 'E', 'f', 'F', 'g' or 'G')
/// of the value's magnitude, without a sign; alternate is the '#' flag.
/// Infinity and not-a-number are "inf" and "nan" ("INF", "NAN" for the
/// upper-case conversions).
std::string formatMagnitude(double magnitude, char conversion, int precision, bool alternate);

/// The digits of an address: upper-case hexadecimal, at least eight of them.
std::string addressDigits(const void* address);

}  // namespace textformat
