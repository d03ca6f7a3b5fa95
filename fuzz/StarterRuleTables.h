#pragma once
// The starter AI and race tables read into the game data, as the character
// delta fuzz target and its seeds need them. Header-only.

#include "engine/dictionary/Dictionary.h"
#include "game/core/GameData.h"

namespace rulefuzz {

inline void readStarterRuleTables() {
    Dictionary ai;
    Dictionary races;
    ai.parse(starterAiTableText(), String("aitable"));
    races.parse(starterRaceTableText(), String("races"));
    gameData().readAiTable(ai);
    gameData().readRaceTables(races);
}

}  // namespace rulefuzz
