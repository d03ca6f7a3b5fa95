#pragma once
// The starter campaign's recruits: the characters its recruit master offers.
// The template generator writes one template under entities/recruits/ for
// each, the recruit art generator a portrait under gui/char/ by its name.

#include <cstdint>
#include <string>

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
};

// The last one outranks a new leader: the recruit master offers him only to
// a leader of his rank or above.
inline constexpr Recruit kRecruits[] = {
    {"Orla", "Human", "Recruit", 0, {5, 6, 5, 5, 6, 6, 5}, 40},
    {"Tamsin", "Human", "Private", 250, {6, 5, 6, 4, 5, 5, 5}, 45},
    {"Issek", "Sereth", "Private", 100, {4, 7, 4, 5, 6, 6, 5}, 35},
    {"Gorrum", "Brakka", "Recruit", 0, {7, 4, 7, 3, 3, 4, 5}, 60},
    {"Mardek", "Human", "Sergeant", 2000, {6, 6, 6, 6, 6, 5, 5}, 50},
};

inline std::string templatePath(const Recruit& recruit) {
    return std::string("entities/recruits/") + recruit.name + ".ent";
}

}  // namespace starterrecruits
