#pragma once
// The game's random number generators. `Random` drives everything that must
// come out the same on every machine of a networked game; `Random32` only
// feeds the developer grapher.

#include <array>
#include <cstdint>

/// 32-bit linear congruential generator with 15 bits of output.
class Random {
public:
    /// The scale from a 15-bit draw to [0, 1).
    static constexpr float kUnitScale = 0.000030518f;

    Random() = default;
    explicit Random(std::uint32_t initialSeed) : seed(initialSeed) {}

    /// Advances the seed and answers 0 to 32767.
    int next() {
        seed = seed * 214013u + 2531011u;
        return static_cast<int>((seed >> 16) & 0x7FFFu);
    }
    /// 0 to 0.99998, never 1.
    float unit() { return static_cast<float>(next()) * kUnitScale; }
    float range(float lo, float hi);
    /// A normally distributed value from two draws.
    float normal();
    /// A normal value mapped so that -spread..+spread covers [lo, hi], clamped to it.
    float clampedNormal(float lo, float hi, float spread);

    /// Owners read and write the seed directly.
    std::uint32_t seed = 0;
};

/// Subtractive lagged-Fibonacci generator with 32-bit output.
class Random32 {
public:
    Random32() = default;
    explicit Random32(std::int32_t s) { seed(s); }

    void seed(std::int32_t s);
    std::int32_t seedValue() const { return seed_; }

    /// The next 32-bit draw.
    std::uint32_t draw() {
        next_ = (next_ + 1) % kTableSize;
        lagged_ = (lagged_ + 1) % kTableSize;
        table_[next_] -= table_[lagged_];
        return table_[next_];
    }
    /// A value in [0, 1).
    float unit();
    float range(float lo, float hi);

private:
    static constexpr int kTableSize = 55;
    std::int32_t seed_ = 0;
    std::array<std::uint32_t, kTableSize> table_{};
    int next_ = 0;
    int lagged_ = 31;
};
