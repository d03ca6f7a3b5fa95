/*
 * Holds the fixed tint tables, written as bytes and percentages and converted by one constexpr
 * helper. With constant arguments the tables are ready before any dynamic initialiser runs, so
 * other static objects may read them.
 */
#include "common/colours/ColourTables.h"

namespace {

/// Bytes and the two slider percentages in record order.
constexpr TintEntry colour(int red, int green, int blue, int first, int second) {
    // For example colour(220, 200, 100, 75, 50) gives about 0.863, 0.784 and 0.392 with levelA
    // 0.75 and levelS 0.5.
    TintEntry entry;
    entry.color = ColorVector(static_cast<float>(red) / 255.0f, static_cast<float>(green) / 255.0f,
                              static_cast<float>(blue) / 255.0f);
    entry.levelA = static_cast<float>(first) * 0.01f;
    entry.levelS = static_cast<float>(second) * 0.01f;
    return entry;
}

}  // namespace

namespace Tables {

// The header's extern declaration gives these const arrays external linkage; without it they would
// be private to this source file. The array size is fixed there too: a row too many fails to
// compile, but a missing one silently leaves a default entry at the end.
const std::array<TintEntry, 9> hairColourTable = {
    colour(255, 240, 20, 75, 50), colour(220, 200, 100, 75, 50), colour(150, 110, 50, 75, 50),
    colour(100, 80, 35, 75, 50),  colour(255, 70, 35, 75, 50),   colour(255, 145, 20, 75, 50),
    colour(45, 35, 15, 75, 50),   colour(0, 0, 0, 100, 100),     colour(255, 255, 255, 100, 100),
};

const std::array<TintEntry, 8> skinColourTable = {
    colour(255, 200, 120, 75, 50), colour(200, 150, 90, 75, 50),    colour(125, 80, 20, 75, 50),
    colour(50, 30, 10, 75, 50),    colour(255, 255, 125, 75, 50),   colour(255, 130, 130, 75, 50),
    colour(160, 255, 130, 75, 50), colour(255, 255, 255, 100, 100),
};

// The row order is the colour number, because playerColours indexes this table directly; number 5
// is the pure blue. Its mask of four bits relies on there being exactly sixteen rows.
const std::array<TintEntry, 16> teamColourTable = {
    colour(255, 0, 0, 75, 50),    colour(255, 135, 0, 100, 50),   colour(255, 255, 45, 75, 50),
    colour(0, 255, 0, 75, 50),    colour(0, 255, 255, 50, 50),    colour(0, 0, 255, 75, 50),
    colour(135, 90, 255, 75, 50), colour(255, 160, 175, 100, 50), colour(255, 255, 255, 75, 100),
    colour(128, 67, 0, 100, 50),  colour(90, 90, 90, 75, 100),    colour(0, 65, 0, 75, 50),
    colour(0, 65, 128, 75, 50),   colour(255, 128, 120, 75, 100), colour(62, 0, 128, 75, 50),
    colour(128, 0, 62, 100, 50),
};

const std::array<TintEntry, 8> baseColourTable = {
    colour(255, 255, 0, 50, 50), colour(15, 150, 0, 50, 50), colour(0, 35, 140, 50, 50),    colour(220, 130, 0, 75, 50),
    colour(0, 160, 255, 25, 50), colour(150, 0, 0, 50, 50),  colour(200, 120, 255, 50, 50), colour(0, 0, 0, 50, 50),
};

const std::array<TintEntry, 8> encounterColourTable = {
    colour(150, 40, 30, 75, 50), colour(60, 90, 40, 75, 50),   colour(120, 100, 60, 75, 50),
    colour(40, 60, 110, 75, 50), colour(90, 90, 90, 75, 100),  colour(130, 70, 20, 75, 50),
    colour(80, 30, 90, 75, 50),  colour(30, 30, 30, 100, 100),
};

}  // namespace Tables
