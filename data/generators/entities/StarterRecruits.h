#pragma once
// The starter campaign's recruits: the characters its recruit master offers;
// and its premade characters, whom a new game's character selection offers.
// The template generator writes one template under entities/recruits/ for
// each recruit and under entities/premades/ for each premade; the recruit art
// generator draws a recruit's portrait under gui/char/ by its name, the game
// bar and selection art generators a premade's portrait and big picture.

#include <cstdint>
#include <string>

#include "ReadyMadeCharacters.h"

namespace starterrecruits {

struct Recruit {
    /// The display name, which also names the template and the portrait.
    const char* name;
    const char* race;
    const char* rank;
    std::int32_t experience;
    /// The stats, in the order of the seven.
    std::int32_t stats[7];
    std::int32_t hitPoints;
    /// The skills the character has tagged.
    const char* tags[3] = {};
    /// What a recruit carries when hired: a weapon of its tagged skill. The
    /// premades' kit is given by the new campaign's groups of their tags.
    readymade::Kit kit = readymade::Kit::None;
};

// The last one outranks a new leader: the recruit master offers him only to
// a leader of his rank or above.
inline constexpr Recruit kRecruits[] = {
    {"Orla", "Human", "Recruit", 0, {5, 6, 5, 5, 6, 6, 5}, 40, {"smallGuns"}, readymade::Kit::Rifle},
    {"Tamsin", "Human", "Private", 250, {6, 5, 6, 4, 5, 5, 5}, 45, {"smallGuns"}, readymade::Kit::Pistol},
    {"Issek", "Sereth", "Private", 100, {4, 7, 4, 5, 6, 6, 5}, 35, {"energyWeapons"}, readymade::Kit::Laser},
    {"Gorrum", "Brakka", "Recruit", 0, {7, 4, 7, 3, 3, 4, 5}, 60, {"smallGuns"}, readymade::Kit::Shotgun},
    {"Mardek", "Human", "Sergeant", 2000, {6, 6, 6, 6, 6, 5, 5}, 50, {"smallGuns"}, readymade::Kit::Smg},
};

inline std::string templatePath(const Recruit& recruit) {
    return std::string("entities/recruits/") + recruit.name + ".ent";
}

/// The premades: a human and a Sereth with their race template's stats, each
/// with a name of its own (the selection shows it, the squad carries it) and
/// three tagged skills, whose kit groups a new campaign gives them.
inline constexpr Recruit kPremades[] = {
    {"Wren", "Human", "Recruit", 0, {5, 5, 5, 5, 5, 5, 5}, 40, {"smallGuns", "firstAid", "lockpick"}},
    {"Vesh", "Sereth", "Recruit", 0, {4, 6, 4, 5, 6, 6, 5}, 35, {"energyWeapons", "sneak", "science"}},
};

inline std::string premadePath(const Recruit& premade) {
    return std::string("entities/premades/") + premade.name + ".ent";
}

}  // namespace starterrecruits
