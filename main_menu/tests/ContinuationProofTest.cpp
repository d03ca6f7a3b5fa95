// The continuation proof: the catalogue (one of every entity class the
// starter data makes, each set going) and the starter skirmish, run straight
// and again saved and reloaded into a fresh World every K ticks, agree on the
// state checksum after every tick and on the saved game at the end. A class
// of the test's own plants each kind of fault the proof is there to catch.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "data/generators/missions/CatalogueMission.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/file/File.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/stream/BOStream.h"
#include "game/core/GameData.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/EntityStream.h"
#include "game/entity/collectable/Trap.h"
#include "game/net/Client.h"
#include "game/save_header/SaveHeader.h"
#include "game/world/CurrentWorld.h"
#include "game/world/MissionFile.h"
#include "game/world/MissionGenerator.h"
#include "game/world/World.h"
#include "main_menu/HeadlessMission.h"
#include "main_menu/tests/RunWorld.h"
#include "tests/support/TempDir.h"
#include "tests/support/WarningCapture.h"

namespace {

using menutest::RunWorld;

// ---- Planted faults: a class of the test's own that breaks the rule on demand ----

enum class ContinuationFault { None, WriteRestartsAnimation, StartReschedulesOnLoad, FieldLeftOutOfTheSave };
ContinuationFault continuationFault = ContinuationFault::None;

/// Plays the catalogue's long sequence, counts its thinks in fives and
/// raises its count on a timer of its own.
class PlantedClock : public Entity {
public:
    class Type : public Entity::ClassType {
    public:
        Entity* create(bool registered) override { return setUpNewEntity(new PlantedClock(), *this, registered); }
        String getClassName() override { return String("PlantedClock"); }
    };
    static Type& type() {
        static Type t;
        return t;
    }
    ClassType& getClassType() override { return type(); }

    void initDefaults() override {
        Entity::initDefaults();
        countdown = 5;
        count = 0;
    }
    void start() override {
        Entity::start();
        if (continuationFault == ContinuationFault::StartReschedulesOnLoad || !isBeingRestored()) {
            nextGameThink = theWorld->gameClock + 350;
            nextEngineThink = theWorld->nextTickTime;
        }
    }
    void think() override {
        advanceAnimation();
        if (--countdown == 0) {
            ++count;
            countdown = 5;
        }
        nextEngineThink = theWorld->nextTickTime + 0.001f;
    }
    void onTimer() override {
        ++count;
        nextGameThink = theWorld->gameClock + 350;
    }
    void describeFields(EntityStream& s) override {
        s.transferInt("Count", count, 0, KindInt, 0);
        if (continuationFault != ContinuationFault::FieldLeftOutOfTheSave || !entityfiles::savedGameStreaming())
            s.transferInt("Countdown", countdown, 5, KindInt, 0);
        Entity::describeFields(s);
        if (continuationFault == ContinuationFault::WriteRestartsAnimation && !entityfiles::fillsFields(s))
            setSequence(String("default"));
    }

    std::int32_t countdown = 5;
    std::int32_t count = 0;
};

/// What the state checksum reads, part by part: the clock and generator,
/// each entity by slot, and the World's relations, timers, variables and wind.
std::vector<std::pair<std::string, std::string>> checksumParts(World& world) {
    std::vector<std::pair<std::string, std::string>> parts;
    const auto bytes = [](const std::function<void(BOStream&)>& write) {
        Ref<StringFile> file = makeRef<StringFile>();
        {
            BOStream out(true, file.get());
            write(out);
        }
        const String text = file->text();
        return std::string(text.c_str(), text.length());
    };
    parts.emplace_back("clock and generator", std::to_string(world.tickCount) + " " + std::to_string(world.gameClock) +
                                                  " " + std::to_string(world.getRandom().seed) + " " +
                                                  std::to_string(world.baseSeed));
    for (std::size_t i = 0; i < world.table().size(); ++i) {
        const EntityTableSlot& slot = world.table()[i];
        std::string name = "slot " + std::to_string(i);
        if (slot.entity == world.getNullEntity()) {
            parts.emplace_back(name, std::to_string(slot.serial) + " free");
            continue;
        }
        name += std::string(" ") + slot.entity->getClassType().getClassName().c_str() + " \"" +
                slot.entity->displayName.c_str() + "\"";
        parts.emplace_back(name, std::to_string(slot.serial) + " " + std::to_string(slot.nextFree) + " " +
                                     bytes([&](BOStream& out) { slot.entity->writeFieldValues(out); }));
    }
    parts.emplace_back("relations", std::string(world.relations.begin(), world.relations.end()) +
                                        std::string(world.defaultRelations.begin(), world.defaultRelations.end()));
    parts.emplace_back("timers", bytes([&](BOStream& out) { world.timers.write(out); }));
    parts.emplace_back("variables", bytes([&](BOStream& out) { world.variables.write(out); }));
    parts.emplace_back("wind", std::to_string(world.windDirection.x) + " " + std::to_string(world.windDirection.z) +
                                   " " + std::to_string(world.windSpeed) + " " + std::to_string(world.nextWindChange) +
                                   " " + std::to_string(world.nextRelationRelax));
    return parts;
}

/// Each part's name with a digest of its bytes: runs of thousands of ticks keep one set a tick.
using ChecksumParts = std::vector<std::pair<std::string, std::uint64_t>>;

ChecksumParts digestOf(const std::vector<std::pair<std::string, std::string>>& parts) {
    ChecksumParts digests;
    digests.reserve(parts.size());
    for (const auto& [name, bytes] : parts) {
        std::uint64_t hash = 1469598103934665603ull;
        for (const char c : bytes) hash = (hash ^ static_cast<std::uint8_t>(c)) * 1099511628211ull;
        digests.emplace_back(name, hash ^ (static_cast<std::uint64_t>(bytes.size()) << 40));
    }
    return digests;
}

/// The first parts two states differ in; empty when none.
std::string firstDifference(const ChecksumParts& a, const ChecksumParts& b) {
    std::string found;
    int shown = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()) && shown < 3; ++i) {
        if (a[i] == b[i]) continue;
        ++shown;
        found += a[i].first == b[i].first ? a[i].first + ", " : a[i].first + " became " + b[i].first + ", ";
    }
    if (a.size() != b.size()) found += "the number of parts";
    return found;
}

/// The checksum after each tick, by tick, and the saved game at the end.
struct ContinuationTrail {
    std::map<std::int32_t, std::uint32_t> checksums;
    std::map<std::int32_t, ChecksumParts> parts;
    std::string endSave;
    std::string error;
};

class ContinuationProofTest : public testing::Test {
protected:
    ContinuationProofTest()
        : previousOpener_(Dictionary::setFileOpener(
              [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); })) {
        fileManager().resetForTests();
        String search(data.path().string().c_str());
        search += ";";
        search += QEL_STARTER_DATA;
        fileManager().setSearchPath(search);
        registerEntityClasses();
        if (findEntityClassIndex(String("PlantedClock")) < 0) registerEntityClass(&PlantedClock::type());
        buildEntityClassNameTable();
        gameData().load();
        continuationFault = ContinuationFault::None;
        newcomerTick = -1;
        moveTick = -1;
    }
    ~ContinuationProofTest() override {
        continuationFault = ContinuationFault::None;
        newcomerTick = -1;
        moveTick = -1;
        gameData().resetForTests();
        fileManager().resetForTests();
        Dictionary::setFileOpener(previousOpener_);
    }

    /// The tick at which both runs make a character from its template, in
    /// the resumed one after a load: it starts as in a game never saved.
    static inline std::int32_t newcomerTick = -1;

    /// The tick at which both runs have the player's first member ordered to
    /// move, as a click on the ground does; a run loaded at that tick got it
    /// before its save.
    static inline std::int32_t moveTick = -1;

    static void orderMove(Client& client) {
        Player* own = theWorld->findPlayerByNetworkId(playerinfo::playerId(client.ownPlayer));
        ASSERT_NE(own, nullptr);
        ASSERT_FALSE(own->squad.empty());
        const Entity* member = liveEntity(own->squad.front());
        ASSERT_NE(member, nullptr);
        EXPECT_TRUE(client.queueMoveTo(member->getHandle(), member->worldPosition() + Vector3(6.0f, 0.0f, 4.0f), 0));
    }

    static void makeNewcomer() {
        Entity* made = liveEntity(createEntityFromFile(String("entities/characters/Human.ent"), 2));
        ASSERT_NE(made, nullptr);
        made->setWorldPosition(Vector3(24.0f, 1.0f, 24.0f));
        made->updateMapCells();
        // As a hire or a trigger's recruit: it joins the first side's squad.
        ASSERT_GE(theWorld->players.size(), 2u);
        made->playerIndex = 1;
        theWorld->players[1].addMember(made->getHandle());
    }

    /// The whole of a file the game wrote.
    static std::string readBack(const String& path) {
        Ref<File> file = fileManager().openRef(path, 1);
        if (!file) return std::string();
        std::string bytes(static_cast<std::size_t>(file->size()), '\0');
        file->seek(0);
        file->read(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        return bytes;
    }

    /// Plays the path (a mission or a saved game) from its tick to the end
    /// tick, noting the checksum before every tick, and saves there; false
    /// when it did not load or did not get there.
    static bool playSegment(const String& path, std::int32_t from, std::int32_t to, const String& saveAs,
                            ContinuationTrail& trail) {
        const RunWorld run;
        bool saved = false;
        bool firstFrame = true;
        bool newcomerMade = false;
        bool moveOrdered = false;
        const HeadlessMissionResult result =
            runHeadlessMission(path, to - from + 1, nullptr, nullptr, false, [&](Client& client) {
                if (saved) return;
                const std::int32_t tick = theWorld->tickCount;
                if (tick == newcomerTick && !newcomerMade) {
                    makeNewcomer();
                    newcomerMade = true;
                }
                if (tick == moveTick && !moveOrdered && !(from > 0 && tick == from)) {
                    orderMove(client);
                    moveOrdered = true;
                }
                const std::uint32_t sum = theWorld->stateChecksum();
                if (theWorld->stateChecksum() != sum && trail.error.empty())
                    trail.error = "two checksums in a row differ at tick " + std::to_string(tick);
                // A load gives back the checksum the game had at its save.
                ChecksumParts parts = digestOf(checksumParts(*theWorld));
                if (firstFrame && from > 0 && trail.checksums[tick] != sum && trail.error.empty())
                    trail.error = "the load at tick " + std::to_string(tick) +
                                  " changed the checksum: " + firstDifference(trail.parts[tick], parts);
                // The mission's start runs frames at tick 0 while its players join: the last
                // counts. A saved game's players rejoin without a draw or a move: every
                // frame at its tick keeps the state its load gave.
                if (!firstFrame && from > 0 && tick == from && trail.checksums[tick] != sum && trail.error.empty())
                    trail.error = "rejoining the game loaded at tick " + std::to_string(tick) +
                                  " changed the checksum: " + firstDifference(trail.parts[tick], parts);
                if (from == 0 || tick != from || firstFrame) {
                    trail.checksums[tick] = sum;
                    trail.parts[tick] = std::move(parts);
                }
                firstFrame = false;
                if (tick != to) return;
                SaveHeader header;
                saved = theWorld->save(saveAs, nullptr, &header, &client);
            });
        if (!result.loaded && trail.error.empty()) trail.error = std::string("not loaded: ") + result.error.c_str();
        if (!saved && trail.error.empty()) trail.error = "never saved at tick " + std::to_string(to);
        missiongen::removeAllEntities(*theWorld);
        return result.loaded && saved;
    }

    /// The mission run to the end tick, saved and reloaded every so many
    /// ticks (the end tick or more: straight through).
    static ContinuationTrail play(const char* mission, std::int32_t end, std::int32_t every) {
        std::vector<std::int32_t> saves;
        for (std::int32_t at = every; at < end; at += every) saves.push_back(at);
        return playSavedAt(mission, end, saves);
    }

    /// The mission run to the end tick, saved and reloaded at each of the ticks.
    static ContinuationTrail playSavedAt(const char* mission, std::int32_t end, std::vector<std::int32_t> saves) {
        ContinuationTrail trail;
        String path(mission);
        std::int32_t from = 0;
        bool first = true;
        saves.push_back(end);
        for (const std::int32_t to : saves) {
            if (!first && from >= end) break;
            const String saveAs(to == end ? "continuation_end.sav" : "continuation.sav");
            if (!playSegment(path, from, to, saveAs, trail)) return trail;
            first = false;
            path = saveAs;
            from = to;
        }
        trail.endSave = readBack(String("continuation_end.sav"));
        return trail;
    }

    /// Where a saved-and-reloaded run first parts from the straight one: empty when never.
    static std::string partingOf(const ContinuationTrail& straight, const ContinuationTrail& resumed) {
        if (!straight.error.empty()) return "straight: " + straight.error;
        if (!resumed.error.empty()) return resumed.error;
        if (straight.checksums != resumed.checksums) {
            for (const auto& [tick, sum] : straight.checksums) {
                const auto other = resumed.checksums.find(tick);
                if (other == resumed.checksums.end()) return "no checksum at tick " + std::to_string(tick);
                if (other->second != sum)
                    return "the checksum parts at tick " + std::to_string(tick) + ": " +
                           firstDifference(straight.parts.at(tick), resumed.parts.at(tick));
            }
            return "the runs covered other ticks";
        }
        if (straight.endSave.empty()) return "no saved game at the end";
        if (straight.endSave != resumed.endSave) return "the saved games at the end differ";
        return "";
    }

    /// Straight and at each interval: the first parting, by interval.
    static std::string proof(const char* mission, std::int32_t end, std::initializer_list<std::int32_t> intervals) {
        const ContinuationTrail straight = play(mission, end, end);
        std::string found;
        for (const std::int32_t every : intervals) {
            const std::string parting = partingOf(straight, play(mission, end, every));
            if (!parting.empty()) found += "every " + std::to_string(every) + " ticks: " + parting + "; ";
        }
        return found;
    }

    testsupport::TempDir data;

private:
    Dictionary::FileOpener previousOpener_;
};

TEST_F(ContinuationProofTest, theCatalogueHoldsEveryRegisteredClassTheStarterDataMakes) {
    // The classes the catalogue cannot hold at its start, and why; a class
    // registered later is missing until it is placed or listed here.
    const std::map<std::string, std::string> notPlaced = {
        {"LinkHack", "a stream test entity nothing in the game makes"},
        {"PlantedClock", "this test's own"},
        {"Collectable", "the items' base class: every starter item is of a kind below it"},
        {"Usable", "the base class of doors, switches, containers and alarms"},
        {"Unusable", "made only during play, as the effects of spawners, blasts and wrecks"},
        {"CombatFX", "made only during play, by shots, blood and blasts"},
        {"Physics", "made only during play: a level stores none of its motion, so a placed one never moves"},
    };
    // As the game has it once started: the brains a start gives are counted.
    std::set<std::string> held;
    {
        const RunWorld run;
        const HeadlessMissionResult result =
            runHeadlessMission(String(cataloguegen::kMissionPath), 1, nullptr, nullptr, false, [&](Client&) {
                for (const EntityTableSlot& slot : theWorld->table()) {
                    if (slot.entity != nullptr && slot.entity != theWorld->getNullEntity())
                        held.insert(slot.entity->getClassType().getClassName().c_str());
                }
            });
        ASSERT_TRUE(result.loaded) << result.error.c_str();
        missiongen::removeAllEntities(*theWorld);
    }
    std::string missing;
    for (std::int32_t i = 0; i < entityClassCount(); ++i) {
        const std::string name = entityClassAt(i)->getClassName().c_str();
        if (held.count(name) == 0 && notPlaced.count(name) == 0) missing += name + " ";
        if (held.count(name) != 0 && notPlaced.count(name) != 0) missing += "(listed but placed) " + name + " ";
    }
    EXPECT_EQ(missing, "");
}

TEST_F(ContinuationProofTest, theCatalogueHoldsATrapOfEveryKindMadeFromItsOwnTemplate) {
    std::map<std::string, std::string> nameOfKind;
    {
        const RunWorld run;
        const HeadlessMissionResult result =
            runHeadlessMission(String(cataloguegen::kMissionPath), 1, nullptr, nullptr, false, [&](Client&) {
                for (const EntityTableSlot& slot : theWorld->table()) {
                    if (const auto* trap = dynamic_cast<const Trap*>(slot.entity))
                        nameOfKind.emplace(trap->itemType.c_str(), trap->displayName.c_str());
                }
            });
        ASSERT_TRUE(result.loaded) << result.error.c_str();
        missiongen::removeAllEntities(*theWorld);
    }
    for (const String& kind : Trap::trapKinds()) {
        ASSERT_EQ(nameOfKind.count(kind.c_str()), 1u) << "no " << kind.c_str() << " in the catalogue";
        EXPECT_EQ(nameOfKind[kind.c_str()], kind.c_str()) << "a template of another kind, its kind overwritten";
    }
}

TEST_F(ContinuationProofTest, theCatalogueRunsToItsEndWithoutWarningsOfFaultsItDoesNotHave) {
    // The World's end at each stage of the fight: noise here would hide a real fault.
    const struct {
        std::int32_t ticks;
        bool shotEffectAlive;
        const char* stage;
    } cases[] = {
        {10, true, "a shot's blood spurt still playing"},
        {100, false, "the truck's crew aboard, the gunner with a rifle and no gun in the seat"},
        {394, false, "the truck about to put out its crew"},
        {400, false, "the crew just out"},
        {401, false, "the tick after"},
        {600, false, "a character going for a better weapon on the ground"},
        {1200, false, "past the long walks across the field"},
    };
    for (const auto& c : cases) {
        testsupport::WarningCapture warnings;
        bool effectAlive = false;
        {
            const RunWorld run;
            const HeadlessMissionResult result =
                runHeadlessMission(String(cataloguegen::kMissionPath), c.ticks, nullptr, nullptr, false, [&](Client&) {
                    effectAlive = false;
                    for (const EntityTableSlot& slot : theWorld->table()) {
                        if (slot.entity != nullptr && !slot.entity->deleted && slot.entity->className == "CombatFX")
                            effectAlive = true;
                    }
                });
            ASSERT_TRUE(result.loaded) << result.error.c_str();
            ASSERT_EQ(result.tick, c.ticks);
        }
        if (c.shotEffectAlive) {
            EXPECT_TRUE(effectAlive) << c.ticks << ": the case no longer ends with " << c.stage;
        }
        for (const char* noise : {"Could not remove", "Leak: ", "Headed to Node: -1", "non-existant item"}) {
            EXPECT_FALSE(warnings.contains(noise)) << c.ticks << " ticks, " << c.stage << ": " << noise;
        }
    }
}

// One case per interval or two: each a few minutes under the sanitizers, so
// the shards that run them stay short.
TEST_F(ContinuationProofTest, theCatalogueSavedAndReloadedEveryTickGoesOnAsTheStraightRun) {
    EXPECT_EQ(proof(cataloguegen::kMissionPath, 36, {1}), "");
}

TEST_F(ContinuationProofTest, theCatalogueSavedAndReloadedEverySevenOrTwentyTicksGoesOnAsTheStraightRun) {
    EXPECT_EQ(proof(cataloguegen::kMissionPath, 36, {7, 20}), "");
}

// Later ticks: the first trigger's wait is over, the timer mines have gone off.
TEST_F(ContinuationProofTest, theCatalogueGoesOnExactlyThroughItsLaterTicksSavedEveryFortyTicks) {
    EXPECT_EQ(proof(cataloguegen::kMissionPath, 160, {40}), "");
}

TEST_F(ContinuationProofTest, theCatalogueGoesOnExactlyThroughItsLaterTicksSavedEverySixtyFiveTicks) {
    EXPECT_EQ(proof(cataloguegen::kMissionPath, 160, {65}), "");
}

TEST_F(ContinuationProofTest, theCatalogueGoesOnExactlyPastItsCrewLeavingWithANewcomerAfterALoad) {
    // A save after the truck puts out its crew (near tick 394), the fight and
    // the spawners running on; a character made from its template after the
    // last load starts as one in a game never saved.
    newcomerTick = 517;
#if defined(__SANITIZE_ADDRESS__)
    // Thousands of ticks in the optimised run; a stretch past the crew here.
    EXPECT_EQ(proof(cataloguegen::kMissionPath, 700, {250}), "");
#else
    EXPECT_EQ(proof(cataloguegen::kMissionPath, 2400, {450}), "");
#endif
}

TEST_F(ContinuationProofTest, aCharacterMadeAfterALoadGoesOnExactlyThroughTheNextLoad) {
    // Made from its template at tick 250 of a game resumed at 200, it joins
    // the first side's squad; saved at 300 and loaded again, it keeps its own
    // brain and has no start number, as in the game never saved.
    newcomerTick = 250;
    EXPECT_EQ(proof("missions/skirmish.mis", 400, {100}), "");
    EXPECT_EQ(proof(cataloguegen::kMissionPath, 400, {100}), "");
}

TEST_F(ContinuationProofTest, theSkirmishGoesOnExactlyToItsEnd) {
#if defined(__SANITIZE_ADDRESS__)
    // Checked to the end in the optimised run; under the sanitizers the whole
    // fight takes minutes, so this run checks a stretch past the save.
    constexpr std::int32_t kLastTick = 2100;
#else
    constexpr std::int32_t kLastTick = 5040;
#endif
    EXPECT_EQ(proof("missions/skirmish.mis", kLastTick, {1777}), "");
}

TEST_F(ContinuationProofTest, theSkirmishSavedAndReloadedEveryTickGoesOnAsTheStraightRun) {
    EXPECT_EQ(proof("missions/skirmish.mis", 40, {1}), "");
}

TEST_F(ContinuationProofTest, theSkirmishSavedAndReloadedEveryNineOrTwentyFiveTicksGoesOnAsTheStraightRun) {
    EXPECT_EQ(proof("missions/skirmish.mis", 40, {9, 25}), "");
}

TEST_F(ContinuationProofTest, aMoveOrderedJustBeforeASaveRunsAfterTheLoadAsInTheGameNeverSaved) {
    // Ordered at tick 20, the move waits in the client's queue, then at the
    // host, then in the frame of its tick: saves in each of those ticks.
    moveTick = 20;
    const ContinuationTrail straight = play("missions/outpost.mis", 60, 60);
    for (std::int32_t save = 19; save <= 24; ++save)
        EXPECT_EQ(partingOf(straight, playSavedAt("missions/outpost.mis", 60, {save})), "") << "saved at " << save;
}

TEST_F(ContinuationProofTest, eachPlantedFaultIsCaught) {
    // The catalogue with a planted clock, written where the game finds it first.
    {
        World world;
        const CurrentWorld current(&world);
        ASSERT_TRUE(cataloguegen::fillWorld(world));
        Entity* clock = PlantedClock::type().create(true);
        ASSERT_TRUE(clock->setSprite(String(cataloguegen::kSpritePath)));
        clock->setWorldPosition(Vector3(20.0f, 1.0f, 20.0f));
        clock->updateMapCells();
        Ref<StringFile> file = makeRef<StringFile>();
        ASSERT_TRUE(world.writeWorldFile(file.get(), nullptr, nullptr, nullptr));
        const String text = file->text();
        data.write("missions/planted.mis", std::string(text.c_str(), text.length()));
        missiongen::removeAllEntities(world);
    }
    // Sound, the planted clock's run is clean: every tick's checksum and the saved game at the end.
    ASSERT_EQ(proof("missions/planted.mis", 16, {4}), "");
    for (const ContinuationFault fault :
         {ContinuationFault::WriteRestartsAnimation, ContinuationFault::StartReschedulesOnLoad,
          ContinuationFault::FieldLeftOutOfTheSave}) {
        SCOPED_TRACE(static_cast<int>(fault));
        continuationFault = fault;
        const std::string caught = proof("missions/planted.mis", 16, {4});
        EXPECT_NE(caught.find("checksum"), std::string::npos) << caught;
    }
}

}  // namespace
