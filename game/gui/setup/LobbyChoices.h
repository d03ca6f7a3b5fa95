#pragma once
// The lobby's choices for the local player: which mission slots, teams and
// colours are offered given the mission's multiplayer header and what the
// other players hold, what a choice writes into the own entry, and the
// description of the chosen mission and the host's settings.

#include <cstdint>
#include <vector>

#include "engine/string/String.h"
#include "game/net/PlayerInfo.h"

class MPlayerHeader;
struct GameSettings;

namespace lobby {

/// A pull-down's entries and the one shown.
struct ChoiceList {
    std::vector<String> entries;
    std::int32_t shown = 0;
};

/// The free colour numbers in ascending order and the position of the own one.
struct ColourChoice {
    std::vector<std::int32_t> numbers;
    std::int32_t shown = 0;
};

/// Whether the slot at position j of the header may be taken by the own
/// player: the team rule first, then free of every other player.
bool isSlotAvailable(const MPlayerHeader& header, const PlayerInfo& own, const std::vector<PlayerInfo>& players,
                     std::size_t j);
/// "gameSetupAutoSelect", then the names of the available slots as stored.
ChoiceList slotList(const MPlayerHeader& header, const PlayerInfo& own, const std::vector<PlayerInfo>& players);
/// The shown index of the slot list chosen: the own slot (0 automatic), and
/// in a type-0 game the team of that slot.
void chooseSlot(const MPlayerHeader& header, PlayerInfo& own, const std::vector<PlayerInfo>& players,
                std::int32_t shown);

/// "gameSetupAutoSelect" (team game) or "gameSetupNoTeam", then each team's
/// name through the mission texts.
ChoiceList teamList(const MPlayerHeader& header, const PlayerInfo& own);
/// A team chosen puts the player back on the automatic slot.
void chooseTeam(const MPlayerHeader& header, PlayerInfo& own, std::int32_t shown);

/// Colours that no other player holds; the own colour always.
ColourChoice colourList(const PlayerInfo& own, const std::vector<PlayerInfo>& players);
void chooseColour(const ColourChoice& offered, PlayerInfo& own, std::int32_t shown);

/// The text of a mission's string: its mission text, else the string as stored.
String missionString(const String& stored);
/// The slot column of a player row: automatic, the slot's name, or empty.
String slotText(const MPlayerHeader& header, const PlayerInfo& entry);
/// The team column of a player row.
String teamText(const MPlayerHeader& header, const PlayerInfo& entry);

/// The word after the points limit for the mission's game type.
String pointsLimitUnitText(const MPlayerHeader& header);
/// The description list's markup: the mission, then every setting.
String gameDescription(const MPlayerHeader& header, const GameSettings& settings);

}  // namespace lobby
