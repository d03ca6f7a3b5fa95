// Mission and saved-game files of old versions, put together chunk by chunk
// in the order and with the version limits each version has: every chunk a
// version holds reads into its fields, and what it lacks keeps the value a
// reset World has.

#include <functional>

#include "engine/file/StringFile.h"
#include "engine/map/tests/MapFileBytes.h"
#include "engine/status/Status.h"
#include "engine/stream/BOStream.h"
#include "game/net/LocalServer.h"
#include "game/world/tests/MissionFixture.h"
#include "script/TriggerManager.h"
#include "tests/support/ByteBuilder.h"

using missiontest::MissionFileTest;

namespace {

// Runs a writer against an in-memory stream and returns what it wrote, so a chunk can be held as a
// plain string and joined with others later. The length is passed along with the pointer because
// chunks hold zero bytes, at which a plain C string copy would stop. The failure check is an
// EXPECT since ASSERT macros need a function that returns void.
std::string bytesFrom(const std::function<void(BOStream&)>& write) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    write(out);
    EXPECT_FALSE(out.failed());
    return std::string(file->text().c_str(), file->text().length());
}

std::string u8(std::uint8_t v) { return std::string(1, static_cast<char>(v)); }
std::string u32(std::uint32_t v) { return missiontest::u32Bytes(v); }
// A string as the files hold it: a 32-bit length, then the bytes without a terminator. "too" thus
// takes 4 + 3 = 7 bytes.
std::string text(const std::string& s) { return u32(static_cast<std::uint32_t>(s.size())) + s; }

/// What a World reset leaves in the fields the chunks fill.
struct Fields {
    std::int32_t entities = 0;
    std::size_t zones = 0;
    std::size_t players = 0;
    std::size_t timers = 0;
    // The relation tables are flat with 9 entries to a row, so row 1, column 2 is entry 1 * 9 + 2
    // = 11, and the diagonal entry of row 1 is 10.
    std::int8_t relation12 = 0;
    std::int8_t defaultRelation12 = 0;
    std::int8_t defaultRelation11 = 0;
    std::string speechFile;
    std::int32_t startHour = 0;
    std::string music;
    std::size_t objectives = 0;
    bool lightColours = false;
    std::uint8_t kavdex = 0;
    std::size_t emitters = 0;
    float playAreaX0 = 0.0f;
};

// Takes a snapshot by value, so it stays valid after the World is reset or loaded again.
// Containers are reduced to their sizes; a test therefore sees that a list was read, not that each
// element is right.
Fields fieldsOf(World& world) {
    Fields f;
    f.entities = world.countEntities();
    f.zones = world.zones.size();
    f.players = world.players.size();
    f.timers = world.timers.size();
    f.relation12 = world.relations[1 * 9 + 2];
    f.defaultRelation12 = world.defaultRelations[1 * 9 + 2];
    f.defaultRelation11 = world.defaultRelations[1 * 9 + 1];
    f.speechFile = world.mplayerHeader.speechFilePath.c_str();
    f.startHour = world.startHour;
    f.music = world.ambientMusic.c_str();
    f.objectives = world.objectives.size();
    // This one is a global and not part of the World, so the tests have to clear it on their own
    // between loads.
    f.lightColours = missionHasLightColours;
    f.kavdex = world.kavdexPending;
    f.emitters = world.ambientEmitters.size();
    f.playAreaX0 = world.map.getPlayArea()[0];
    return f;
}

// Builds one generated World, keeps its chunks as byte strings, and glues those into files of any
// version. Each test then loads such a file and compares it with two snapshots: `generated` for
// chunks the version holds and `blank` for those it lacks.
class OldVersionsTest : public MissionFileTest {
protected:
    void SetUp() override {
        MissionFileTest::SetUp();
        client.started = true;
        missiongen::Options options;
        options.entities = 6;
        options.mapSize = 256;
        ASSERT_TRUE(missiongen::fillWorld(*world, options));
        world->mplayerHeader.speechFilePath = "speech/old.txt";
        world->kavdexPending = 1;
        // The order matters from here on: the snapshot, the chunks and m.mis all need the filled
        // World, and `blank` may only be taken once the World has been emptied and reset.
        generated = fieldsOf(*world);
        capture();
        // The saved games built below name m.mis as their mission, so it has to exist before one
        // is loaded.
        ASSERT_TRUE(world->save(String("m.mis"), nullptr, nullptr, nullptr));
        missiongen::removeAllEntities(*world);
        world->reset();
        resetMissionFileStateForTests();
        blank = fieldsOf(*world);
        // Every chunk checked must tell a read from a reset.
        ASSERT_NE(generated.entities, blank.entities);
        ASSERT_NE(generated.zones, blank.zones);
        ASSERT_NE(generated.players, blank.players);
        ASSERT_NE(generated.timers, blank.timers);
        // Compared with 0 and not with `blank`, since 0 is what the test expects of versions that
        // have no relations chunk.
        ASSERT_NE(generated.relation12, 0);
        ASSERT_NE(generated.speechFile, blank.speechFile);
        ASSERT_NE(generated.music, blank.music);
        ASSERT_NE(generated.objectives, blank.objectives);
        ASSERT_NE(generated.kavdex, blank.kavdex);
    }

    /// Each chunk as the World's own writers put it.
    void capture() {
        World& w = *world;
        Status status;
        mph = bytesFrom([&](BOStream& out) { w.writeMissionHeader(out); });
        map = bytesFrom([&](BOStream& out) { w.map.write(out, nullptr, 0, 200, 1000); });
        entities = bytesFrom([&](BOStream& out) { w.writeEntities(out, status); });
        zones = bytesFrom([&](BOStream& out) {
            out.writeUInt(static_cast<std::uint32_t>(w.zones.size()));
            for (const Zone& zone : w.zones) zone.write(out);
        });
        playerRecords.clear();
        for (Player& player : w.players) playerRecords.push_back(bytesFrom([&](BOStream& out) { player.write(out); }));
        // A default player's record, used to pad the fixed-size player table of versions 15 to 23.
        blankPlayer = bytesFrom([](BOStream& out) {
            Player none;
            none.write(out);
        });
        teams = bytesFrom([&](BOStream& out) {
            for (const Team& team : w.teams) team.write(out);
        });
        timersAndVars = bytesFrom([&](BOStream& out) {
            w.timers.write(out);
            w.variables.write(out);
        });
        // The relation tables go in raw, one byte for each entry and no count in front.
        defaultRelations.assign(w.defaultRelations.begin(), w.defaultRelations.end());
        relations.assign(w.relations.begin(), w.relations.end());
        speech = bytesFrom([&](BOStream& out) { w.writeSpeechList(out); });
        speechPath = text(w.mplayerHeader.speechFilePath.c_str());
        minimap = bytesFrom([&](BOStream& out) {
            out.writeUInt(static_cast<std::uint32_t>(w.minimapObjectives.size()));
            for (const MinimapObjective& objective : w.minimapObjectives) objective.write(out);
        });
        triggers = bytesFrom([&](BOStream& out) { w.triggers.write(out); });
        startHour = bytesFrom([&](BOStream& out) {
            out.writeByte(w.forceStartHour);
            out.writeInt(w.startHour);
        });
        emitters = bytesFrom([&](BOStream& out) {
            out.writeUInt(static_cast<std::uint32_t>(w.ambientEmitters.size()));
            for (const AmbientSound& emitter : w.ambientEmitters) emitter.write(out);
        });
        music = bytesFrom([&](BOStream& out) {
            out.writeFloat(w.ambientMusicTimer);
            out.writeString(w.ambientMusic);
            writeStringList(out, w.ambientOverlays);
        });
        flags = u8(w.nukeTriggersOnExit) + u8(w.isBunker) + u8(w.allowVehicles);
        objectives = bytesFrom([&](BOStream& out) {
            writeStringList(out, w.objectives);
            writeStringList(out, w.completedObjectives);
        });
        colours = bytesFrom([&](BOStream& out) {
            // Fixed values instead of the World's own; the first, 0.5, is what the mission test
            // expects as the red part of the light colour.
            for (float v : {0.5f, 0.25f, 1.0f, 0.1f, 0.2f, 0.3f}) out.writeFloat(v);
        });
    }

    /// The map of a mission of the version: below 12 a map body of the same
    /// version without its header, from 12 on a whole map record.
    std::string mapOf(std::int32_t version) const {
        if (version >= 12) return map;
        mapfiletest::MapBytes old;
        old.version = version;
        old.regions = {{}, {}, {}, {}};
        const std::string whole = old.build().str();
        // The header is rebuilt here only to learn its length. The tag with its zero is 13 bytes
        // and the version text with its zero 2 or 3, so version 4 drops 15 bytes and version 11
        // drops 16. The length 13 is spelled out because the string would otherwise end before the
        // zero.
        const std::string header = std::string("<mapManager>\0", 13) + std::to_string(version) + std::string(1, '\0');
        return whole.substr(header.size());
    }

    /// Versions 9 to 24: a header, the play area's box and 12 skipped bytes.
    static std::string legacyPreamble() {
        return testsupport::ByteBuilder()
            .cstr("<old>")
            .cstr("1")
            .i32(40)
            .i32(0)
            .i32(80)
            .i32(1000)
            .i32(128)
            .i32(960)
            .fill(12, 0xEE)
            .str();
    }

    /// The common chunks in their order, each where the version has it.
    std::string commonChunks(std::int32_t version) const {
        const bool legacy = version < 50;
        // Versions below 50 and those from 50 on follow separate schedules, so each chunk gives
        // two first versions. A modern limit of 1 means every modern version has the chunk:
        // since(1, 14) is false for 12 but true for 17 and for 50. For example, version 17 gets
        // entities, triggers, zones, 32 players, teams, timers with variables and one filler
        // block.
        const auto since = [&](std::int32_t modern, std::int32_t old) {
            return legacy ? version >= old : version >= modern;
        };
        std::string b;
        if (since(1, 11)) b += entities;
        // Triggers sit here in versions 13 to 49 and in 50. From 51 on they move behind the other
        // common chunks, so each file holds them at most once.
        if (legacy ? version >= 13 : version == 50) b += triggers;
        if (since(1, 14)) b += zones;
        if (since(1, 15)) {
            // From version 24 on a count precedes the player records. Before that there is no
            // count but a table of exactly 32 records, so with 3 generated players 29 blank ones
            // follow.
            if (!legacy || version >= 24) {
                b += u32(static_cast<std::uint32_t>(playerRecords.size()));
                for (const std::string& p : playerRecords) b += p;
            } else {
                for (std::size_t i = 0; i < 32; ++i) b += i < playerRecords.size() ? playerRecords[i] : blankPlayer;
            }
            b += teams;
        }
        if (since(1, 16)) b += timersAndVars;
        if (since(1, 22)) {
            b += defaultRelations;
        } else if (legacy && version >= 17) {
            // Versions 17 to 21 have a block of 1024 bytes in place of the default relations. It
            // is filled with 7 so that a reader which took it for relations would show up: the
            // test expects 10 on the diagonal and 0 beside it.
            b += std::string(1024, '\x07');
        }
        if (since(1, 18)) b += speech;
        // The path is a chunk of its own from 19 to 57. The mission test still expects it at 61
        // and 68, where it has to come from another chunk.
        if (legacy ? version >= 19 : version <= 57) b += speechPath;
        if (since(1, 22)) {
            b += relations;
        } else if (legacy && version == 21) {
            // Version 21 alone has a second such block, where later versions keep the current
            // relations.
            b += std::string(1024, '\x07');
        }
        if (since(1, 23)) b += minimap;
        if (legacy ? version >= 23 : version <= 51) b += u8(0);
        // Everything below belongs to modern versions, so the limits there need no legacy case.
        if (legacy) return b;
        if (version >= 51) b += triggers;
        if (version >= 53) b += startHour;
        // The mission test expects this 3 as the game type. It comes after the mission header in
        // the file, so it has to replace the value read from there.
        if (version == 55 || version == 56) b += bytesFrom([](BOStream& out) { out.writeInt(3); });
        if (version >= 59) b += emitters;
        if (version >= 61) b += music;
        // Two strings the reader must step over; if it did not, the flags and objectives behind
        // them would be read from the wrong place.
        if (version >= 61 && version <= 65) b += text("discarded") + text("too");
        if (version >= 63) b += flags;
        if (version >= 64) b += objectives;
        if (version >= 65) b += colours;
        if (version >= 68) b += u8(1);
        if (version >= 69) b += u8(1);
        return b;
    }

    std::string missionBody(std::int32_t version) const {
        std::string b;
        // In versions 60 and 61 the body opens with a byte that is 0 for a mission and 1 for a
        // saved game.
        if (version >= 60 && version <= 61) b += u8(0);
        if (version >= 54) b += mph;
        b += mapOf(version);
        if (version >= 52 && version <= 66) b += u8(0);
        // The preamble stands between the map and the common chunks. A version 12 mission is thus
        // map, preamble, entities; a version 55 one is header, map, one byte, then the common
        // chunks.
        if (version >= 9 && version <= 24) b += legacyPreamble();
        return b + commonChunks(version);
    }

    /// A saved game's state chunk of version 4 by hand, then the server's block.
    std::string stateChunk() {
        // Set just before the server writes its block, so that its tick agrees with the 77 written
        // by hand into the state below.
        server.serverTick = 77;
        server.nextFrameTick = 78;
        testsupport::ByteBuilder sgd;
        // The tests look for three of these values after loading: tick 77, random seed 0x12345678
        // and game clock 5390. The order and width of the fields are the format itself, so
        // changing one shifts all that follows.
        sgd.cstr("<sgd>").cstr("4").f32(0.0f).i32(77).i32(80).i32(5).u32(0x12345678u).f32(5.39f).u64(5390);
        sgd.i32(0).u8(0).u16(0).f32(0.25f).f32(0.5f).u64(0);
        sgd.u32(0);
        sgd.f32(10.0f).f32(0.0f).f32(12.0f);
        sgd.u8(0);
        return sgd.str() + bytesFrom([&](BOStream& out) { server.writeSaveState(out); });
    }

    std::string savedGameBody(std::int32_t version) {
        std::string b;
        if (version >= 60 && version <= 61) b += u8(1);
        // A saved game carries the name of its mission where a mission file has its header and
        // map. The state comes next, and the common chunks follow as in a mission.
        b += text("m.mis") + stateChunk();
        if (version >= 9 && version <= 24) b += legacyPreamble();
        return b + commonChunks(version);
    }

    std::string mph, map, entities, zones, blankPlayer, teams, timersAndVars, defaultRelations, relations, speech,
        speechPath, minimap, triggers, startHour, emitters, music, flags, objectives, colours;
    std::vector<std::string> playerRecords;
    Fields generated;
    Fields blank;
    Client client;
    // Declared after `client` because it is built from it: members are constructed in this order
    // and destroyed in reverse.
    LocalServer server{client};
};

TEST_F(OldVersionsTest, missionsOfEachVersionReadTheChunksThatVersionHas) {
    // The versions are picked from both sides of the limits: 4 and 5 have no common chunks, 17 and
    // 21 have the fixed player table and filler blocks, 24 has a player count, and the modern ones
    // each add chunks.
    for (std::int32_t version : {4, 5, 12, 17, 21, 24, 50, 53, 55, 61, 65, 68}) {
        SCOPED_TRACE(version);
        put("old.mis", missiontest::containerOf(missionBody(version), version));
        ASSERT_EQ(loadError("old.mis"), "");
        const Fields read = fieldsOf(*world);
        const bool legacy = version < 50;
        const auto since = [&](std::int32_t modern, std::int32_t old) {
            return legacy ? version >= old : version >= modern;
        };
        EXPECT_EQ(read.entities, since(1, 11) ? generated.entities : blank.entities);
        EXPECT_EQ(read.zones, since(1, 14) ? generated.zones : blank.zones);
        // Three outcomes: no players chunk (4, 5, 12) keeps the reset count, the fixed table (17,
        // 21) gives 32 with the blanks counted in, and a counted list (24 and all modern versions)
        // gives the generated number.
        EXPECT_EQ(read.players, !since(1, 15) ? blank.players : since(1, 24) ? generated.players : 32u);
        EXPECT_EQ(read.timers, since(1, 16) ? generated.timers : blank.timers);
        if (since(1, 22)) {
            EXPECT_EQ(read.defaultRelation12, generated.defaultRelation12);
            EXPECT_EQ(read.relation12, generated.relation12);
        } else {
            EXPECT_EQ(read.defaultRelation11, 10) << "the diagonal of the defaults";
            EXPECT_EQ(read.defaultRelation12, 0);
            EXPECT_EQ(read.relation12, 0) << "copied from the defaults";
        }
        EXPECT_EQ(read.speechFile, !legacy || version >= 19 ? generated.speechFile : blank.speechFile);
        EXPECT_EQ(read.playAreaX0, version >= 9 && version <= 24 ? 10.0f : read.playAreaX0);
        EXPECT_EQ(read.startHour, version >= 53 ? generated.startHour : blank.startHour);
        if (version == 55) {
            EXPECT_EQ(world->mplayerHeader.gameType, 3);
        }
        EXPECT_EQ(read.emitters, version >= 59 ? generated.emitters : blank.emitters);
        EXPECT_EQ(read.music, version >= 61 ? generated.music : blank.music);
        EXPECT_EQ(read.objectives, version >= 64 ? generated.objectives : blank.objectives);
        EXPECT_EQ(read.lightColours, version >= 65);
        if (version >= 65) {
            EXPECT_EQ(world->map.getLightColor().r, 0.5f);
        }
        EXPECT_EQ(read.kavdex, version >= 68 ? 1 : blank.kavdex);
        EXPECT_FALSE(saveGameMode);
        // Each version must start from an empty World, or a value left by the previous one could
        // pass for a chunk that was read.
        missiongen::removeAllEntities(*world);
        world->reset();
        missionHasLightColours = false;
    }
}

TEST_F(OldVersionsTest, savedGamesOfEachVersionReadTheirStateAndChunks) {
    // All four versions are late enough to have entities, zones, a counted player list and
    // relations, so those are compared without a version check; only music and the last flag still
    // depend on it.
    for (std::int32_t version : {24, 50, 61, 68}) {
        SCOPED_TRACE(version);
        put("old.sav", missiontest::containerOf(savedGameBody(version), version));
        ASSERT_EQ(loadError("old.sav", true, &client), "");
        EXPECT_TRUE(saveGameMode || version < 50) << "the legacy reader leaves the flag as the nested load did";
        EXPECT_EQ(world->tickCount, 77);
        EXPECT_EQ(world->random.seed, 0x12345678u);
        EXPECT_EQ(world->gameClock, 5390);
        const Fields read = fieldsOf(*world);
        EXPECT_EQ(read.entities, generated.entities);
        EXPECT_EQ(read.zones, generated.zones);
        EXPECT_EQ(read.players, generated.players);
        EXPECT_EQ(read.relation12, generated.relation12);
        EXPECT_EQ(read.music, version >= 61 ? generated.music : blank.music);
        EXPECT_EQ(read.kavdex, version >= 68 ? 1 : blank.kavdex);
        // The path comes from the name at the start of the saved game, not from old.sav.
        EXPECT_STREQ(currentMissionPath.c_str(), "m.mis");
        missiongen::removeAllEntities(*world);
        world->reset();
        missionHasLightColours = false;
    }
}

}  // namespace
