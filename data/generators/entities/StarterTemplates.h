#pragma once
// The starter data's entity templates for the items, doors and characters
// that the screens, editors and missions load by path: at least one of every item
// class, a character of each race with a nature of the AI table, and the
// recruit and quartermaster lists that name them.

namespace startertemplates {

inline constexpr const char* kRifle = "entities/items/weapons/rifle.ent";
inline constexpr const char* kPistol = "entities/items/weapons/pistol.ent";
inline constexpr const char* kRifleRounds = "entities/items/ammo/rounds223.ent";
inline constexpr const char* kPistolRounds = "entities/items/ammo/rounds9mm.ent";
inline constexpr const char* kVest = "entities/items/armour/paddedVest.ent";
inline constexpr const char* kMedicalKit = "entities/items/drugs/medicalKit.ent";
inline constexpr const char* kStoreKey = "entities/items/keys/storeRoomKey.ent";
inline constexpr const char* kPressureMine = "entities/items/traps/pressureMine.ent";
inline constexpr const char* kTimerMine = "entities/items/traps/timerMine.ent";
inline constexpr const char* kTriggerMine = "entities/items/traps/triggerMine.ent";
inline constexpr const char* kTrapTrigger = "entities/items/traps/trapTrigger.ent";
inline constexpr const char* kItemTrap = "entities/items/traps/itemTrap.ent";
inline constexpr const char* kDeadboy = "entities/items/traps/deadboy.ent";
inline constexpr const char* kBeacon = "entities/items/traps/beacon.ent";
/// A door of the starter art for the editors to set in a wall's gap; it
/// opens for whoever uses it.
inline constexpr const char* kDoor = "entities/doors/door.ent";
/// The character every squad member of the starter skirmish is made from.
inline constexpr const char* kHumanCharacter = "entities/characters/Human.ent";
/// A human the starter campaign's raiders are made of, called a raider.
inline constexpr const char* kRaiderCharacter = "entities/encounters/raider.ent";

/// The list files: one template path a line.
inline constexpr const char* kRecruitList = "entities/lists/recruits.txt";
inline constexpr const char* kQuartermasterList = "entities/lists/quartermaster.txt";

}  // namespace startertemplates
