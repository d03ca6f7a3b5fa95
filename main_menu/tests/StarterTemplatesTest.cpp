// Every template of the starter tree loads without a warning and, when an
// item, names a sprite the tree holds, when a character, has an age; the recruit and quartermaster lists
// name templates that load.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/generators/entities/EntityGenerator.h"
#include "data/generators/entities/StarterTemplates.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/map/Tile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"
#include "game/core/GameData.h"
#include "game/core/Tables.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/collectable/Collectable.h"
#include "game/entity/collectable/Trap.h"
#include "game/entity/collectable/Weapon.h"
#include "game/world/CurrentWorld.h"
#include "game/world/MissionGenerator.h"
#include "game/world/World.h"
#include "main_menu/tests/StarterDataWorld.h"
#include "tests/support/WarningCapture.h"

using testsupport::WarningCapture;

namespace {

std::string starterFileBytes(const std::string& relative) {
    std::ifstream in(std::filesystem::path(QEL_STARTER_DATA) / relative, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class StarterTemplatesTest : public StarterDataWorldTest {
protected:
    /// Every ".ent" under entities/, as paths below the data folder.
    static std::vector<std::string> templatePaths() {
        std::vector<std::string> paths;
        const std::filesystem::path root(QEL_STARTER_DATA);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "entities")) {
            if (entry.is_regular_file() && entry.path().extension() == ".ent")
                paths.push_back(std::filesystem::relative(entry.path(), root).generic_string());
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    /// Calls the check on every starter template a player can hold, traced with its
    /// path; the number checked.
    template <typename Check>
    static std::size_t forEachStarterItem(Check check) {
        std::size_t checked = 0;
        for (const std::string& path : templatePaths()) {
            Entity* entity = liveEntity(createEntityFromFile(String(path.c_str()), -1));
            if (entity == nullptr || dynamic_cast<Collectable*>(entity) == nullptr) continue;
            // Fists and feet are no items a player holds.
            if (path.find("/weapons/Punches/") != std::string::npos ||
                path.find("/weapons/Kicks/") != std::string::npos)
                continue;
            SCOPED_TRACE(path + ": " + entity->displayName.c_str());
            check(*entity);
            ++checked;
        }
        return checked;
    }
};

TEST_F(StarterTemplatesTest, everyTemplateLoadsQuietlyAndItemsShowASprite) {
    const std::vector<std::string> paths = templatePaths();
    ASSERT_GE(paths.size(), 50u);
    std::size_t characters = 0;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        if (path.rfind("entities/characters/", 0) == 0) ++characters;
        WarningCapture warnings;
        Entity* entity = liveEntity(createEntityFromFile(String(path.c_str()), -1));
        ASSERT_NE(entity, nullptr);
        EXPECT_EQ(warnings.count(), 0u) << (warnings.count() ? warnings.lines().front() : std::string());
        if (auto* person = dynamic_cast<Actor*>(entity)) {
            // The character sheet shows it, and the character window keeps an age within these.
            const std::int32_t age = person->sheet.base.traits[Traits::Age];
            EXPECT_GE(age, 16);
            EXPECT_LE(age, 65);
        }
        if (dynamic_cast<Collectable*>(entity) != nullptr && path.find("/weapons/Punches/") == std::string::npos &&
            path.find("/weapons/Kicks/") == std::string::npos) {
            ASSERT_FALSE(entity->spritePath.empty()) << "an item on the map is seen";
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(QEL_STARTER_DATA) / entity->spritePath.c_str()))
                << entity->spritePath.c_str();
        }
    }
    EXPECT_GE(characters, 8u) << "a character of each race of the race table";
}

TEST_F(StarterTemplatesTest, everyKindOfTrapHasATemplateOfItsOwn) {
    // An author places a trap of any kind from the editor's templates; a kind
    // overwritten on another kind's template keeps that one's name and damage.
    std::map<std::string, std::string> templateOfKind;
    for (const std::string& path : templatePaths()) {
        if (path.rfind("entities/items/traps/", 0) != 0) continue;
        auto* trap = dynamic_cast<Trap*>(liveEntity(createEntityFromFile(String(path.c_str()), -1)));
        if (trap == nullptr) continue;
        EXPECT_EQ(std::string(trap->displayName.c_str()), std::string(trap->itemType.c_str())) << path;
        templateOfKind.emplace(trap->itemType.c_str(), path);
    }
    for (const String& kind : Trap::trapKinds())
        EXPECT_EQ(templateOfKind.count(kind.c_str()), 1u) << "no template for the " << kind.c_str();
}

TEST_F(StarterTemplatesTest, theMinesAPlayerSetsAndTheMoneyEachShowAPictureOfTheirOwn) {
    // Two of these in one pack, or one in the hand and one on the keypad, are
    // told apart by their pictures alone.
    namespace kit = startertemplates;
    const std::vector<std::string> paths{kit::kPressureMine,
                                         kit::kTimerMine,
                                         kit::kTriggerMine,
                                         kit::kTrapTrigger,
                                         kit::kItemTrap,
                                         "entities/items/money/pullTabs.ent",
                                         "entities/items/money/scripQEL.ent",
                                         kit::kStoreKey};
    std::map<std::string, std::string> shownBy;
    for (const std::string& path : paths) {
        Entity* item = liveEntity(createEntityFromFile(String(path.c_str()), -1));
        ASSERT_NE(item, nullptr) << path;
        const std::string picture = starterFileBytes(item->spritePath.c_str());
        ASSERT_FALSE(picture.empty()) << path << " names no picture the tree holds";
        const auto [seen, fresh] = shownBy.emplace(picture, path);
        EXPECT_TRUE(fresh) << path << " shows the same picture as " << seen->second;
    }
}

TEST_F(StarterTemplatesTest, everyStarterWeaponSoundsItsAttacksAndReloads) {
    std::size_t weapons = 0;
    for (const std::string& path : templatePaths()) {
        // Natural weapons (fists, kicks, bites) name no sound type: their blows sound all alike.
        const bool natural = path.rfind("entities/weapons/", 0) == 0;
        if (!natural && path.rfind("entities/items/weapons/", 0) != 0) continue;
        SCOPED_TRACE(path);
        auto* weapon = dynamic_cast<Weapon*>(liveEntity(createEntityFromFile(String(path.c_str()), -1)));
        ASSERT_NE(weapon, nullptr);
        ++weapons;
        if (!natural) {
            ASSERT_NE(weapon->soundType, "None") << "its own attacks would sound as a fist's";
        }
        const auto has = [](const String& name) {
            return std::filesystem::exists(std::filesystem::path(QEL_STARTER_DATA) / "sound/game" /
                                           (std::string(name.c_str()) + ".wav"));
        };
        // The attack's sound, as the attack names it.
        for (const WeaponMode& mode : weapon->modes) {
            if (mode.enabled == 0) continue;
            const String attack = Tables::attackSoundName(weapon->soundType, mode.animationName) + "2";
            EXPECT_TRUE(has(attack)) << attack.c_str();
            // A blast sounds one of two variants of its impact sound.
            if (mode.impactSoundFx.findText("Explode") >= 0) {
                for (const char* variant : {"1", "2"}) {
                    EXPECT_TRUE(has(mode.impactSoundFx + variant)) << mode.impactSoundFx.c_str() << variant;
                }
            }
        }
        if (weapon->getMagazineCapacity() > 0) {
            for (const char* action : {"Reload", "OutofAmmo"}) {
                const String name = weapon->soundType + action;
                EXPECT_TRUE(has(name)) << name.c_str();
            }
        }
    }
    EXPECT_GE(weapons, 8u + 9u);
}

TEST_F(StarterTemplatesTest, everyVoiceOfTheStarterPeoplesAndBeastsCriesWhenHitAndWhenKilled) {
    // The voice follows the race, the sex and the table slot: eight of each
    // people and sex take every voice there is.
    std::size_t heard = 0;
    for (const char* path :
         {"entities/characters/Human.ent", "entities/characters/Sereth.ent", "entities/characters/Brakka.ent"}) {
        for (const std::int32_t sex : {0, 1}) {
            for (int copy = 0; copy < 8; ++copy) {
                auto* actor = dynamic_cast<Actor*>(liveEntity(createEntityFromFile(String(path), -1)));
                ASSERT_NE(actor, nullptr) << path;
                actor->sheet.current.traits[Traits::Sex] = sex;
                const std::string voice = actor->getVoicePrefix().c_str();
                SCOPED_TRACE(std::string(path) + ": " + voice);
                ASSERT_FALSE(voice.empty());
                for (const char* cry : {"Hit1", "Hit2", "Hit3", "Hit4", "Hit5"}) {
                    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(QEL_STARTER_DATA) / "sound/game" /
                                                        (voice + cry + ".wav")))
                        << cry;
                    ++heard;
                }
                // The last cry, by every way to die (no death type is a plain death).
                for (const char* death :
                     {"", "Explode", "Cutinhalf", "Electrify", "Melt", "Fire", "Riddled", "Bighole"}) {
                    actor->deathType = String(death);
                    for (const char* variant : {"1", "2", "3"}) {
                        const std::string cry = std::string(actor->deathCryStem().c_str()) + variant;
                        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(QEL_STARTER_DATA) / "sound/game" /
                                                            (cry + ".wav")))
                            << cry;
                        ++heard;
                    }
                }
            }
        }
    }
    EXPECT_EQ(heard, 3u * 2u * 8u * (5u + 8u * 3u));
    // A beast cries with its race's sound: when it falls, when hit, and a
    // death by each kind of blow.
    for (const char* path :
         {"entities/characters/Dog.ent", "entities/characters/Rat.ent", "entities/characters/Vorrak.ent"}) {
        auto* beast = dynamic_cast<Actor*>(liveEntity(createEntityFromFile(String(path), -1)));
        ASSERT_NE(beast, nullptr) << path;
        const std::string voice = beast->getVoicePrefix().c_str();
        SCOPED_TRACE(std::string(path) + ": " + voice);
        ASSERT_FALSE(voice.empty());
        for (const char* cry : {"Hit1", "Hit2", "1", "2", "3", "4", "5"}) {
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(QEL_STARTER_DATA) / "sound/game" /
                                                (voice + cry + ".wav")))
                << cry;
        }
    }
}

TEST_F(StarterTemplatesTest, everyStarterPersonIsHeardBareOrInEitherArmourOnEveryFloorAndLadder) {
    // Every floor material a tile can name (the tile editor offers them all).
    std::vector<int> floors;
    for (int material = 0; *tileMaterialName(material) != '\0'; ++material) floors.push_back(material);
    ASSERT_EQ(floors.size(), 6u);
    const auto has = [](const String& stem, int variants) {
        for (int n = 1; n <= variants; ++n) {
            const std::string name = std::string(stem.c_str()) + std::to_string(n) + ".wav";
            if (!std::filesystem::exists(std::filesystem::path(QEL_STARTER_DATA) / "sound/game" / name)) {
                ADD_FAILURE() << name;
                return false;
            }
        }
        return true;
    };
    std::size_t bodies = 0;
    for (const char* path :
         {"entities/characters/Human.ent", "entities/characters/Sereth.ent", "entities/characters/Brakka.ent"}) {
        for (const char* armour : {"", startertemplates::kVest, "entities/items/armour/metalArmour.ent"}) {
            SCOPED_TRACE(std::string(path) + " in " + (*armour != '\0' ? armour : "nothing"));
            auto* actor = dynamic_cast<Actor*>(liveEntity(createEntityFromFile(String(path), -1)));
            ASSERT_NE(actor, nullptr);
            if (*armour != '\0') {
                Entity* worn = liveEntity(createEntityFromFile(String(armour), -1));
                ASSERT_NE(worn, nullptr);
                actor->equipment.edit()[2] = worn->getHandle();
                ASSERT_NE(actor->getSoundMaterial(), "Flesh") << "the armour is what is heard";
            }
            for (const bool prone : {false, true}) {
                if (prone) actor->posture = actornames::kProne;
                ASSERT_EQ(actor->isProne(), prone);
                for (const int floor : floors) has(actor->footstepSoundStem(floor), 4);
            }
            // Climbing, whatever lies underneath: the rungs.
            actor->posture = actornames::kStand;
            actor->currentAction = actornames::kClimb;
            ASSERT_TRUE(actor->isClimbing());
            ASSERT_FALSE(actor->isProne());
            has(actor->footstepSoundStem(-1), 4);
            actor->currentAction = actornames::kStand;
            has(actor->bodyFallSoundStem(), 2);
            const String material = actor->getSoundMaterial();
            for (const char* hit : {"_bullet", "_bullet_Burst", "_shotgun"}) has(material + hit, 3);
            has("rustle_" + material + "Rustle", 2);
            ++bodies;
        }
    }
    EXPECT_EQ(bodies, 9u);
}

TEST_F(StarterTemplatesTest, everyTemplateWritesBackToItsOwnBytes) {
    for (const std::string& path : templatePaths()) {
        SCOPED_TRACE(path);
        missiongen::removeAllEntities(world);
        world.reset();
        world.getRandom().seed = entitygenerator::kReadBackSeed;
        Entity* entity = liveEntity(createEntityFromFile(String(path.c_str()), -1));
        ASSERT_NE(entity, nullptr);
        Ref<StringFile> file = makeRef<StringFile>();
        {
            BOStream out(true, file.get());
            ASSERT_TRUE(writeEntityFile(out, entity->getHandle()));
        }
        const String text = file->text();
        const std::string written(text.c_str(), text.length());
        const std::string committed = starterFileBytes(path);
        std::size_t at = 0;
        while (at < written.size() && at < committed.size() && written[at] == committed[at]) ++at;
        EXPECT_EQ(written.size(), committed.size());
        EXPECT_EQ(at, committed.size()) << "first difference at byte " << at;
    }
}

TEST_F(StarterTemplatesTest, theRecruitAndQuartermasterListsNameTemplatesThatLoad) {
    for (const char* list : {startertemplates::kRecruitList, startertemplates::kQuartermasterList}) {
        SCOPED_TRACE(list);
        std::istringstream lines(starterFileBytes(list));
        std::size_t named = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.empty() || line.rfind("//", 0) == 0) continue;
            ++named;
            EXPECT_NE(liveEntity(createEntityFromFile(String(line.c_str()), -1)), nullptr) << line;
        }
        EXPECT_GE(named, 4u);
    }
}

// A computer character calls out as it advances, attacks, misses, flees and is
// hurt, and names the part of it hit; a character whose race speaks has a line
// for each, and one with nothing to say is silent rather than warned about.
TEST_F(StarterTemplatesTest, everyStarterCharacterThatCallsOutHasALineForEverySituation) {
    Dictionary taunts;
    ASSERT_TRUE(taunts.Load(String("locale/game/taunts.txt")));
    std::size_t speakers = 0;
    for (const std::string& path : templatePaths()) {
        Entity* character = liveEntity(createEntityFromFile(String(path.c_str()), -1));
        if (character == nullptr || !character->isActor()) continue;
        Entity* brain = liveEntity(character->attached);
        if (brain == nullptr) continue;
        String key = brain->getTaunts();
        if (key == "Racial") key = gameData().getRacialTaunt(character->getAttributes().traits[Traits::Race]);
        SCOPED_TRACE(path + ": " + key.c_str());
        if (key == "None") continue;
        ++speakers;
        for (const char* situation : {"_Advance", "_Attack", "_Missed", "_Flee", "_Damage", "_Torso", "_Head", "_Eyes",
                                      "_Arm", "_Groin", "_Leg"}) {
            std::uint32_t pick = 0;
            EXPECT_FALSE(taunts.FindRandom(key + situation, pick).empty()) << situation;
        }
    }
    EXPECT_GE(speakers, 5u);
}

// What a player reads over an item in a hand, a pack or on the ground: every
// starter item has a name.
TEST_F(StarterTemplatesTest, everyStarterItemHasANameAPlayerReads) {
    Dictionary items;
    ASSERT_TRUE(items.Load(String("locale/game/items.txt")));
    Dictionary characters;
    ASSERT_TRUE(characters.Load(String("locale/game/characters.txt")));
    const std::size_t named = forEachStarterItem([&](const Entity& entity) {
        const String key = String("name_") + entity.displayName;
        EXPECT_FALSE(items.lookup(key).empty() && characters.lookup(key).empty());
    });
    EXPECT_GE(named, 20u);
}

// The description panel reads "desc_" and the item's kind: without it a
// player learns nothing but "Nothing more is known about it".
TEST_F(StarterTemplatesTest, everyStarterItemHasADescriptionAPlayerReads) {
    Dictionary items;
    ASSERT_TRUE(items.Load(String("locale/game/items.txt")));
    const std::size_t described = forEachStarterItem(
        [&](const Entity& entity) { EXPECT_FALSE(items.lookup(String("desc_") + entity.displayName).empty()); });
    EXPECT_GE(described, 40u);
}

// A character read from its template owns one brain and one inventory: the
// ones made with the actor must not outlive those the file holds.
TEST_F(StarterTemplatesTest, aCharacterTemplateLeavesOneBrainAndOneInventory) {
    for (const std::string& path : templatePaths()) {
        if (path.rfind("entities/characters/", 0) != 0 || path == "entities/characters/Object.ent") continue;
        SCOPED_TRACE(path);
        missiongen::removeAllEntities(world);
        world.reset();
        Entity* actor = liveEntity(createEntityFromFile(String(path.c_str()), -1));
        ASSERT_NE(actor, nullptr);
        std::size_t live = 0;
        std::vector<std::string> classes;
        for (std::size_t slot = 1; slot < world.table().size(); ++slot) {
            Entity* entity = liveEntity(world.handleOfSlot(slot));
            if (entity == nullptr || entity == actor) continue;
            const std::string name = entity->getClassType().getClassName().c_str();
            if (name.find("AI") != std::string::npos || name == "Inventory") {
                ++live;
                classes.push_back(name);
            }
        }
        std::string found;
        for (const std::string& name : classes) found += name + " ";
        EXPECT_EQ(live, 2u) << found;
    }
}

}  // namespace
