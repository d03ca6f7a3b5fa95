// The campaign's characters: campaign ids, member groups, the carried squad,
// the quartermaster's stock and the recruit pool; and what the World hears
// of the campaign through its services.

#include <gtest/gtest.h>

#include "campaign/Campaign.h"
#include "campaign/CampaignWorldServices.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/SpawnPoint.h"
#include "game/world/MissionFile.h"
#include "game/world/Player.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/TempDrive.h"

namespace {

// The rows share one campaign, so each expected count depends on the rows before it. Taking 5 from
// a stock of 3 stores 0, and the shortfall is forgotten: adding 4 afterwards gives 4, not 2.
TEST(CampaignStockTest, stockCountsNeverGoBelowZero) {
    struct Step {
        const char* tag;
        std::int32_t count;
        std::size_t entries;
        std::int32_t stored;
    };
    // The second row finds the ammo entry although its letter case differs, so the list stays at
    // one entry. Taking away an item that was never stocked still adds an entry for it, with a
    // count of 0.
    const Step steps[] = {
        {"entities/ammo.ent", 3, 1, 3},   {"ENTITIES/Ammo.ent", -5, 1, 0}, {"entities/ammo.ent", 4, 1, 4},
        {"entities/knife.ent", -2, 2, 0}, {"entities/knife.ent", 1, 2, 1},
    };
    Campaign campaign;
    for (const Step& s : steps) {
        campaign.addQuarterMasterItems(s.tag, s.count);
        ASSERT_EQ(campaign.stockTags.size(), s.entries) << s.tag << " " << s.count;
        ASSERT_EQ(campaign.stockCounts.size(), s.entries);
        // Reading the last entry works only because the rows finish with ammo before they reach
        // knife. A later ammo row would have to look at index 0 instead.
        EXPECT_EQ(campaign.stockCounts.back(), s.stored) << s.tag << " " << s.count;
    }
    // The entry keeps the spelling it was first added under, even though a differently cased tag
    // has changed its count since.
    EXPECT_STREQ(campaign.stockTags[0].c_str(), "entities/ammo.ent");
    // The stock is 4 here, so a plain 32-bit sum would overflow. The count stops at INT32_MAX, and
    // the second call shows that adding to a full count leaves it there.
    campaign.addQuarterMasterItems("entities/ammo.ent", INT32_MAX);
    campaign.addQuarterMasterItems("entities/ammo.ent", INT32_MAX);
    EXPECT_EQ(campaign.stockCounts[0], INT32_MAX);
}

TEST(CampaignStockTest, recruitWordsAreMatchedExactly) {
    // Unlike item tags, these words are case sensitive: "add" is state 0, while "Add" gives -1
    // like the empty word and any unknown one. Callers can therefore use -1 to tell that a state
    // must not change.
    const struct {
        const char* word;
        std::int32_t state;
    } cases[] = {{"add", 0}, {"disabled", 1}, {"remove", 2}, {"dead", 3}, {"Add", -1}, {"", -1}, {"gone", -1}};
    for (const auto& c : cases) EXPECT_EQ(Campaign::recruitStateOfWord(c.word), c.state) << c.word;
}

// Gives each test an empty drive, a world and a campaign record. Members are destroyed in reverse
// order, so the drive outlives the world and the campaign that were built after it.
class CampaignSquadTest : public testing::Test {
protected:
    // The file manager is shared by the whole process. It is reset before the search path is set
    // so that nothing configured by an earlier test takes part in the lookups.
    CampaignSquadTest() {
        registerEntityClasses();
        fileManager().resetForTests();
        fileManager().setSearchPath(String(drive.path().string().c_str()));
    }
    // This body runs before the members are destroyed, so the file manager has dropped its search
    // path by the time the temporary drive goes.
    ~CampaignSquadTest() override { fileManager().resetForTests(); }

    // The path becomes the recruit's name in the pool, and names match regardless of letter case.
    // A test that wants two separate recruits must therefore pass different paths.
    SpawnPoint* entity(std::int32_t team, const char* path = "entities/recruit.ent") {
        SpawnPoint* e = SpawnPoint::createRegistered();
        e->desiredTeam = team;
        e->entPath = path;
        return e;
    }

    /// The entity file of a recruit template on the test drive.
    void writeTemplate(const std::string& path, std::int32_t team) {
        // This entity exists only to be written out. It goes through a file in memory first, and
        // the text is then copied to the drive under the template's path.
        SpawnPoint* e = entity(team);
        Ref<StringFile> file = makeRef<StringFile>();
        BOStream out(true, file.get());
        ASSERT_TRUE(writeEntityFile(out, e->getHandle()));
        drive.write(path, std::string(file->text().c_str(), file->text().length()));
        // Removing only marks the entity, and the flush lets it go. Both are done here so that the
        // helper's own entity cannot show up in a later count of live spawn points.
        e->remove();
        world->flushDeletedEntities();
    }

    std::size_t liveSpawnPoints() {
        std::size_t count = 0;
        for (const EntityTableSlot& slot : world->table()) {
            // The cast gives null for an empty slot as well as for another type of entity. It must
            // come first, because the deleted flag is read through the slot's pointer.
            if (dynamic_cast<SpawnPoint*>(slot.entity) != nullptr && !slot.entity->deleted) ++count;
        }
        return count;
    }

    /// The desiredTeam of the entity a stored file holds; -1 when it does not read.
    std::int32_t teamStoredIn(const Ref<File>& data) {
        if (!data) return -1;
        // The stored file may have been left at its end by the write or by an earlier read, so it
        // is rewound before each use.
        data->seek(0);
        BIStream in(true, data.get());
        // Reading creates a real entity in the world, which is why it has to be removed again
        // below. Otherwise every check of stored data would leave a spawn point behind.
        Entity* read = readEntityFromStream(in, false).resolve();
        auto* point = dynamic_cast<SpawnPoint*>(read);
        // The team is copied out before the entity is removed and flushed, since the pointer must
        // not be used after that.
        const std::int32_t team = point != nullptr ? point->desiredTeam : -1;
        if (point != nullptr) point->remove();
        world->flushDeletedEntities();
        return team;
    }

    testsupport::TempDrive drive;
    worldtest::ScopedWorld world;
    Campaign campaign;
};

TEST_F(CampaignSquadTest, aNewRecruitIsMadeFromItsTemplateAndLeavesNoEntity) {
    writeTemplate("entities/recruit.ent", 4);
    // The name is not in the pool yet, so the call reads the template from the drive, stores the
    // entity's data and takes the state from the word.
    campaign.setRecruitState("entities/recruit.ent", "disabled");
    world->flushDeletedEntities();
    ASSERT_EQ(campaign.recruitPool.size(), 1u);
    EXPECT_STREQ(campaign.recruitPool[0].name.c_str(), "entities/recruit.ent");
    EXPECT_EQ(campaign.recruitPool[0].state, RecruitPoolEntry::Disabled);
    // The value 4 was set only in the template file, so finding it here shows that the stored data
    // came from there and not from a default entity.
    EXPECT_EQ(teamStoredIn(campaign.recruitPool[0].entityData), 4);
    EXPECT_EQ(liveSpawnPoints(), 0u);

    // Known recruits (any case) only change state, and only for the four words.
    campaign.setRecruitState("ENTITIES/Recruit.ent", "dead");
    EXPECT_EQ(campaign.recruitPool[0].state, RecruitPoolEntry::Dead);
    // "hired" is none of the known words, so the state stays at Dead instead of falling back to
    // some default.
    campaign.setRecruitState("entities/recruit.ent", "hired");
    EXPECT_EQ(campaign.recruitPool[0].state, RecruitPoolEntry::Dead);
    EXPECT_EQ(campaign.recruitPool.size(), 1u);

    // A template that cannot be read adds nobody.
    campaign.setRecruitState("entities/missing.ent", "add");
    EXPECT_EQ(campaign.recruitPool.size(), 1u);
}

TEST_F(CampaignSquadTest, storingAKnownRecruitReplacesItsDataInPlaceAndKeepsTheEntity) {
    campaign.addRecruit(entity(1, "entities/first.ent")->getHandle(), "add");
    campaign.addRecruit(entity(2)->getHandle(), "remove");
    ASSERT_EQ(campaign.recruitPool.size(), 2u);
    // Holding a reference keeps the old file alive. Its address cannot be reused for the new one,
    // so the inequality check below is reliable.
    const Ref<File> before = campaign.recruitPool[1].entityData;

    // The path differs from the second recruit's only in letter case. The store therefore replaces
    // entry 1, keeps its place and first spelling, and changes its state from "remove" to "add".
    SpawnPoint* changed = entity(9, "Entities/RECRUIT.ent");
    campaign.storeRecruit(changed->getHandle(), "add");
    ASSERT_EQ(campaign.recruitPool.size(), 2u);
    EXPECT_STREQ(campaign.recruitPool[1].name.c_str(), "entities/recruit.ent");
    EXPECT_EQ(campaign.recruitPool[1].state, RecruitPoolEntry::Available);
    EXPECT_NE(campaign.recruitPool[1].entityData, before);
    EXPECT_EQ(teamStoredIn(campaign.recruitPool[1].entityData), 9);
    // Storing takes a copy of the recruit and leaves the entity in the world, so the caller still
    // owns what happens to it.
    EXPECT_FALSE(changed->deleted);

    // An unknown recruit is added; nobody, or a recruit without a template, is not.
    campaign.storeRecruit(entity(3, "entities/third.ent")->getHandle(), "add");
    campaign.addRecruit(EntityHandle(), "add");
    campaign.addRecruit(entity(3, "")->getHandle(), "add");
    EXPECT_EQ(campaign.recruitPool.size(), 3u);
}

TEST_F(CampaignSquadTest, campaignIdsAreHandedOutOnceAndNeverReused) {
    SpawnPoint* a = entity(0);
    SpawnPoint* b = entity(0);
    SpawnPoint* known = entity(0);
    // An id that is already set is kept and does not move the counter. The calls below therefore
    // give 1 to a and 2 to b, leave 7 alone, and skip a the second time, so the next id is 3.
    known->gsid = 7;
    campaign.assignCampaignId(a->getHandle());
    campaign.assignCampaignId(known->getHandle());
    campaign.assignCampaignId(b->getHandle());
    campaign.assignCampaignId(a->getHandle());
    EXPECT_EQ(a->gsid, 1);
    EXPECT_EQ(b->gsid, 2);
    EXPECT_EQ(known->gsid, 7);
    EXPECT_EQ(campaign.nextCampaignId, 3);
    // Removing b does not give its id 2 back. The next entity takes a fresh number, and the
    // counter goes on from 3 to 4.
    b->remove();
    campaign.assignCampaignId(entity(0)->getHandle());
    EXPECT_EQ(campaign.nextCampaignId, 4);
}

TEST_F(CampaignSquadTest, memberGroupsSurviveTheMissionChangeByCampaignId) {
    Player before;
    std::vector<SpawnPoint*> members;
    for (int i = 0; i < 3; ++i) {
        members.push_back(entity(0));
        // The members get ids 10, 11 and 12. Groups are stored as these ids because entity handles
        // do not carry over to the next mission's entities.
        members.back()->gsid = 10 + i;
        before.squad.push_back(members.back()->getHandle());
    }
    before.groups[0].members = {members[1]->getHandle()};
    before.groups[3].members = {members[2]->getHandle(), members[0]->getHandle()};
    // A handle that leads to nobody has no id to store, so the group comes out empty rather than
    // with a placeholder in it.
    before.groups[4].members = {EntityHandle()};
    campaign.storeSquadGroups(before);
    EXPECT_EQ(campaign.squadGroups[0], (std::vector<std::int32_t>{11}));
    EXPECT_EQ(campaign.squadGroups[3], (std::vector<std::int32_t>{12, 10}));
    EXPECT_TRUE(campaign.squadGroups[4].empty());

    // The next mission's squad: new entities, another order, the same ids.
    Player after;
    std::vector<SpawnPoint*> again;
    for (int id : {12, 10, 11}) {
        again.push_back(entity(0));
        again.back()->gsid = id;
        after.squad.push_back(again.back()->getHandle());
    }
    // This group is filled beforehand to show that restoring replaces the groups. Nothing was
    // stored for group 1, so its member is dropped.
    after.groups[1].members = {again[0]->getHandle()};
    campaign.restoreSquadGroups(after);
    EXPECT_EQ(after.groups[0].members, (EntityHandleList{again[2]->getHandle()}));
    EXPECT_TRUE(after.groups[1].members.empty());
    // The stored ids 12 and 10 now belong to the first and second new entity. The order within the
    // group follows the stored list, not the order of the squad.
    EXPECT_EQ(after.groups[3].members, (EntityHandleList{again[0]->getHandle(), again[1]->getHandle()}));
}

TEST_F(CampaignSquadTest, theWorldReachesTheRecordThroughItsServices) {
    Campaign* previous = theCampaign;
    // The services answer from the global campaign, so it must point at this test's record while
    // they are installed. Both are put back at the end, before the record is destroyed.
    theCampaign = &campaign;
    CampaignWorldServices::install(true);
    CampaignServices& services = CampaignServices::get();
    EXPECT_FALSE(services.isRunning());
    campaign.coreMissions.resize(1);
    campaign.currentMissionFile = "missions/m1.SAV";
    campaign.missionKind = MissionKindVehicleSite;
    campaign.toughGuy = true;
    campaign.carryClock = true;
    EXPECT_TRUE(services.isRunning());
    EXPECT_TRUE(services.isRevisit());
    EXPECT_TRUE(services.isEncounterMission());
    EXPECT_TRUE(services.isToughGuy());
    EXPECT_TRUE(services.missionEntered());
    EXPECT_STREQ(services.currentMissionFile().c_str(), "missions/m1.SAV");

    SpawnPoint* member = entity(5);
    services.storeCarriedEntity(member->getHandle());
    ASSERT_EQ(campaign.carriedEntities.size(), 1u);
    EXPECT_EQ(teamStoredIn(campaign.carriedEntities[0]), 5);
    services.clearCarriedEntities();
    EXPECT_TRUE(campaign.carriedEntities.empty());

    // The first 500 still fits, giving 2147483500. Another 500 would make 2147484000, which is
    // past the 32-bit limit of 2147483647, so the total stops there.
    campaign.experienceTotal = 2147483000;
    services.addExperienceTotal(500);
    EXPECT_EQ(campaign.experienceTotal, 2147483500);
    services.addExperienceTotal(500);
    EXPECT_EQ(campaign.experienceTotal, 2147483647) << "the total saturates";

    CampaignWorldServices::install(false);
    theCampaign = previous;
    // After uninstalling, get() still returns an object that can be asked. It answers false
    // although this record's toughGuy is still set.
    EXPECT_FALSE(CampaignServices::get().isToughGuy());
}

TEST_F(CampaignSquadTest, aMissionEnteredFromTheWorldMapTakesTheSkyOfTheClock) {
    Campaign* previous = theCampaign;
    theCampaign = &campaign;
    CampaignWorldServices::install(true);
    const ColorVector own(0.1f, 0.2f, 0.3f);
    for (bool entered : {false, true}) {
        // carryClock is what marks the mission as just entered from the world map. It is the only
        // input that differs between the two passes.
        campaign.carryClock = entered;
        world->multiplayer = 0;
        // The colour is set again on each pass, because initTimeOfDay may have replaced it and the
        // comparison needs a known start.
        world->map.setLightColor(own);
        saveGameMode = true;
        missionHasLightColours = true;
        world->initTimeOfDay();
        const ColorVector light = world->map.getLightColor();
        // A continued mission keeps its own colours unless the world map has just entered it.
        EXPECT_EQ(light.r == own.r && light.g == own.g && light.b == own.b, !entered) << entered;
    }
    saveGameMode = false;
    missionHasLightColours = false;
    CampaignWorldServices::install(false);
    theCampaign = previous;
}

}  // namespace
