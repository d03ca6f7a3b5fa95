#pragma once
// Rows of 32-bit pixels converted to 16-bit 565 or 555 and to 24-bit pixels,
// as setPixel(getPixel()) would store them one by one, on the vector path
// cpuVectorPath() chooses (AVX-512 with byte permutes, or AVX2); the plain
// loops are the reference and every path writes the same bytes.

#include <cstdint>

/// count pixels from source (4 bytes each) to destination (2 or 3 bytes each).
void convertRow32To565(const std::uint8_t* source, std::uint8_t* destination, std::int32_t count);
void convertRow32To555(const std::uint8_t* source, std::uint8_t* destination, std::int32_t count);
void convertRow32To24(const std::uint8_t* source, std::uint8_t* destination, std::int32_t count);

