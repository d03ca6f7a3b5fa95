/*
 * Checks the stored form of the multiplayer header and of minimap objectives, and the scoring of a
 * match. Records are written to bytes and read back, and byte strings built by hand stand for
 * version 1 and for damaged input. The score tests fill the players of a scoped world first and
 * then build the table, which takes its rows from that world without being handed it. Kills are
 * weighed by relation: those of hostile players add to a score and those of one's own side
 * subtract.
 */
#include <gtest/gtest.h>

#include "game/world/MPlayerHeader.h"
#include "game/world/ScoreTable.h"
#include "game/world/World.h"
#include "game/world/tests/RecordBytes.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/WarningCapture.h"

using testsupport::ByteBuilder;

namespace {

TEST(MPlayerHeaderTest, roundTripWithMinimapImage) {
    MPlayerHeader header;
    header.teamNames = {"Red", "Blue"};
    header.teamNumbers = {1, 2};
    header.playerNames = {"Ann"};
    header.playerIndices = {1};
    header.playerTeams = {2};
    header.playerColours = {5};
    header.gameType = MPlayerHeader::CaptureTheFlag;
    header.maxPlayers = 6;
    header.speechFilePath = "speech/m1.txt";
    header.mapNameKey = "n";
    header.teamsOnly = 1;
    // These two are set to 0 because a header read without them ends up with 1, so a field lost on
    // the way would show.
    header.allowChooseSquad = 0;
    header.pointsLimitOn = 0;
    header.minimapImage = makeRef<ImageZAR>();
    const std::string bytes = recordtest::written([&](BOStream& out) { EXPECT_TRUE(header.write(out)); });
    MPlayerHeader back;
    BIStream in = recordtest::inputOver(bytes);
    ASSERT_TRUE(back.read(in));
    EXPECT_EQ(back.valid, 1);
    EXPECT_EQ(back.teamNames, header.teamNames);
    EXPECT_EQ(back.playerColours, header.playerColours);
    EXPECT_EQ(back.gameType, 3);
    EXPECT_EQ(back.speechFilePath, "speech/m1.txt");
    EXPECT_TRUE(back.minimapImage);
    EXPECT_EQ(back.allowChooseSquad, 0);
    // Nothing may be left over: the reader has to take exactly the bytes that the writer made.
    EXPECT_EQ(in.bytesLeft(), 0);
}

TEST(MPlayerHeaderTest, versionOneHasOnlyTheLists) {
    ByteBuilder b;
    // After the mark and version come six lists, each led by its count: one team name "T" with its
    // length, one team number 4, and four empty lists. The last byte belongs to no list and must
    // stay unread.
    b.cstr("<mph>").cstr("1").u32(1).u32(1).raw("T").u32(1).i32(4).u32(0).u32(0).u32(0).u32(0).u8(0xEE);
    MPlayerHeader header;
    const std::string bytes = b.str();
    BIStream in = recordtest::inputOver(bytes);
    ASSERT_TRUE(header.read(in));
    EXPECT_EQ(in.bytesLeft(), 1);
    EXPECT_EQ(header.teamNumbers, std::vector<std::int32_t>{4});
    EXPECT_EQ(header.gameType, 0);
    // Fields that version 1 lacks get usable defaults instead of zeros: two players, squad choice
    // allowed and the points limit on.
    EXPECT_EQ(header.maxPlayers, 2);
    EXPECT_TRUE(header.speechFilePath.empty());
    EXPECT_EQ(header.allowChooseSquad, 1);
    EXPECT_EQ(header.pointsLimitOn, 1);
}

TEST(MPlayerHeaderTest, damagedHeadersFailCleanly) {
    testsupport::WarningCapture warnings;
    MPlayerHeader header;
    const std::string wrong = ByteBuilder().cstr("<mpH>").cstr("8").str();
    BIStream in = recordtest::inputOver(wrong);
    EXPECT_FALSE(header.read(in));
    EXPECT_TRUE(warnings.contains("invalid mplayer Header"));
    // The count promises 4294967295 team names with no data behind it. The read has to fail, and
    // the header must not be left marked valid.
    const std::string huge = ByteBuilder().cstr("<mph>").cstr("8").u32(0xFFFFFFFF).str();
    BIStream hugeIn = recordtest::inputOver(huge);
    EXPECT_FALSE(header.read(hugeIn));
    EXPECT_EQ(header.valid, 0);
}

TEST(MPlayerHeaderTest, gameTypeRules) {
    EXPECT_EQ(gameTypeKey(7), "mm_scavengerHunt");
    EXPECT_EQ(gameTypeKey(-1), "mm_normal");
    EXPECT_EQ(gameTypeKey(3), "mm_ctf");
    MPlayerHeader header;
    header.gameType = MPlayerHeader::Assault;
    // The game type outranks the switch: Assault has no points limit even with it on, while the
    // scavenger hunt below has one with it still off. The switch turned off does count for a
    // normal game.
    header.pointsLimitOn = 1;
    EXPECT_FALSE(header.hasPointsLimit());
    EXPECT_TRUE(header.isTeamGame());
    header.gameType = MPlayerHeader::Normal;
    header.pointsLimitOn = 0;
    EXPECT_FALSE(header.hasPointsLimit());
    EXPECT_FALSE(header.isTeamGame());
    header.gameType = MPlayerHeader::ScavengerHunt;
    EXPECT_TRUE(header.hasPointsLimit());
}

TEST(MinimapObjectiveTest, roundTripAndVersionOne) {
    MinimapObjective mark{3, -4, String("gate"), 2, 1, 9};
    const std::string bytes = recordtest::written([&](BOStream& out) { EXPECT_TRUE(mark.write(out)); });
    EXPECT_EQ(bytes,
              ByteBuilder().cstr("<mnob>").cstr("2").i32(3).i32(-4).u32(4).raw("gate").i32(2).i32(1).i32(9).str());
    // Version 1 ends after the colour and has no number at the end.
    const std::string v1 = ByteBuilder().cstr("<mnob>").cstr("1").i32(1).i32(2).u32(0).i32(0).i32(2).str();
    MinimapObjective old;
    // A value from before the read must not survive, so the missing number has to be set to 0 and
    // not merely skipped.
    old.number = 5;
    BIStream in = recordtest::inputOver(v1);
    ASSERT_TRUE(old.read(in));
    EXPECT_EQ(old.number, 0);
    EXPECT_EQ(old.colour, 2);
}

// A fighter whose life is a plain flag, so a test decides how many members count as living or
// dead. Creating one needs theWorld to be set.
class ScoredFighter : public worldtest::CountingEntity {
public:
    static ScoredFighter* create(bool alive) {
        auto* f = new ScoredFighter();
        f->initDefaults();
        theWorld->registerEntity(f);
        f->alive = alive;
        f->actor = true;
        return f;
    }
    bool isAlive() override { return alive; }
    bool alive = true;
};

TEST(ScoreTableTest, killsOfAlliesCountAgainstAndLeftPlayersCountNothing) {
    worldtest::ScopedWorld world;
    world->players.resize(4);
    for (std::size_t i = 1; i < 4; ++i) {
        Player& p = world->players[i];
        p.index = static_cast<std::int32_t>(i);
        p.setHuman();
        p.info.inUse = 1;
        p.info.setupBytes5to6[0] = 1;
        p.info.team = static_cast<std::uint16_t>(i);
    }
    world->players[1].info.setName("One");
    // The relations are a flat table with nine entries to a row. Entry 11 is how player 1 regards
    // player 2, here as a friend, and entry 12 is player 3, an enemy. They take effect through
    // resetRelations().
    world->defaultRelations[1 * 9 + 2] = 5;
    world->defaultRelations[1 * 9 + 3] = -5;
    world->resetRelations();
    // The counts are indexed by the victim's player: three kills of the friend and five of the
    // enemy give 5 - 3 = 2.
    world->players[1].killCounts = {0, 0, 3, 5};
    world->players[1].addMember(ScoredFighter::create(true)->getHandle());
    world->players[1].addMember(ScoredFighter::create(false)->getHandle());
    world->players[1].score = 4;
    ScoreTable& table = world->getPlayerStats();
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(table.rows[0]->playerName, "One");
    EXPECT_EQ(table.rows[0]->teamName, "Team 1");
    EXPECT_EQ(table.killsOfPlayer(1), std::make_pair(2, 0));
    EXPECT_EQ(table.rows[0]->aliveMembers, 1);
    EXPECT_EQ(table.rows[0]->deadMembers, 1);
    EXPECT_EQ(table.bestScore(), 4);
    // Player 9 has no row, and the second value is then 3, the number of rows and one past the
    // last index. Check it before using it as an index.
    EXPECT_EQ(table.scoreOfPlayer(9).second, 3);
    EXPECT_NE(&world->getPlayerStats(), nullptr);
    world->tickCount = 1;
    ScoreTable* kept = &world->getPlayerStats();
    EXPECT_EQ(&world->getPlayerStats(), kept);
    // A player who has left keeps the row and its name, but its kills and score drop to 0 at the
    // next update.
    world->players[1].info.inUse = 0;
    kept->update();
    const auto row =
        std::find_if(kept->rows.begin(), kept->rows.end(), [](const auto& r) { return r->playerIndex == 1; });
    EXPECT_EQ((*row)->playerName, "One");
    EXPECT_EQ((*row)->kills, 0);
    EXPECT_EQ((*row)->score, 0);
}

TEST(ScoreTableTest, skirmishScoresAreSideKills) {
    worldtest::ScopedWorld world;
    world->mplayerHeader.gameType = MPlayerHeader::Skirmish;
    world->players.resize(3);
    for (std::size_t i = 1; i < 3; ++i) {
        world->players[i].index = static_cast<std::int32_t>(i);
        world->players[i].setHuman();
        world->players[i].info.inUse = 1;
        // Both players list kills of player 2: one by player 1, and two by player 2 of its own
        // side, which turn into -2.
        world->players[i].killCounts = {0, 0, static_cast<std::int32_t>(i)};
    }
    ScoreTable table;
    ASSERT_EQ(table.rows.size(), 2u);
    // Player 1 killed one of player 2 (team-less: hostile); player 2 one of its own.
    for (const auto& row : table.rows) {
        EXPECT_EQ(row->team, ScoreRow::kNoTeam);
        EXPECT_EQ(row->score, row->playerIndex == 1 ? 1 : -2) << "team-less players are sides of their own";
    }
    // Players without a team get side numbers of their own: here 10 is player 1 and 11 is player
    // 2.
    EXPECT_EQ(table.sideKills(10), 1);
    EXPECT_EQ(table.sideKills(11), -2);
}

}  // namespace
