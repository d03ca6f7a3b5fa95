#pragma once
// Rows of 32-bit pixels converted to 16-bit 565 or 555 and to 24-bit pixels,
// as setPixel(getPixel()) would store them one by one. Machines with AVX-512
// byte permutes take a vector loop, chosen at run time; the plain loops are
// the reference and both write the same bytes.

#include <cstdint>

/// count pixels from source (4 bytes each) to destination (2 or 3 bytes each).
void convertRow32To565(const std::uint8_t* source, std::uint8_t* destination, std::int32_t count);
void convertRow32To555(const std::uint8_t* source, std::uint8_t* destination, std::int32_t count);
void convertRow32To24(const std::uint8_t* source, std::uint8_t* destination, std::int32_t count);

/// True when this machine can run the vector loops.
bool rowConvertVectorSupported();
/// True while the conversions take the vector loops; tests switch it off to
/// compare with the plain ones. Turning it on has no effect on a machine
/// without the instructions.
bool rowConvertVectorEnabled();
void setRowConvertVector(bool on);
