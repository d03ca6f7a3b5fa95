/*
 * Works out what the local player may choose in the lobby, writes the choice into the player's own
 * entry and renders the mission and the host's settings as marked-up text. The list functions
 * offer entries and the choose functions turn a shown index back into a slot, team or colour, so a
 * pair must work from the same header, own entry and players. Nothing is kept between calls: state
 * lives in the arguments, and texts come from the shared Language dictionaries. Entry 0 of the
 * slot and team lists is stored as 0.
 */
#include "game/gui/setup/LobbyChoices.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "common/Language.h"
#include "common/Options.h"
#include "engine/dictionary/Dictionary.h"
#include "game/world/MPlayerHeader.h"

namespace lobby {

namespace {

String uiText(const char* key) { return Language::interfaceTexts.Find(String(key)); }

/// Another player than the own one: the own entry in the list may still be
/// the one before the last choice.
bool isOther(const PlayerInfo& entry, const PlayerInfo& own) {
    return playerinfo::playerId(entry) != playerinfo::playerId(own);
}

// Gives 0 past the end, so a header whose lists are shorter than its slots or teams reads as team
// 0 there.
std::int32_t entryAt(const std::vector<std::int32_t>& list, std::size_t i) { return i < list.size() ? list[i] : 0; }

bool slotTaken(std::int32_t slotId, const PlayerInfo& own, const std::vector<PlayerInfo>& players) {
    for (const PlayerInfo& entry : players)
        if (isOther(entry, own) && entry.slot == slotId) return true;
    return false;
}

/// Appends one printf-formatted line.
void appendLine(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The attribute cannot trail a definition, hence the declaration before it; with it the compiler
// checks each call's arguments against the format. A line is cut at 2047 characters, the buffer
// less its closing null.
void appendLine(std::string& out, const char* format, ...) {
    char line[2048];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    out += line;
}

const char* onOff(bool on) { return on ? "optionsNet_on" : "optionsNet_off"; }

}  // namespace

bool isSlotAvailable(const MPlayerHeader& header, const PlayerInfo& own, const std::vector<PlayerInfo>& players,
                     std::size_t j) {
    if (j >= header.playerIndices.size()) return false;
    // In a skirmish, or in a type-0 game before a team is picked, the slots of all teams are open.
    // Otherwise the slot's team must match: with own team 2 and playerTeams 1, 2 the slot at
    // position 0 is refused and the one at position 1 goes on to the next test.
    const bool anyTeam = header.gameType == MPlayerHeader::Skirmish || (header.gameType == 0 && own.team == 0);
    if (!anyTeam && entryAt(header.playerTeams, j) != own.team) return false;
    const std::int32_t slotId = header.playerIndices[j];
    // The own slot stays on offer even if another entry names it too, provided it passed the team
    // rule.
    if (slotId == own.slot) return true;
    return !slotTaken(slotId, own, players);
}

// Entry n is the nth available slot in header order, and chooseSlot counts the same way to find it
// again. shown stays 0 when the own slot is 0 or not on offer.
ChoiceList slotList(const MPlayerHeader& header, const PlayerInfo& own, const std::vector<PlayerInfo>& players) {
    ChoiceList list;
    list.entries.push_back(uiText("gameSetupAutoSelect"));
    for (std::size_t j = 0; j < header.playerIndices.size(); ++j) {
        if (!isSlotAvailable(header, own, players, j)) continue;
        // A slot without a name still gets an empty entry; leaving it out would shift each later
        // index against chooseSlot.
        list.entries.push_back(j < header.playerNames.size() ? header.playerNames[j] : String());
        if (own.slot != 0 && header.playerIndices[j] == own.slot)
            list.shown = static_cast<std::int32_t>(list.entries.size()) - 1;
    }
    return list;
}

void chooseSlot(const MPlayerHeader& header, PlayerInfo& own, const std::vector<PlayerInfo>& players,
                std::int32_t shown) {
    std::int32_t chosen = shown;
    std::int32_t position = -1;
    // Counts available slots up to the shown one. With playerIndices 3, 5, 7 and slot 5 held by
    // another player, index 2 is reached at position 2, so chosen becomes the slot id 7 and not
    // the index.
    if (shown > 0) {
        std::int32_t counted = 0;
        for (std::size_t j = 0; j < header.playerIndices.size(); ++j) {
            if (!isSlotAvailable(header, own, players, j)) continue;
            if (++counted == shown) {
                chosen = header.playerIndices[j];
                position = static_cast<std::int32_t>(j);
                break;
            }
        }
    }
    // The team is the chosen slot's own, found by its place in the header:
    // slot ids need not follow the order of the slots.
    if (header.gameType == 0 && chosen > 0 && position >= 0)
        own.team = static_cast<std::uint16_t>(entryAt(header.playerTeams, static_cast<std::size_t>(position)));
    // Entry 0 stores 0, the automatic slot, and leaves the team as it was.
    playerinfo::missionSlot(own) = static_cast<std::uint8_t>(chosen);
}

ChoiceList teamList(const MPlayerHeader& header, const PlayerInfo& own) {
    ChoiceList list;
    list.entries.push_back(uiText(header.isTeamGame() ? "gameSetupAutoSelect" : "gameSetupNoTeam"));
    for (const String& name : header.teamNames) list.entries.push_back(missionString(name));
    if (own.team >= 1 && own.team < list.entries.size()) list.shown = own.team;
    return list;
}

void chooseTeam(const MPlayerHeader& header, PlayerInfo& own, std::int32_t shown) {
    std::int32_t team = shown;
    // Entry 0 stores team 0; the others go through teamNumbers, one lower because of entry 0. With
    // teamNumbers 1, 2 entry 2 stores team 2, while an entry 3 would store 0.
    if (shown >= 1) team = entryAt(header.teamNumbers, static_cast<std::size_t>(shown - 1));
    own.team = static_cast<std::uint16_t>(team);
    // The slots on offer depend on the team, so the slot held before may no longer be one of them.
    playerinfo::missionSlot(own) = 0;
}

// With own colour 3 and other players on 0 and 5 the numbers run 1, 2, 3, 4, 6 and on to 15, and
// shown is 2, the position of the 3.
ColourChoice colourList(const PlayerInfo& own, const std::vector<PlayerInfo>& players) {
    ColourChoice choice;
    for (std::int32_t c = 0; c < 16; ++c) {
        bool free = c == own.colourIndex;
        if (!free) {
            free = true;
            for (const PlayerInfo& entry : players)
                if (isOther(entry, own) && entry.colourIndex == c) free = false;
        }
        if (!free) continue;
        if (c == own.colourIndex) choice.shown = static_cast<std::int32_t>(choice.numbers.size());
        choice.numbers.push_back(c);
    }
    return choice;
}

void chooseColour(const ColourChoice& offered, PlayerInfo& own, std::int32_t shown) {
    // An index outside the offer leaves the colour alone. The offer is taken as given and not
    // tested against the players again.
    if (shown < 0 || static_cast<std::size_t>(shown) >= offered.numbers.size()) return;
    own.colourIndex = offered.numbers[static_cast<std::size_t>(shown)];
}

String missionString(const String& stored) {
    const Dictionary* texts = Language::missionTexts();
    if (texts == nullptr) return stored;
    const String text = texts->Find(stored);
    return text.empty() ? stored : text;
}

// The id is searched for in playerIndices and the name read at the same position, since ids need
// not match positions. An unknown id or a slot without a name gives an empty text.
String slotText(const MPlayerHeader& header, const PlayerInfo& entry) {
    if (entry.slot == 0) return uiText("gameSetupAutoSelect");
    for (std::size_t j = 0; j < header.playerIndices.size(); ++j)
        if (header.playerIndices[j] == entry.slot)
            return j < header.playerNames.size() ? header.playerNames[j] : String();
    return String();
}

String teamText(const MPlayerHeader& header, const PlayerInfo& entry) {
    if (entry.team == 0) return uiText(header.isTeamGame() ? "gameSetupAutoSelect" : "gameSetupNoTeam");
    // teamNumbers gives the position and teamNames the name there; a number that is not listed
    // gives an empty text.
    for (std::size_t i = 0; i < header.teamNumbers.size(); ++i)
        if (header.teamNumbers[i] == entry.team)
            return i < header.teamNames.size() ? missionString(header.teamNames[i]) : String();
    return String();
}

String pointsLimitUnitText(const MPlayerHeader& header) {
    switch (header.gameType) {
        case 0: {
            // Only a type-0 mission may bring its own word for the points; without one it uses the
            // skirmish word.
            const Dictionary* texts = Language::missionTexts();
            const String own = texts != nullptr ? texts->Find(String("optionsNet_pointsLimit_custom")) : String();
            return own.empty() ? uiText("optionsNet_pointsLimit_skirmish") : own;
        }
        case 1:
            return uiText("optionsNet_pointsLimit_skirmish");
        case 2:
            return uiText("optionsNet_pointsLimit_assault");
        case 3:
            return uiText("optionsNet_pointsLimit_ctf");
        case 4:
            return uiText("optionsNet_pointsLimit_scavenger");
        default:
            return String();
    }
}

// Builds the text line by line in out through four helpers that differ in the value they take; of
// these only lineA puts a colon after the label.
String gameDescription(const MPlayerHeader& header, const GameSettings& settings) {
    std::string out;
    const auto label = [](const char* key) { return uiText(key); };
    const auto lineA = [&](const char* key, const String& value) {
        appendLine(out, "<Fy>%s:<C-> %s\n", label(key).c_str(), value.c_str());
    };
    const auto lineC = [&](const char* key, const String& value) {
        appendLine(out, "<Fy>%s<C-> %s\n", label(key).c_str(), value.c_str());
    };
    const auto lineD = [&](const char* key, std::int32_t value) {
        appendLine(out, "<Fy>%s<C-> %d\n", label(key).c_str(), value);
    };
    const auto lineE = [&](const char* key, double value) {
        appendLine(out, "<Fy>%s<C-> %.02f\n", label(key).c_str(), value);
    };

    lineA("optionsNet_gameType", gameTypeName(header.gameType));
    appendLine(out, "<Fy>%s:<C-> %d\n", label("mission_maxPlayers").c_str(), header.maxPlayers);
    lineA("mission_name", missionString(header.mapNameKey));
    lineA("mission_author", missionString(header.mapAuthorKey));
    lineA("mission_description", missionString(header.mapDescriptionKey));
    out += "\n";

    // A value outside the known ones gives a null key and the line is left out; bandwidth and line
    // of sight work the same way.
    const char* turnBased = settings.turnBasedMulti == 0   ? "optionsGame_turnBased_off"
                            : settings.turnBasedMulti == 1 ? "optionsGame_turnBased_on"
                            : settings.turnBasedMulti == 2 ? "optionsGame_turnBased_team"
                                                           : nullptr;
    if (turnBased != nullptr) lineA("optionsGame_turnBased", uiText(turnBased));
    const char* bandwidth = settings.bandwidth == 2    ? "optionsNet_bandwidth_hi"
                            : settings.bandwidth == 4  ? "optionsNet_bandwidth_med"
                            : settings.bandwidth == 8  ? "optionsNet_bandwidth_lo"
                            : settings.bandwidth == 16 ? "optionsNet_bandwidth_slo"
                                                       : nullptr;
    if (bandwidth != nullptr) lineA("optionsNet_bandwidth", uiText(bandwidth));
    const char* sight = settings.lineOfSightType == 0   ? "optionsNet_LOS_squad"
                        : settings.lineOfSightType == 1 ? "optionsNet_LOS_team"
                        : settings.lineOfSightType == 2 ? "optionsNet_LOS_all"
                                                        : nullptr;
    if (sight != nullptr) lineA("optionsNet_LOS", uiText(sight));
    String violenceKey;
    // Levels are stored from 0 and their keys count from 1: level 0 reads
    // optionsGame_violenceLevel_1.
    violenceKey.format("optionsGame_violenceLevel_%d", settings.violenceLevel + 1);
    lineA("optionsGame_violenceLevel", Language::interfaceTexts.Find(violenceKey));
    lineD("optionsNet_gamePoints", settings.gamePoints);

    const float hour = settings.timeOfDay;
    // Tested in rising order, so each bound belongs to the later name: 6.5 is tod_predawn, 7 is
    // tod_day and 18 is tod_night. Exactly 0 must be caught first or it would read as tod_predawn.
    const char* tod = hour == 0.0f   ? "tod_default"
                      : hour < 0.0f  ? "tod_random"
                      : hour < 7.0f  ? "tod_predawn"
                      : hour < 13.0f ? "tod_day"
                      : hour < 18.0f ? "tod_evening"
                                     : "tod_night";
    lineC("optionsNet_timeOfDay", uiText(tod));
    lineE("optionsNet_friendlyFire", settings.friendlyFire);
    // The speed is listed only with turn-based play off, and the turn time limit further down only
    // with it on.
    if (settings.turnBasedMulti == 0) lineE("optionsNet_ctbSpeed", settings.ctbSpeed);
    lineC("optionsNet_teamObserver", uiText(onOff(settings.spectateAlliesOnly)));
    lineC("optionsNet_allowXP", uiText(onOff(settings.allowXP)));
    lineC("optionsNet_customChars", uiText(onOff(settings.customChars)));
    lineD("optionsNet_maxMembers", settings.maxSquadMembers);
    out += "\n";
    lineD("optionsNet_numGames", settings.numGames);
    if (header.hasPointsLimit())
        appendLine(out, "<Fy>%s<C-> %d %s\n", label("optionsNet_pointsLimit").c_str(), settings.pointsLimit,
                   pointsLimitUnitText(header).c_str());
    if (settings.turnBasedMulti != 0) {
        if (settings.turnTimeLimitOn)
            appendLine(out, "<Fy>%s<C-> %d %s\n", label("optionsNet_turnTimeLimitOn").c_str(), settings.turnTimeLimit,
                       uiText("abrev_seconds").c_str());
        else
            lineC("optionsNet_turnTimeLimitOn", uiText("optionsNet_off"));
    }
    if (settings.gameTimeLimitOn) {
        // A limit outside the int range is clamped before it is truncated.
        const float limit = settings.gameTimeLimit;
        const std::int64_t t = limit > 2.0e9f    ? 2000000000
                               : limit < -2.0e9f ? -2000000000
                                                 : static_cast<std::int64_t>(limit);
        // Seconds become minutes, whole when they divide evenly after the fraction is dropped:
        // 120.5 gives 2, while 90 leaves 30 over and prints as 1.50.
        if (t % 60 == 0)
            appendLine(out, "<Fy>%s<C-> %d %s\n", label("optionsNet_gameTimeLimitOn").c_str(),
                       static_cast<std::int32_t>(t / 60), uiText("abrev_minutes").c_str());
        else
            appendLine(out, "<Fy>%s<C-> %.02f %s\n", label("optionsNet_gameTimeLimitOn").c_str(),
                       static_cast<double>(limit * 0.016666668f), uiText("abrev_minutes").c_str());
    } else {
        lineC("optionsNet_gameTimeLimitOn", uiText("optionsNet_off"));
    }
    return String(out.c_str());
}

}  // namespace lobby
