#pragma once
// The ready-made multiplayer characters: one for every name of the built-in
// list (entities/mplayer). The character generator writes a character file
// for each, the recruit art generator a portrait under gui/char/ by its
// display name. Sheets and kit differ so squads of many prices can be made.

#include <cstdint>
#include <string>

namespace readymade {

/// What a character carries into a game; the starter item templates make it.
enum class Kit : std::uint8_t { None, Pistol, Rifle, Smg, Shotgun, Heavy, Laser, Medic, Blades };

struct Character {
    /// The name of the built-in list, which names the files.
    const char* name;
    const char* displayName;
    const char* race;
    std::int32_t sex;  // 0 male, 1 female
    /// Empty stats (all 0) keep a fresh character's sheet.
    std::int32_t stats[7];
    std::int32_t experience;
    std::int32_t hitPoints;
    Kit kit;
};

// The first three are plain fighters: a fresh sheet and empty hands.
inline constexpr Character kCharacters[] = {
    {"mp_hm04", "Hale", "Human", 0, {}, 0, 0, Kit::None},
    {"mp_hf02", "Fenna", "Human", 1, {}, 0, 0, Kit::None},
    {"mp_br01", "Brak", "Human", 0, {}, 0, 0, Kit::None},
    {"mp_dc02", "Dace", "Human", 0, {6, 6, 5, 5, 5, 6, 5}, 1000, 45, Kit::Rifle},
    {"mp_dc04", "Dorra", "Human", 1, {5, 7, 5, 5, 6, 6, 5}, 0, 40, Kit::Smg},
    {"mp_dg01", "Rook", "Dog", 0, {4, 7, 5, 3, 2, 7, 5}, 0, 30, Kit::None},
    {"mp_go01", "Grell", "Brakka", 0, {8, 4, 8, 3, 3, 4, 5}, 2000, 70, Kit::Heavy},
    {"mp_go02", "Gosk", "Brakka", 0, {7, 4, 7, 3, 3, 5, 5}, 0, 60, Kit::Shotgun},
    {"mp_go03", "Garra", "Brakka", 1, {7, 5, 7, 3, 3, 4, 5}, 500, 60, Kit::Blades},
    {"mp_go04", "Gunt", "Brakka", 0, {7, 4, 7, 4, 3, 4, 5}, 1000, 65, Kit::Rifle},
    {"mp_hf03", "Ilsa", "Human", 1, {4, 6, 5, 6, 6, 6, 5}, 0, 38, Kit::Pistol},
    {"mp_hf06", "Maren", "Human", 1, {4, 5, 5, 5, 8, 6, 5}, 250, 40, Kit::Medic},
    {"mp_hf08", "Nessa", "Human", 1, {5, 8, 5, 5, 5, 6, 5}, 2000, 45, Kit::Rifle},
    {"mp_hf09", "Odile", "Human", 1, {5, 7, 5, 6, 7, 6, 5}, 4000, 45, Kit::Laser},
    {"mp_hf10", "Petra", "Human", 1, {6, 5, 6, 5, 5, 6, 5}, 500, 45, Kit::Shotgun},
    {"mp_hf11", "Quill", "Human", 1, {5, 6, 5, 5, 5, 8, 5}, 1000, 40, Kit::Smg},
    {"mp_hf12", "Rhea", "Human", 1, {6, 5, 6, 5, 4, 8, 5}, 0, 42, Kit::Blades},
    {"mp_hf13", "Sable", "Human", 1, {8, 5, 7, 5, 5, 5, 5}, 6000, 55, Kit::Heavy},
    {"mp_hf14", "Tova", "Human", 1, {5, 6, 5, 6, 6, 6, 6}, 250, 40, Kit::Pistol},
    {"mp_hf15", "Vela", "Human", 1, {6, 9, 6, 6, 6, 7, 5}, 9000, 50, Kit::Rifle},
    {"mp_hm05", "Aldo", "Human", 0, {5, 5, 5, 5, 5, 5, 5}, 0, 40, Kit::Pistol},
    {"mp_hm07", "Bram", "Human", 0, {7, 5, 6, 4, 4, 5, 5}, 250, 48, Kit::Shotgun},
    {"mp_hm08", "Corin", "Human", 0, {6, 7, 6, 5, 5, 5, 5}, 500, 45, Kit::Rifle},
    {"mp_hm09", "Dunstan", "Human", 0, {5, 5, 6, 5, 8, 5, 5}, 1000, 45, Kit::Medic},
    {"mp_hm11", "Emrys", "Human", 0, {6, 6, 6, 5, 5, 7, 5}, 2000, 48, Kit::Smg},
    {"mp_hm12", "Fitch", "Human", 0, {6, 5, 5, 5, 4, 8, 6}, 0, 42, Kit::Blades},
    {"mp_hm13", "Gideon", "Human", 0, {8, 5, 8, 4, 5, 5, 5}, 4000, 60, Kit::Heavy},
    {"mp_hm14", "Harl", "Human", 0, {5, 8, 6, 5, 8, 6, 5}, 6000, 50, Kit::Laser},
    {"mp_hm16", "Ivo", "Human", 0, {7, 9, 7, 6, 6, 7, 6}, 9000, 55, Kit::Rifle},
    {"mp_ra03", "Ssiv", "Sereth", 0, {4, 7, 4, 5, 7, 6, 5}, 1000, 35, Kit::Laser},
    {"mp_ra04", "Ysra", "Sereth", 1, {4, 7, 4, 5, 6, 7, 5}, 500, 35, Kit::Rifle},
    {"mp_ra05", "Thessa", "Sereth", 1, {4, 6, 4, 6, 8, 6, 5}, 0, 35, Kit::Medic},
    {"mp_robby1", "Cog", "Gearframe", 0, {6, 6, 6, 2, 6, 4, 5}, 0, 55, Kit::None},
    {"mp_robby2", "Rivet", "Gearframe", 0, {7, 6, 7, 2, 6, 4, 5}, 2000, 60, Kit::Smg},
    {"mp_sm02", "Mogg", "Vorrak", 0, {8, 5, 7, 1, 2, 5, 5}, 0, 70, Kit::None},
    {"mp_sm03", "Krull", "Vorrak", 0, {9, 5, 8, 1, 2, 5, 5}, 1000, 80, Kit::None},
    {"mp_sm05", "Vask", "Vorrak", 0, {9, 6, 9, 2, 2, 6, 5}, 4000, 90, Kit::None},
    {"mp_tr01", "Fang", "Wolf", 0, {5, 7, 5, 3, 2, 7, 5}, 0, 32, Kit::None},
    {"mp_tr02", "Ash", "Wolf", 1, {4, 8, 5, 3, 2, 7, 5}, 0, 30, Kit::None},
};

/// How many of the list had their portraits drawn with the game bar's art.
inline constexpr int kPortraitsDrawnElsewhere = 3;

inline std::string characterPath(const Character& c) { return std::string("entities/mplayer/") + c.name + ".chr"; }

}  // namespace readymade
