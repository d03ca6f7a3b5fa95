#pragma once
// Small pieces the item sources share: the pass-over flag, a flag byte of
// the binary forms, name lists for the field choices, the World's clock and
// a character's perk.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/stream/BIStream.h"
#include "engine/string/String.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/Entity.h"
#include "game/world/World.h"

namespace collectableinternal {

/// Bit 0 of "motileflags": collision and line searches pass the object over.
inline constexpr std::uint16_t kPassedOver = 1;

/// A flag stored as one byte; a failed read leaves it as it was.
inline void readFlag(BIStream& in, bool& value) {
    std::uint8_t byte = 0;
    in.readByte(byte);
    if (!in.failed()) value = byte != 0;
}

inline std::vector<String> names(std::initializer_list<const char*> list) {
    std::vector<String> out;
    for (const char* name : list) out.emplace_back(name);
    return out;
}

/// The World's millisecond clock; 0 without a World.
inline std::int64_t gameClock() { return theWorld != nullptr ? theWorld->gameClock : 0; }

inline bool hasPerk(Entity& character, int perk) { return character.getAttributes().perks[perk] > 0; }

}  // namespace collectableinternal
