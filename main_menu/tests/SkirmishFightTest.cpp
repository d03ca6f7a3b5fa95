// Two computer sides of the generated skirmish, brains of an attacking
// nature: they find each other, fire and hurt, and a game saved mid-fight
// goes on exactly as the game never saved. Wary natures take cover and flee.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "data/generators/missions/SkirmishMission.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "game/core/GameData.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/ai/Controller.h"
#include "game/net/Client.h"
#include "game/net/LocalServer.h"
#include "game/save_header/SaveHeader.h"
#include "game/world/CurrentWorld.h"
#include "game/world/MissionFile.h"
#include "game/world/MissionGenerator.h"
#include "game/world/Player.h"
#include "game/world/World.h"
#include "main_menu/HeadlessMission.h"
#include "main_menu/tests/RunWorld.h"
#include "tests/support/TempDir.h"

namespace {

using menutest::RunWorld;

/// What a fight left of the fighters: hit points and where they stand, in table order.
struct Fighters {
    std::vector<std::int32_t> hitPoints;
    std::vector<float> x;
    std::vector<float> z;
    std::vector<std::string> demeanours;
    friend bool operator==(const Fighters&, const Fighters&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Fighters& f) {
        for (std::size_t i = 0; i < f.hitPoints.size(); ++i) {
            out << "[" << f.hitPoints[i] << " hp at " << f.x[i] << "," << f.z[i] << " " << f.demeanours[i] << "] ";
        }
        return out;
    }
};

Fighters fightersOf(World& world) {
    Fighters out;
    for (std::size_t slot = 1; slot < world.table().size(); ++slot) {
        auto* actor = dynamic_cast<Actor*>(world.lookup(world.handleOfSlot(slot)));
        // The field's trader belongs to neither side.
        if (actor == nullptr || actor->playerIndex < 1 || actor->playerIndex > 2) continue;
        out.hitPoints.push_back(actor->status.hitPoints);
        out.x.push_back(actor->worldPosition().x);
        out.z.push_back(actor->worldPosition().z);
        auto* brain = dynamic_cast<BaseAI*>(world.lookup(actor->attached));
        out.demeanours.emplace_back(brain != nullptr ? brain->currentDemeanour.c_str() : "-");
    }
    return out;
}

class SkirmishFightTest : public testing::Test {
protected:
    static constexpr std::int32_t kWoundedBy = 33;

    SkirmishFightTest()
        : previousOpener_(Dictionary::setFileOpener(
              [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); })) {
        data.write(options.spritePath.c_str(), skirmishgen::spriteBytes());
        data.write(options.speechFile.c_str(), skirmishgen::speechText());
        fileManager().resetForTests();
        String search(data.path().string().c_str());
        search += ";";
        search += QEL_STARTER_DATA;
        fileManager().setSearchPath(search);
        registerEntityClasses();
        gameData().load();
        options.perSide = 1;
        options.mapSize = 256;
        data.write("missions/fight.mis", fightBytes());
    }
    ~SkirmishFightTest() override {
        gameData().resetForTests();
        fileManager().resetForTests();
        Dictionary::setFileOpener(previousOpener_);
    }

    /// The skirmish with brains of the "Aggressive" nature.
    std::string fightBytes() { return sidesBytes({"Aggressive", "Aggressive"}); }

    /// A variant of the skirmish: each side's brains of its own nature and
    /// where each side's fighter stands (world units; (0, 0) keeps the
    /// generated place).
    struct Sides {
        const char* natures[2];
        float at[2][2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
    };

    std::string sidesBytes(const Sides& sides) {
        World world;
        const CurrentWorld current(&world);
        EXPECT_TRUE(skirmishgen::fillWorld(world, options));
        // The two sides alone: the field's trader, chest and truck stay out of these fights.
        for (const char* tag : {skirmishgen::kHarnessTrader, skirmishgen::kHarnessChest, skirmishgen::kHarnessTruck}) {
            for (std::size_t slot = 1; slot < world.table().size(); ++slot) {
                Entity* entity = world.lookup(world.handleOfSlot(slot));
                if (entity != nullptr && !entity->deleted && entity->tagName == String(tag)) entity->remove();
            }
        }
        for (std::size_t slot = 1; slot < world.table().size(); ++slot) {
            auto* brain = dynamic_cast<BaseAI*>(world.lookup(world.handleOfSlot(slot)));
            auto* body = brain != nullptr ? dynamic_cast<Actor*>(world.lookup(brain->attached)) : nullptr;
            if (body == nullptr || body->playerIndex < 1 || body->playerIndex > 2) continue;
            const std::size_t side = static_cast<std::size_t>(body->playerIndex - 1);
            brain->nature = String(sides.natures[side]);
            // These fights begin with each fighter already wounded, 40 of 73
            // hit points: the wary natures act on their wounds.
            body->sheet.base.derived[Derived::MaxHitPoints] += kWoundedBy;
            body->sheet.changeRace(body->itemType, false);
            if (sides.at[side][0] != 0.0f || sides.at[side][1] != 0.0f) {
                const float* other = sides.at[1 - side];
                skirmishgen::standAt(*body, Vector3(sides.at[side][0], body->worldPosition().y, sides.at[side][1]));
                body->faceAlong(Vector3(other[0] - sides.at[side][0], 0.0f, other[1] - sides.at[side][1]));
            }
        }
        Ref<StringFile> file = makeRef<StringFile>();
        EXPECT_TRUE(world.writeWorldFile(file.get(), nullptr, nullptr, nullptr));
        const String text = file->text();
        missiongen::removeAllEntities(world);
        return std::string(text.c_str(), text.length());
    }

    /// The fighters join their players' squads, as the game's spawning does.
    static void joinSquads() {
        for (std::size_t slot = 1; slot < theWorld->table().size(); ++slot) {
            auto* actor = dynamic_cast<Actor*>(theWorld->lookup(theWorld->handleOfSlot(slot)));
            if (actor == nullptr || actor->playerIndex < 1 || actor->playerIndex > 2) continue;
            theWorld->players[static_cast<std::size_t>(actor->playerIndex)].addMember(actor->getHandle());
        }
    }

    /// Both sides are the computer's, as the run starts: the game makes
    /// player 1 the local human. An aggression of 0 or more replaces the
    /// commanders' own.
    static void bothSidesComputer(std::int32_t aggression = -1) {
        for (std::size_t i = 1; i <= 2; ++i) {
            Player& player = theWorld->players[i];
            player.setComputer();
            auto* boss = dynamic_cast<Controller*>(theWorld->lookup(player.controller));
            if (boss == nullptr) continue;
            boss->initController();
            if (aggression >= 0) boss->aggression = aggression;
        }
    }

    skirmishgen::Options options;
    testsupport::TempDir data;

private:
    Dictionary::FileOpener previousOpener_;
};

constexpr std::int32_t kFightTicks = 1200;

TEST_F(SkirmishFightTest, twoArmedComputerSidesFindEachOtherFireAndOneIsHurt) {
    const RunWorld run;
    bool prepared = false;
    const HeadlessMissionResult result =
        runHeadlessMission(String("missions/fight.mis"), kFightTicks, nullptr, nullptr, false, [&](Client&) {
            if (prepared) return;
            prepared = true;
            bothSidesComputer();
        });
    ASSERT_TRUE(result.loaded) << result.error.c_str();
    EXPECT_EQ(result.tick, kFightTicks);
    const Fighters after = fightersOf(*theWorld);
    ASSERT_EQ(after.hitPoints.size(), 2u);
    EXPECT_TRUE(after.hitPoints[0] < 40 || after.hitPoints[1] < 40) << after.hitPoints[0] << " " << after.hitPoints[1];
    EXPECT_TRUE(after.demeanours[0] == "Attack" || after.demeanours[1] == "Attack");
}

// Wary natures, a timid commander on each side and a wall near the guard:
// the coward runs once fire reaches it, the guard takes cover behind the
// wall, and each really moves while doing so.
TEST_F(SkirmishFightTest, aGuardTakesCoverAndACowardFlees) {
    constexpr std::int32_t kCoward = 1;
    constexpr std::int32_t kGuard = 2;
    // The guard stands a few units south of the shelter's first wall, the
    // coward across it, farther off: the wall lies between them.
    data.write("missions/wary.mis", sidesBytes({{"Coward", "Guard"}, {{50.0f, 42.0f}, {40.0f, 22.0f}}}));
    const RunWorld run;
    // How far each side's fighter went while holding each demeanour.
    std::map<std::int32_t, std::map<std::string, float>> travelled;
    std::map<std::int32_t, Vector3> lastAt;
    bool prepared = false;
    const HeadlessMissionResult result =
        runHeadlessMission(String("missions/wary.mis"), kFightTicks, nullptr, nullptr, false, [&](Client&) {
            if (!prepared) {
                prepared = true;
                bothSidesComputer(3);
            }
            for (std::size_t slot = 1; slot < theWorld->table().size(); ++slot) {
                auto* brain = dynamic_cast<BaseAI*>(theWorld->lookup(theWorld->handleOfSlot(slot)));
                Entity* body = brain != nullptr ? theWorld->lookup(brain->attached) : nullptr;
                if (body == nullptr) continue;
                const Vector3 at = body->worldPosition();
                const auto before = lastAt.find(body->playerIndex);
                const float step = before != lastAt.end() ? (at - before->second).length() : 0.0f;
                travelled[body->playerIndex][brain->currentDemeanour.c_str()] += step;
                lastAt[body->playerIndex] = at;
            }
        });
    ASSERT_TRUE(result.loaded) << result.error.c_str();
    ASSERT_EQ(travelled[kGuard].count("MoveCover"), 1u) << "the guard never took cover";
    EXPECT_GT(travelled[kGuard]["MoveCover"], 2.0f);
    ASSERT_EQ(travelled[kCoward].count("MoveFlee"), 1u) << "the coward never fled";
    EXPECT_GT(travelled[kCoward]["MoveFlee"], 10.0f);
    EXPECT_EQ(travelled[kCoward].count("MoveCover"), 0u);
    EXPECT_EQ(travelled[kGuard].count("MoveFlee"), 0u);
}

/// A game loaded and run as a saved game is: straight from the file with a
/// local server, one tick per frame.
class SavedFight {
public:
    SavedFight() {
        client.started = true;
        client.singleStep = true;
        client.ownPlayerId = 0;
    }
    bool start(const char* path) {
        client.resetSession();
        theWorld->playing = 1;
        // A game's start loads with a fixed seed (a new World's comes from the clock).
        theWorld->getRandom().seed = 1;
        theWorld->loadMission(String(path), true, nullptr, &client);
        theWorld->initTimeOfDay();
        return theWorld->tickCount >= 0;
    }
    void runTo(std::int32_t tick) {
        std::int64_t now = theWorld->lastFrameTime;
        while (theWorld->tickCount < tick) {
            const std::int32_t before = theWorld->tickCount;
            now += 70;
            theWorld->frame(now, client, &server);
            ASSERT_NE(theWorld->tickCount, before) << "the world stalled";
        }
    }
    Client client;
    LocalServer server{client};
};

/// Everything a brain decides with, as text: a saved game must bring all of it back.
std::vector<std::string> decisionStates(World& world) {
    std::vector<std::string> out;
    for (std::size_t slot = 1; slot < world.table().size(); ++slot) {
        auto* b = dynamic_cast<BaseAI*>(world.lookup(world.handleOfSlot(slot)));
        if (b == nullptr) continue;
        std::string s = std::string(b->currentDemeanour.c_str()) + " ranked";
        for (std::size_t i : b->rankedDemeanours) s += " " + std::to_string(i);
        s += " desires";
        for (const Demeanour& d : b->demeanours) s += " " + std::to_string(d.desire);
        s += " goal " + std::to_string(b->demeanourGoal.x) + "," + std::to_string(b->demeanourGoal.z);
        s += " flags " + std::to_string(b->mayRelocate) + std::to_string(b->needsNewPosition) +
             std::to_string(b->investigating) + std::to_string(b->hasActed) + std::to_string(b->suppressed) +
             std::to_string(b->attemptSuppressed);
        s += " tactic " + std::to_string(b->tacticIndex) + " repeats " + std::to_string(b->repeatedMoves) + " still " +
             std::to_string(b->stillCount) + " points " + std::to_string(b->lastActionPoints) + " wander " +
             std::to_string(b->wanderTime) + " weapon " + std::to_string(b->lastWeaponCheck) + " think " +
             std::to_string(static_cast<float>(b->nextEngineThink)) + " timer " + std::to_string(b->nextGameThink) +
             " target " + std::to_string(b->currentTarget.index) + " second " +
             std::to_string(b->secondaryTarget.index) + " seen " + std::to_string(b->visList.size()) + " highest " +
             std::to_string(b->highestDesire) + " moves";
        for (const BaseAI::MoveRecord& m : b->recentMoves) {
            s += " " + std::to_string(m.to.x) + "," + std::to_string(m.to.z) + "," + std::to_string(m.firstMove);
        }
        out.push_back(s);
    }
    return out;
}

TEST_F(SkirmishFightTest, aGameSavedMidFightBringsBackEveryBrainsDecisionState) {
    constexpr std::int32_t kSaveAt = 150;
    SavedFight game;
    std::vector<std::string> saved;
    {
        const RunWorld run;
        ASSERT_TRUE(game.start("missions/fight.mis"));
        joinSquads();
        bothSidesComputer();
        game.runTo(kSaveAt);
        const Fighters now = fightersOf(*theWorld);
        ASSERT_EQ(now.hitPoints.size(), 2u);
        ASSERT_TRUE(now.hitPoints[0] < 40 || now.hitPoints[1] < 40) << "the fight is on: " << now;
        ASSERT_TRUE(now.hitPoints[0] > 0 && now.hitPoints[1] > 0) << "and not over: " << now;
        saved = decisionStates(*theWorld);
        SaveHeader header;
        ASSERT_TRUE(theWorld->save(String("fight.sav"), nullptr, &header, &game.client));
        missiongen::removeAllEntities(*theWorld);
    }
    const RunWorld run;
    ASSERT_TRUE(game.start("fight.sav"));
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(decisionStates(*theWorld), saved);
    missiongen::removeAllEntities(*theWorld);
}

/// One entity as a saved game stores it: each keyed record's bytes by key.
using StoredFields = std::map<std::string, std::string>;

StoredFields storedFields(Entity& entity) {
    Ref<StringFile> file = makeRef<StringFile>();
    {
        const entityfiles::FlagScope saved(entityfiles::savedGameStreaming(), true);
        BOStream out(true, file.get());
        entity.writeStream(out, false);
    }
    const String bytes = file->text();
    Ref<RamFile> image = makeRef<RamFile>();
    image->openReadOnly(bytes.c_str(), static_cast<std::int32_t>(bytes.length()));
    BIStream in(true, image.get());
    in.seek(0);
    StreamHeader head;
    head.read(in);
    std::uint32_t count = 0;
    in.readUInt(count);
    StoredFields out;
    for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
        String key;
        std::int32_t kind = 0;
        std::uint32_t size = 0;
        in.readString(key).readInt(kind).readUInt(size);
        std::string value(size, '\0');
        in.read(value.data(), size);
        out[key.c_str()] = value;
    }
    if (in.failed()) out["(damaged)"] = "";
    return out;
}

/// The state of a game at one tick: the net checksum, the world's seed and
/// every entity's stored fields, by table slot.
struct TickState {
    std::int32_t checksum = 0;
    std::uint32_t seed = 0;
    std::map<std::size_t, std::pair<std::string, StoredFields>> entities;
};

TickState tickState(World& world) {
    TickState state;
    state.checksum = Client::wholeStateValue(Client::makeChecksumRecord(world.tickCount));
    state.seed = world.getRandom().seed;
    const CurrentWorld current(&world);
    for (std::size_t slot = 1; slot < world.table().size(); ++slot) {
        Entity* entity = world.lookup(world.handleOfSlot(slot));
        if (entity == nullptr || entity == world.getNullEntity()) continue;
        state.entities[slot] = {
            std::string(entity->getClassType().getClassName().c_str()) + " " + entity->displayName.c_str(),
            storedFields(*entity)};
    }
    return state;
}

/// Where two states part, field by field; empty when they agree.
std::string stateDifference(const TickState& a, const TickState& b) {
    std::ostringstream out;
    if (a.checksum != b.checksum) out << "checksum " << a.checksum << " / " << b.checksum << "; ";
    if (a.seed != b.seed) out << "seed " << a.seed << " / " << b.seed << "; ";
    for (const auto& [slot, entity] : a.entities) {
        const auto other = b.entities.find(slot);
        if (other == b.entities.end()) {
            out << "slot " << slot << " (" << entity.first << ") only in the first; ";
            continue;
        }
        const StoredFields& x = entity.second;
        const StoredFields& y = other->second.second;
        for (const auto& [key, value] : x) {
            const auto found = y.find(key);
            if (found == y.end()) {
                out << "slot " << slot << " (" << entity.first << ") " << key << " only in the first; ";
            } else if (found->second != value) {
                std::size_t at = 0;
                while (at < value.size() && at < found->second.size() && value[at] == found->second[at]) ++at;
                out << "slot " << slot << " (" << entity.first << ") " << key << " differs from byte " << at << "; ";
            }
        }
        for (const auto& [key, value] : y) {
            if (x.find(key) == x.end())
                out << "slot " << slot << " (" << entity.first << ") " << key << " only in the second; ";
        }
    }
    for (const auto& [slot, entity] : b.entities) {
        if (a.entities.find(slot) == a.entities.end())
            out << "slot " << slot << " (" << entity.first << ") only in the second; ";
    }
    return out.str();
}

/// The game's start of a mission or a saved game, both sides the computer's:
/// the squads are handed out at spawn.
void spawnAsTheGame() {
    if (!saveGameMode) {
        for (std::size_t i = 1; i <= 2; ++i) theWorld->players[i].setComputer();
    }
    ASSERT_TRUE(theWorld->beginSpawning());
    ASSERT_TRUE(theWorld->spawnWorld());
}

TEST_F(SkirmishFightTest, aGameSavedAtAnyTickMidFightGoesOnAsTheUnsavedGame) {
    // The first fighter falls at tick 244: saves while both shoot, on the
    // last tick of the first one's life and with one lying dead.
    constexpr std::int32_t kEnd = 330;
    const std::vector<std::int32_t> saveTicks{60, 130, 200, 243, 250};
    std::vector<TickState> straight;
    {
        SavedFight game;
        const RunWorld run;
        ASSERT_TRUE(game.start("missions/fight.mis"));
        spawnAsTheGame();
        while (theWorld->tickCount < kEnd) {
            game.runTo(theWorld->tickCount + 1);
            straight.push_back(tickState(*theWorld));
        }
        const Fighters end = fightersOf(*theWorld);
        ASSERT_EQ(end.hitPoints.size(), 2u);
        // One has fallen, below zero: a saved game must bring that back too.
        EXPECT_TRUE(end.hitPoints[0] < 0 || end.hitPoints[1] < 0) << end;
        missiongen::removeAllEntities(*theWorld);
    }
    const auto runOnComparing = [&](SavedFight& game, std::int32_t until) {
        while (theWorld->tickCount < until) {
            game.runTo(theWorld->tickCount + 1);
            const TickState& expected = straight[static_cast<std::size_t>(theWorld->tickCount - 1)];
            const std::string difference = stateDifference(expected, tickState(*theWorld));
            ASSERT_EQ(difference, "") << "at tick " << theWorld->tickCount;
        }
    };
    for (const std::int32_t saveAt : saveTicks) {
        SCOPED_TRACE("saved at tick " + std::to_string(saveAt));
        SavedFight game;
        {
            const RunWorld run;
            ASSERT_TRUE(game.start("missions/fight.mis"));
            spawnAsTheGame();
            game.runTo(saveAt);
            SaveHeader header;
            ASSERT_TRUE(theWorld->save(String("fight.sav"), nullptr, &header, &game.client));
            // Saving changes nothing in the game that goes on.
            runOnComparing(game, std::min(saveAt + 20, kEnd));
            missiongen::removeAllEntities(*theWorld);
            if (HasFatalFailure()) return;
        }
        const RunWorld run;
        ASSERT_TRUE(game.start("fight.sav"));
        ASSERT_EQ(theWorld->tickCount, saveAt);
        ASSERT_TRUE(saveGameMode);
        spawnAsTheGame();
        runOnComparing(game, kEnd);
        missiongen::removeAllEntities(*theWorld);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
