#include "common/TintPresets.h"

namespace {

/// Colour bytes and the S and A percentages as the tables give them.
constexpr TintEntry preset(int red, int green, int blue, int sPercent, int aPercent) {
    constexpr float kByte = 0.003921569f;
    TintEntry entry;
    entry.color = ColorVector(static_cast<float>(red) * kByte, static_cast<float>(green) * kByte,
                              static_cast<float>(blue) * kByte);
    entry.levelS = static_cast<float>(sPercent) / 100.0f;
    entry.levelA = static_cast<float>(aPercent) / 100.0f;
    return entry;
}

}  // namespace

const std::array<TintEntry, 8> skinTintPresets = {
    preset(255, 200, 120, 50, 75), preset(200, 150, 90, 50, 75),    preset(125, 80, 20, 50, 75),
    preset(50, 30, 10, 50, 75),    preset(255, 255, 125, 50, 75),   preset(255, 130, 130, 50, 75),
    preset(160, 255, 130, 50, 75), preset(255, 255, 255, 100, 100),
};

const std::array<TintEntry, 9> hairTintPresets = {
    preset(255, 240, 20, 50, 75), preset(220, 200, 100, 50, 75), preset(150, 110, 50, 50, 75),
    preset(100, 80, 35, 50, 75),  preset(255, 70, 35, 50, 75),   preset(255, 145, 20, 50, 75),
    preset(45, 35, 15, 50, 75),   preset(0, 0, 0, 100, 100),     preset(255, 255, 255, 100, 100),
};

const std::array<TintEntry, 8> teamTintPresets = {
    preset(255, 255, 0, 50, 50), preset(15, 150, 0, 50, 50), preset(0, 35, 140, 50, 50),    preset(220, 130, 0, 50, 75),
    preset(0, 160, 255, 50, 25), preset(150, 0, 0, 50, 50),  preset(200, 120, 255, 50, 50), preset(0, 0, 0, 50, 50),
};

std::span<const TintEntry> tintPresetsOfKind(int kind) {
    switch (kind) {
        case 2:
            return skinTintPresets;
        case 3:
            return hairTintPresets;
        case 4:
            return teamTintPresets;
        default:
            return {};
    }
}
