// Random-encounter forces: how many members, which templates at which
// levels, and how each placed member is varied.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "common/colours/ColourTables.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteAnimation.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/collectable/Collectable.h"
#include "game/world/tests/UnitFixture.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/TempDrive.h"
#include "tests/support/WarningCapture.h"

namespace {

/// Answers the draws in order, then 0.
struct DrawList {
    // The position moves on only while listed values remain, so a caller asking for more draws
    // than a test lists gets 0 each time and the vector is not read past its end.
    std::vector<std::int32_t> values;
    std::size_t next = 0;
    std::int32_t operator()() { return next < values.size() ? values[next++] : 0; }
};

// Fills one force named "raiders" with templates t0.ent, t1.ent and so on, one per weight.
// Template and leader levels are both 4, so levels need no adjustment unless a test changes one of
// them.
void addForce(Campaign& campaign, std::int32_t minCount, std::int32_t maxCount, std::vector<std::int32_t> weights) {
    RandomForce force;
    force.name = "raiders";
    force.minCount = minCount;
    force.maxCount = maxCount;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        force.templates.push_back(String(("t" + std::to_string(i) + ".ent").c_str()));
        force.levels.push_back(4);
    }
    force.weights = std::move(weights);
    campaign.randomForces.push_back(force);
    campaign.leaderLevel = 4;
}

// The first draw goes to the member count and the later ones to picking templates. A test that
// lists only the first leaves the picks at 0, which lands on the first template.
std::size_t membersFor(Campaign& campaign, std::vector<std::int32_t> draws) {
    std::vector<String> templates;
    std::vector<std::int32_t> levels;
    DrawList draw{std::move(draws)};
    campaign.pickEncounterMembers("raiders", templates, levels, [&] { return draw(); });
    return templates.size();
}

// The expected counts fit min + draw * (max - min) / 32768 with the fraction cut off: for 2..4,
// 16384 gives 2 + 1 = 3, and 32767 gives just under 4, again 3. A result below zero means no
// members, and one above 32 is held at 32.
TEST(CampaignEncounterTest, theMemberCountIsTheRangeDrawCutTowardZero) {
    struct Case {
        std::int32_t minCount;
        std::int32_t maxCount;
        std::int32_t rangeDraw;
        std::size_t members;
    };
    const Case cases[] = {
        {2, 2, 0, 2},
        {2, 2, 32767, 2},
        {2, 4, 16384, 3},
        {2, 4, 32767, 3},
        // The range never reaches its top: 0 and 1 never give a member.
        {0, 1, 0, 0},
        {0, 1, 32767, 0},
        {-3, -1, 100, 0},
        // Counts come from files; no force brings more than 32.
        {40, 40, 0, 32},
        {0, 1000000, 32767, 32},
    };
    for (const Case& c : cases) {
        Campaign campaign;
        addForce(campaign, c.minCount, c.maxCount, {1});
        EXPECT_EQ(membersFor(campaign, {c.rangeDraw}), c.members)
            << c.minCount << ".." << c.maxCount << " " << c.rangeDraw;
    }
}

// The draw is reduced by the weight sum, here 1 + 3 = 4, then compared with the running sums 1 and
// 4. Draw 4 becomes 0 and picks t0.ent because 1 is above 0; 32767 becomes 3, passes over 1 and
// picks t1.ent.
TEST(CampaignEncounterTest, weightsPickTheFirstTemplateWhoseRunningSumPassesTheDraw) {
    const struct {
        std::int32_t draw;
        const char* picked;
    } cases[] = {{0, "t0.ent"}, {1, "t1.ent"}, {2, "t1.ent"}, {3, "t1.ent"}, {4, "t0.ent"}, {32767, "t1.ent"}};
    for (const auto& c : cases) {
        Campaign campaign;
        addForce(campaign, 1, 1, {1, 3});
        std::vector<String> templates;
        std::vector<std::int32_t> levels;
        // The leading 0 is used up by the member count, which is 1 whatever the draw because both
        // bounds are 1.
        DrawList draw{{0, c.draw}};
        campaign.pickEncounterMembers("raiders", templates, levels, [&] { return draw(); });
        ASSERT_EQ(templates.size(), 1u) << c.draw;
        EXPECT_EQ(std::string(templates[0].c_str()), c.picked) << c.draw;
    }
}

TEST(CampaignEncounterTest, aForceWhoseWeightsWrapToZeroGivesNobodyWithAWarning) {
    Campaign campaign;
    // 65535 + 1 is 65536, whose low 16 bits are all 0, so the sum comes out as zero although both
    // weights are positive.
    addForce(campaign, 3, 3, {65535, 1});
    testsupport::WarningCapture warnings;
    EXPECT_EQ(membersFor(campaign, {0, 1, 2, 3}), 0u);
    EXPECT_TRUE(warnings.contains("weights add up to 0"));
    Campaign unknown;
    addForce(unknown, 3, 3, {1});
    std::vector<String> templates;
    std::vector<std::int32_t> levels;
    unknown.pickEncounterMembers("nobody", templates, levels, [] { return 0; });
    EXPECT_TRUE(templates.empty());
}

TEST(CampaignEncounterTest, levelsLeanTowardTheLeaderWithinMinusThreeAndPlusSix) {
    // Each expected level is the leader's, held between template - 3 and template + 6 and then
    // raised to at least 1. Template 5 with leader 30 gives 11, with leader 0 gives 2; template 2
    // with leader 0 gives 0, lifted to 1.
    const struct {
        std::int32_t templateLevel;
        std::int32_t leaderLevel;
        std::int32_t level;
    } cases[] = {{5, 5, 5}, {5, 8, 8}, {5, 11, 11}, {5, 30, 11}, {5, 3, 3},
                 {5, 0, 2}, {2, 0, 1}, {1, 1, 1},   {0, -5, 1},  {12, 10, 10}};
    for (const auto& c : cases) {
        Campaign campaign;
        addForce(campaign, 1, 1, {1});
        campaign.randomForces[0].levels = {c.templateLevel};
        campaign.leaderLevel = c.leaderLevel;
        std::vector<String> templates;
        std::vector<std::int32_t> levels;
        campaign.pickEncounterMembers("raiders", templates, levels, [] { return 0; });
        ASSERT_EQ(levels.size(), 1u);
        EXPECT_EQ(levels[0], c.level) << "template " << c.templateLevel << " leader " << c.leaderLevel;
    }
}

/// A member whose inventory is a plain list of items.
class CarryingUnit : public worldtest::TestUnit {
public:
    EntityHandleList getInventory(bool) override { return items; }
    EntityHandleList items;
};

class CampaignVaryTest : public testing::Test {
protected:
    CampaignVaryTest() {
        registerEntityClasses();
        fileManager().resetForTests();
        fileManager().setSearchPath(String(drive.path().string().c_str()));
        member = new CarryingUnit();
        member->initDefaults();
        EXPECT_TRUE(theWorld->registerEntity(member));
    }
    ~CampaignVaryTest() override { fileManager().resetForTests(); }

    Collectable* stack(std::int32_t count) {
        Collectable* item = Collectable::createRegistered();
        item->setCount(count);
        member->items.push_back(item->getHandle());
        return item;
    }
    /// Gives the member a sprite with the sequences.
    void giveSprite(const std::string& path, const std::vector<const char*>& names) {
        Ref<Sprite> sprite = makeRef<Sprite>();
        sprite->setBoundingBox(8, 12, 4);
        Ref<SpriteAnimation> animation = makeRef<SpriteAnimation>();
        animation->setName(String("anim"));
        animation->resize(1, 8);
        sprite->addAnimation(animation.get());
        for (const char* name : names) {
            SpriteSequence sequence;
            sequence.name = name;
            sequence.frames = {0};
            sequence.steps = {0.0f};
            sprite->addSequence(sequence);
        }
        // The sprite goes through memory to a real file, so that setSprite can load it by path.
        // The length is passed along since binary data can hold zero bytes, at which c_str() alone
        // would stop.
        Ref<StringFile> file = makeRef<StringFile>();
        BOStream out(true, file.get());
        sprite->write(out);
        drive.write(path, std::string(file->text().c_str(), file->text().length()));
        ASSERT_TRUE(member->setSprite(String(path.c_str())));
    }
    // An item counts as gone in three ways: its handle resolves to nothing, to the world's null
    // entity, or to an entity already marked deleted.
    static bool live(EntityHandle handle) {
        Entity* entity = handle.resolve();
        return entity != nullptr && entity != theWorld->getNullEntity() && !entity->deleted;
    }

    testsupport::TempDrive drive;
    worldtest::ScopedWorld world;
    Campaign campaign;
    CarryingUnit* member = nullptr;
    TintEntry forceTint{ColorVector(0.5f, 0.5f, 0.5f), 0.75f, 0.5f};
};

TEST_F(CampaignVaryTest, itemsAboveTheThresholdGoAndStacksAreThinned) {
    Collectable* ten = stack(10);
    Collectable* lost = stack(10);
    Collectable* single = stack(1);
    Collectable* emptied = stack(10);
    // Handles are taken before the call because these two items are expected to go, and their
    // pointers may not be used afterwards.
    const EntityHandle lostHandle = lost->getHandle();
    const EntityHandle emptiedHandle = emptied->getHandle();
    // T = 40; g = 35 keeps 3 of 10, 50 loses the stack, a single item keeps 1, g = 5 leaves 0.
    DrawList draw{{40, 35, 50, 12, 5}};
    // The kept counts fit g percent of the stack, cut toward zero: 35 percent of 10 is 3.5, so 3,
    // and 5 percent is 0.5, so the stack goes. The single item is exempt; 12 percent of 1 would
    // have been 0.
    campaign.varyEncounterMember(member->getHandle(), forceTint, [&] { return draw(); });
    EXPECT_EQ(ten->getCount(), 3);
    EXPECT_FALSE(live(lostHandle));
    EXPECT_EQ(single->getCount(), 1);
    EXPECT_FALSE(live(emptiedHandle));
}

TEST_F(CampaignVaryTest, onlyAThrowerTakesTheForceTintWhileEveryoneTakesSkinAndHair) {
    for (bool thrower : {true, false}) {
        SCOPED_TRACE(thrower);
        // The map keeps a sprite by its name: each kind has its own file.
        giveSprite(thrower ? "thrower.spr" : "creature.spr",
                   thrower ? std::vector<const char*>{"default", "StandAttackThrow"}
                           : std::vector<const char*>{"default", "Bite"});
        const TintEntry ownTeam{ColorVector(0.1f, 0.2f, 0.3f), 0.5f, 0.5f};
        // Set again in both rounds, since the thrower's round leaves its new team tint on the same
        // member.
        member->tints[BaseEntity::Team] = ownTeam;
        // Threshold, skin row 11 % 8 = 3, hair row 13 % 9 = 4, then the three shifts.
        DrawList draw{{0, 11, 13, 32767, 0, 16383}};
        campaign.varyEncounterMember(member->getHandle(), forceTint, [&] { return draw(); });
        EXPECT_EQ(member->tints[BaseEntity::Skin], Tables::skinColourTable[3]);
        EXPECT_EQ(member->tints[BaseEntity::Hair], Tables::hairColourTable[4]);
        if (!thrower) {
            EXPECT_EQ(member->tints[BaseEntity::Team], ownTeam);
            continue;
        }
        const TintEntry& team = member->tints[BaseEntity::Team];
        // Each channel moves from the force's 0.5 by about draw / 32768 * 0.5 - 0.25: 32767 gives
        // nearly +0.25, 0 gives -0.25 and 16383 almost nothing. The tolerances cover those small
        // remainders.
        EXPECT_NEAR(team.color.r, 0.75f, 1e-4f);
        EXPECT_NEAR(team.color.g, 0.25f, 1e-4f);
        EXPECT_NEAR(team.color.b, 0.5f, 1e-3f);
        // levelA is 0.75 in forceTint but 0.5 in ownTeam, so this shows that the force's level was
        // taken along with its colour.
        EXPECT_EQ(team.levelA, forceTint.levelA);
    }
}

}  // namespace
