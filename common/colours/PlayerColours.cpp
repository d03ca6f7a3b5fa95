/*
 * Picks a team colour by masking the number, so 17 gives entry 1 and -1 gives entry 15.
 */
#include "common/colours/PlayerColours.h"

#include "common/colours/ColourTables.h"

const ColourEntry& playerColours(std::int32_t colourNumber) {
    return Tables::teamColourTable[static_cast<std::uint32_t>(colourNumber) & 15u];
}
