#pragma once
// The players a trigger's player selection names, resolved against the
// current World, and its one-line text. The selection itself is plain data
// below the World (common/ToolBarValues.h); what reads the World's players
// and relations lives here.

#include <vector>

#include "common/ToolBarValues.h"
#include "engine/string/String.h"

class Player;

/// The World's players, in its order; the records stay the World's.
using PlayerList = std::vector<Player*>;

/// "All players", "<name>", "Allies of <name>", "Enemies of <name>",
/// "Neutral to <name>"; a reference player the World does not have has an empty name.
String playerSelectionText(const PlayerSelection& selection);
/// The selected players in player order. A reference player the World does
/// not have selects nobody, except for "All players" and "Neutral to" (to
/// whom every player is neutral but itself).
PlayerList selectedPlayers(const PlayerSelection& selection);
