#pragma once
// Colour values: Color, the 8-bit-per-channel pixel value with alpha, and
// ColorVector, the float colour of lights, shading and interface colours.

#include <cstdint>

/// Four bytes blue, green, red, alpha; read as one little-endian word alpha is
/// in bits 24-31 and blue in bits 0-7, the layout of a 32-bit image pixel.
struct Color {
    // Short field names: the full channel names are the named colours below.
    std::uint8_t b = 0;  ///< blue
    std::uint8_t g = 0;  ///< green
    std::uint8_t r = 0;  ///< red
    std::uint8_t a = 0;  ///< alpha, 255 opaque

    constexpr Color() = default;
    constexpr Color(std::uint8_t blue, std::uint8_t green, std::uint8_t red, std::uint8_t alpha)
        : b(blue), g(green), r(red), a(alpha) {}

    /// The colour as its little-endian 32-bit word.
    constexpr std::uint32_t word() const {
        return std::uint32_t{b} | std::uint32_t{g} << 8 | std::uint32_t{r} << 16 | std::uint32_t{a} << 24;
    }
    static constexpr Color fromWord(std::uint32_t w) {
        return Color(static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8),
                     static_cast<std::uint8_t>(w >> 16), static_cast<std::uint8_t>(w >> 24));
    }

    /// Treats the colour as premultiplied by alpha and answers the straight,
    /// opaque colour. An alpha below the largest channel is raised to it.
    Color unpremultiply(std::uint8_t& alpha) const;

    friend constexpr bool operator==(const Color& a, const Color& b) = default;

    static const Color black;
    static const Color white;
    static const Color gray;
    static const Color red;
    static const Color green;
    static const Color blue;
    static const Color yellow;
    static const Color cyan;
    static const Color magenta;
};

inline constexpr Color Color::black{0, 0, 0, 255};
inline constexpr Color Color::white{255, 255, 255, 255};
inline constexpr Color Color::gray{127, 127, 127, 255};
inline constexpr Color Color::red{0, 0, 255, 255};
inline constexpr Color Color::green{0, 255, 0, 255};
inline constexpr Color Color::blue{255, 0, 0, 255};
inline constexpr Color Color::yellow{0, 255, 255, 255};
inline constexpr Color Color::cyan{255, 255, 0, 255};
inline constexpr Color Color::magenta{255, 0, 255, 255};

/// Red, green, blue as floats, 1.0 full intensity. Values outside 0..1 are
/// allowed while a computation runs; normalized() brings them back.
struct ColorVector {
    float r = 0.0f;  ///< red
    float g = 0.0f;  ///< green
    float b = 0.0f;  ///< blue

    constexpr ColorVector() = default;
    constexpr ColorVector(float red, float green, float blue) : r(red), g(green), b(blue) {}

    /// Clamped into 0..1, the overflow of one or two channels shared by the others.
    ColorVector normalized() const;
    /// Scaled by 1 + a (a >= 0) or 1 / (1 - a) (a < 0), then normalized.
    ColorVector brightened(float a) const;

    friend constexpr bool operator==(const ColorVector& a, const ColorVector& b) = default;

    static const ColorVector black;
    static const ColorVector white;
    static const ColorVector gray;
    static const ColorVector red;
    static const ColorVector green;
    static const ColorVector blue;
    static const ColorVector yellow;
    static const ColorVector cyan;
    static const ColorVector magenta;
};

inline constexpr ColorVector ColorVector::black{0.0f, 0.0f, 0.0f};
inline constexpr ColorVector ColorVector::white{1.0f, 1.0f, 1.0f};
inline constexpr ColorVector ColorVector::gray{0.5f, 0.5f, 0.5f};
inline constexpr ColorVector ColorVector::red{1.0f, 0.0f, 0.0f};
inline constexpr ColorVector ColorVector::green{0.0f, 1.0f, 0.0f};
inline constexpr ColorVector ColorVector::blue{0.0f, 0.0f, 1.0f};
inline constexpr ColorVector ColorVector::yellow{1.0f, 1.0f, 0.0f};
inline constexpr ColorVector ColorVector::cyan{0.0f, 1.0f, 1.0f};
inline constexpr ColorVector ColorVector::magenta{1.0f, 0.0f, 1.0f};
