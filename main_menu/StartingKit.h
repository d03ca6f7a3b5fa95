#pragma once
// What the first character of a new campaign takes along: one group every
// character gets (weapon, healing item, armour, ammunition, a drink, a food)
// and one group for each of the eighteen skills, given when it is tagged.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/map/EntityHandle.h"
#include "engine/string/String.h"

namespace startingkit {

/// One item of the kit: its template, its stack count and the slot it is
/// equipped in (kCarried for none).
struct KitRow {
    const char* templatePath;
    std::int32_t count;
    std::int32_t equipSlot;
};

inline constexpr std::int32_t kCarried = -1;
inline constexpr std::size_t kGroupCount = 19;
inline constexpr std::size_t kRowCount = 50;

/// The rows of a group: 0 is the one every character gets, 1 + i the one of skill i.
std::span<const KitRow> group(std::size_t index);

/// Every template path the kit names, once each, in table order.
std::span<const char* const> templatePaths();

}  // namespace startingkit

/// Gives the character one item: made from the template, its count set,
/// put into the inventory and, for a slot of 0 or more, equipped there. A
/// template that cannot be made gives nothing; an item the inventory refuses
/// is removed again rather than left in the World with no owner.
void giveStartingItem(EntityHandle character, const String& templatePath, std::int32_t count, std::int32_t equipSlot);

/// The first group, then the group of every skill the character has tagged.
void giveStartingKit(EntityHandle character);
