/*
 * Resolves a player selection in two ways: as one line of text and as a list of player records.
 * Both functions switch on the selection's kind and take its player as the reference; the text
 * needs only that player's name, while the list tests the World's players against it one by one.
 * Neither keeps anything between calls, so an answer reflects the World at the moment of asking.
 */
#include "game/world/PlayerSelections.h"

#include "game/world/World.h"

namespace {

/// The name of the World's player at the index; "" when there is none.
String playerName(std::int32_t index) {
    if (theWorld == nullptr || index < 0 || static_cast<std::size_t>(index) >= theWorld->players.size())
        return String();
    return theWorld->players[static_cast<std::size_t>(index)].name;
}

}  // namespace

String playerSelectionText(const PlayerSelection& selection) {
    const char* prefix = nullptr;
    switch (selection.kind) {
        case PlayerSelection::All:
            return String("All players");
        case PlayerSelection::One:
            prefix = "";
            break;
        case PlayerSelection::AlliesOf:
            prefix = "Allies of ";
            break;
        case PlayerSelection::EnemiesOf:
            prefix = "Enemies of ";
            break;
        case PlayerSelection::NeutralTo:
            prefix = "Neutral to ";
            break;
        default:
            // A kind outside the enum gives empty text without a name, and selectedPlayers takes
            // nobody for it.
            return String();
    }
    return String(prefix) + playerName(selection.player);
}

PlayerList selectedPlayers(const PlayerSelection& selection) {
    PlayerList list;
    if (theWorld == nullptr) return list;
    const auto count = static_cast<std::int32_t>(theWorld->players.size());
    const std::int32_t reference = selection.player;
    for (std::int32_t i = 0; i < count; ++i) {
        // getRelation answers 0 for a reference outside the list, so "Neutral to" such a player takes everyone.
        const std::int32_t relation = theWorld->getRelation(reference, i);
        bool take = false;
        switch (selection.kind) {
            case PlayerSelection::All:
                take = true;
                break;
            case PlayerSelection::One:
                take = i == reference;
                break;
            case PlayerSelection::AlliesOf:
                // The reference is left out by index, whatever its relation to itself. With
                // reference 2 and relations 1, 0, (itself), -1, allies gives player 0, neutral
                // gives player 1 and enemies gives player 3.
                take = relation > 0 && i != reference;
                break;
            case PlayerSelection::EnemiesOf:
                take = relation < 0 && i != reference;
                break;
            case PlayerSelection::NeutralTo:
                take = relation == 0 && i != reference;
                break;
            default:
                break;
        }
        if (take) list.push_back(&theWorld->players[static_cast<std::size_t>(i)]);
    }
    return list;
}
