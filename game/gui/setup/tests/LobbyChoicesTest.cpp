// What the lobby offers each player: free mission slots under the team rule,
// the teams, the free colours, what a choice writes into the own entry, the
// texts of a player's row and the description of the game.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/Language.h"
#include "common/Options.h"
#include "engine/dictionary/Dictionary.h"
#include "game/gui/setup/LobbyChoices.h"
#include "game/world/MPlayerHeader.h"

namespace {

// Gives each test a small mission with four slots and two teams, a fixed set of texts and one
// player who has chosen nothing. GoogleTest builds a new fixture for every test, so a test may
// change the header, the texts or the player freely.
class LobbyChoicesTest : public ::testing::Test {
protected:
    LobbyChoicesTest() {
        // Language holds its texts in static state shared by the whole process, so the reset comes
        // before the inserts to keep out what an earlier test left.
        Language::resetForTests();
        for (const auto& [key, text] :
             std::vector<std::pair<const char*, const char*>>{{"gameSetupAutoSelect", "Auto"},
                                                              {"gameSetupNoTeam", "None"},
                                                              {"abrev_minutes", "min"},
                                                              {"abrev_seconds", "s"},
                                                              {"optionsNet_off", "off"},
                                                              {"optionsNet_on", "on"},
                                                              {"optionsNet_bandwidth", "Bandwidth"},
                                                              {"optionsNet_ctbSpeed", "Speed"},
                                                              {"optionsNet_turnTimeLimitOn", "Turn limit"},
                                                              {"optionsNet_gameTimeLimitOn", "Game limit"},
                                                              {"optionsNet_pointsLimit", "Points"},
                                                              {"optionsNet_pointsLimit_skirmish", "kills"},
                                                              {"mission_name", "Name"},
                                                              {"mission_author", "Author"}})
            Language::interfaceTexts.insert(String(key), String(text));
        // Slot ids out of header order: each slot's team is found by its place.
        header.gameType = 0;
        // Read down the columns: North is slot 2 of team 1, South slot 1 of team 2, East slot 4 of
        // team 2 and West slot 3 of team 1. The expected lists below all follow from this table.
        header.playerNames = {String("North"), String("South"), String("East"), String("West")};
        header.playerIndices = {2, 1, 4, 3};
        header.playerTeams = {1, 2, 2, 1};
        // Only the first name has an entry in the mission texts, so the two names cover both the
        // translated and the untranslated case.
        header.teamNames = {String("team_red"), String("Blue")};
        header.teamNumbers = {1, 2};
        missionTexts.insert(String("team_red"), String("Red"));
        // Language is given the address of the fixture's dictionary, so a text a test inserts
        // later is found as well.
        Language::setMissionTexts(&missionTexts);
        own.setName(String("me"));
        playerinfo::setPlayerId(own, 1);
    }
    // The body runs before the members are destroyed, so Language is reset while the dictionary it
    // was pointed at still exists.
    ~LobbyChoicesTest() override { Language::resetForTests(); }

    /// Another player in the list holding the slot and colour.
    void addOther(std::int32_t slot, std::int32_t colour) {
        PlayerInfo other;
        // Ids start at 10 and grow with the list, so they differ from each other and from the own
        // id 1. That matters because an entry with the own id does not count as another player.
        playerinfo::setPlayerId(other, 10 + static_cast<std::int32_t>(players.size()));
        other.slot = static_cast<std::uint8_t>(slot);
        other.colourIndex = colour;
        players.push_back(other);
    }
    static std::vector<std::string> texts(const std::vector<String>& list) {
        std::vector<std::string> out;
        for (const String& s : list) out.emplace_back(s.c_str());
        return out;
    }

    Dictionary missionTexts;
    MPlayerHeader header;
    PlayerInfo own;
    // The own entry is not in here unless a test adds it.
    std::vector<PlayerInfo> players;
};

// Each case first checks the list offered and the entry shown, then makes a choice and checks the
// slot and team it leaves in the own entry.
TEST_F(LobbyChoicesTest, slotsOfferedShownAndTheTeamAChoiceSetsByGameTypeTeamAndTakenSlots) {
    struct Case {
        std::int32_t type;
        std::uint16_t team;
        std::uint8_t slot;
        // These are slot ids, not places in the header: 1 takes South away, not North.
        std::vector<std::int32_t> takenByOthers;
        std::vector<std::string> offered;
        std::int32_t shown;
        // Both this and the shown value count entries of the offered list, where 0 is the
        // automatic one. In the first case South is taken, so entry 1 is North and the choice
        // gives slot 2.
        std::int32_t choose;
        std::int32_t slotAfter;
        std::int32_t teamAfter;
    };
    const std::vector<Case> cases = {
        // Skirmish: every free slot, whatever the team; the team stays.
        {1, 2, 0, {1}, {"Auto", "North", "East", "West"}, 0, 1, 2, 2},
        // Normal without a team: all; the slot's own team comes with it.
        {0, 0, 0, {}, {"Auto", "North", "South", "East", "West"}, 0, 1, 2, 1},
        {0, 0, 0, {}, {"Auto", "North", "South", "East", "West"}, 0, 3, 4, 2},
        // Normal with a team: only its slots, less the taken ones.
        {0, 2, 0, {4}, {"Auto", "South"}, 0, 1, 1, 2},
        // Back to automatic keeps the team.
        {0, 2, 1, {}, {"Auto", "South", "East"}, 1, 0, 0, 2},
        // Assault and capture the flag without a team: team-0 slots only, none here.
        {2, 0, 0, {}, {"Auto"}, 0, 0, 0, 0},
        {3, 0, 0, {2}, {"Auto"}, 0, 0, 0, 0},
        // The own slot is offered even where another player claims it too.
        {3, 1, 3, {2, 3}, {"Auto", "West"}, 1, 1, 3, 1},
        {4, 1, 2, {2}, {"Auto", "North", "West"}, 1, 2, 3, 1},
        {4, 2, 0, {1, 4}, {"Auto"}, 0, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " team " << c.team << " slot " << int(c.slot));
        // The previous case's choice has changed the own entry and the list still holds its
        // players, so type, team, slot and list are all set anew.
        header.gameType = c.type;
        own.team = c.team;
        own.slot = c.slot;
        players.clear();
        // The list carries the player's own entry too, as a copy with the same id. It must not
        // make the own slot count as taken.
        players.push_back(own);
        for (std::int32_t taken : c.takenByOthers) addOther(taken, 0);
        const lobby::ChoiceList list = lobby::slotList(header, own, players);
        EXPECT_EQ(texts(list.entries), c.offered);
        EXPECT_EQ(list.shown, c.shown);
        lobby::chooseSlot(header, own, players, c.choose);
        EXPECT_EQ(own.slot, c.slotAfter);
        EXPECT_EQ(own.team, c.teamAfter);
    }
}

// Slot 4 is East, which belongs to the very team chosen, and still the slot goes back to 0:
// changing team drops the slot without checking whether it would fit.
TEST_F(LobbyChoicesTest, choosingATeamPutsThePlayerBackOnTheAutomaticSlot) {
    own.slot = 4;
    own.team = 1;
    lobby::chooseTeam(header, own, 2);
    EXPECT_EQ(own.team, 2);
    EXPECT_EQ(own.slot, 0);
    lobby::chooseTeam(header, own, 0);
    EXPECT_EQ(own.team, 0);

    EXPECT_EQ(texts(lobby::teamList(header, own).entries), (std::vector<std::string>{"None", "Red", "Blue"}))
        << "a name with a mission text shows the text, one without shows itself";
    own.team = 2;
    EXPECT_EQ(lobby::teamList(header, own).shown, 2);
}

// The first entry stands for no team and its word depends on the game type: "None" in skirmish,
// "Auto" in assault. It is there even when the mission names no teams.
TEST_F(LobbyChoicesTest, withoutTeamsTheTeamListHoldsOnlyItsFirstEntry) {
    header.teamNames.clear();
    header.teamNumbers.clear();
    header.gameType = 1;
    EXPECT_EQ(texts(lobby::teamList(header, own).entries), std::vector<std::string>{"None"});
    header.gameType = 2;
    EXPECT_EQ(texts(lobby::teamList(header, own).entries), std::vector<std::string>{"Auto"});
}

// Colour 0 is held by another player and drops out. Colour 3 is held by another too but stays
// because it is the own one, and 5 stays because its holder is only the older copy of the own
// entry.
TEST_F(LobbyChoicesTest, coloursOfOthersAreNotOfferedAndTheOwnAlwaysIs) {
    own.colourIndex = 3;
    PlayerInfo staleOwn = own;
    staleOwn.colourIndex = 5;  // the server has not echoed the last choice yet
    players.push_back(staleOwn);
    addOther(0, 0);
    addOther(0, 3);
    const lobby::ColourChoice choice = lobby::colourList(own, players);
    std::vector<std::int32_t> expected = {1, 2, 3};
    for (std::int32_t c = 4; c < 16; ++c) expected.push_back(c);
    EXPECT_EQ(choice.numbers, expected);
    // The shown value is a place in the list, not a colour: the numbers begin 1, 2, 3, so colour 3
    // stands at place 2. In the same way choosing entry 3 below gives colour 4.
    EXPECT_EQ(choice.shown, 2);
    lobby::chooseColour(choice, own, 3);
    EXPECT_EQ(own.colourIndex, 4);
    lobby::chooseColour(choice, own, 99);
    EXPECT_EQ(own.colourIndex, 4) << "an entry past the list changes nothing";
}

// Goes from nothing chosen, through a known slot and team, to ids the mission does not have. Slot
// 9 and team 7 give empty texts, not the automatic word.
TEST_F(LobbyChoicesTest, aRowOfAPlayerWhoChoseNothingShowsAutomaticAndTheTeamWordOfTheGame) {
    PlayerInfo entry;
    header.gameType = 2;
    EXPECT_STREQ(lobby::slotText(header, entry).c_str(), "Auto");
    EXPECT_STREQ(lobby::teamText(header, entry).c_str(), "Auto");
    header.gameType = 1;
    EXPECT_STREQ(lobby::teamText(header, entry).c_str(), "None");
    entry.slot = 4;
    entry.team = 1;
    EXPECT_STREQ(lobby::slotText(header, entry).c_str(), "East");
    EXPECT_STREQ(lobby::teamText(header, entry).c_str(), "Red");
    entry.slot = 9;
    entry.team = 7;
    EXPECT_STREQ(lobby::slotText(header, entry).c_str(), "");
    EXPECT_STREQ(lobby::teamText(header, entry).c_str(), "");
}

class LobbyDescriptionTest : public LobbyChoicesTest {
protected:
    // Builds the text afresh on each call, so a test can change the header or the settings between
    // two checks and see the effect.
    std::string description() { return lobby::gameDescription(header, settings).c_str(); }
    GameSettings settings;
};

// 900 seconds are exactly 15 minutes and print as 15; 930 are 15.5 and print as 15.50. The
// expected line includes the label and the line end, so a stray decimal would fail the match.
TEST_F(LobbyDescriptionTest, aGameTimeInWholeMinutesShowsAnIntegerElseTwoDecimals) {
    settings.gameTimeLimitOn = true;
    for (const auto& [seconds, line] : std::vector<std::pair<float, std::string>>{
             {900.0f, "<Fy>Game limit<C-> 15 min\n"}, {930.0f, "<Fy>Game limit<C-> 15.50 min\n"}}) {
        settings.gameTimeLimit = seconds;
        EXPECT_NE(description().find(line), std::string::npos) << seconds;
    }
    settings.gameTimeLimitOn = false;
    EXPECT_NE(description().find("<Fy>Game limit<C-> off\n"), std::string::npos);
}

TEST_F(LobbyDescriptionTest, turnBasedShowsTheTurnLimitAndNoSpeedAndContinuousTheReverse) {
    settings.turnBasedMulti = 1;
    settings.turnTimeLimitOn = true;
    settings.turnTimeLimit = 45;
    EXPECT_NE(description().find("<Fy>Turn limit<C-> 45 s\n"), std::string::npos);
    // Absence is checked by the label alone, so the line would be caught whatever value it showed.
    EXPECT_EQ(description().find("Speed"), std::string::npos);
    settings.turnTimeLimitOn = false;
    EXPECT_NE(description().find("<Fy>Turn limit<C-> off\n"), std::string::npos);
    settings.turnBasedMulti = 0;
    EXPECT_EQ(description().find("Turn limit"), std::string::npos);
    EXPECT_NE(description().find("<Fy>Speed<C-> "), std::string::npos);
}

// The map name borrows the key that has a mission text and so shows Red; the author's key has none
// and appears unchanged. Bandwidth 1 matches no known setting and leaves out the whole line, label
// included, while 4 brings it back.
TEST_F(LobbyDescriptionTest, missionStringsWithoutATextShowAsStoredAndAnUnknownBandwidthShowsNoLine) {
    header.mapNameKey = String("team_red");
    header.mapAuthorKey = String("nobody's key");
    settings.bandwidth = 1;
    const std::string text = description();
    EXPECT_NE(text.find("<Fy>Name:<C-> Red\n"), std::string::npos);
    EXPECT_NE(text.find("<Fy>Author:<C-> nobody's key\n"), std::string::npos);
    EXPECT_EQ(text.find("Bandwidth"), std::string::npos);
    settings.bandwidth = 4;
    EXPECT_NE(description().find("<Fy>Bandwidth:<C-> "), std::string::npos);
}

// The custom word is looked up at each call: the line says kills until the mission text is
// inserted, then flags. For game type 2 the line disappears although the header's switch and the
// limit of 20 are still set, so the type decides first.
TEST_F(LobbyDescriptionTest, aNormalMissionSuppliesItsOwnPointsWordElseTheSkirmishOne) {
    header.gameType = 0;
    header.pointsLimitOn = 1;
    settings.pointsLimit = 20;
    EXPECT_NE(description().find("<Fy>Points<C-> 20 kills\n"), std::string::npos);
    missionTexts.insert(String("optionsNet_pointsLimit_custom"), String("flags"));
    EXPECT_NE(description().find("<Fy>Points<C-> 20 flags\n"), std::string::npos);
    header.gameType = 2;
    EXPECT_EQ(description().find("Points"), std::string::npos) << "assault has no points limit";
}

}  // namespace
