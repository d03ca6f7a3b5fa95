// Recruiting in a single-player campaign mission, reached as the world event
// does (the recruiter, then window 8): which pool entries are offered, the
// experience catch-up, hiring and dismissing, and what closing leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "common/WQELButton.h"
#include "data/generators/entities/StarterRecruits.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/WButton.h"
#include "engine/image/Image.h"
#include "game/core/attribs/Attributes.h"
#include "game/core/tests/RulesFixture.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/vehicle/Vehicle.h"
#include "game/gui/screens/WPortrait.h"
#include "game/gui/screens/WPortraitWindow.h"
#include "game/gui/screens/tests/GameMainFixture.h"
#include "main_menu/recruit/WSingleRecruit.h"
#include "tests/support/TempDir.h"
#include "tests/support/gui/ScreenDriver.h"

namespace {

// The leader's experience, against which the catch-up cases are counted: a recruit with 700 and a
// pool of 300 just reaches it, one with 699 falls one short.
constexpr std::int32_t kLeaderExperience = 1000;

// Puts a leader alone in player 1's squad and a recruiter at some distance, with a campaign of its
// own installed as the global one. Tests fill the pool or the squad first and then call open(),
// because the screen builds its candidates from the pool as it opens.
class SingleRecruitTest : public gamemaintest::GameMainTest {
protected:
    // The initializer saves the global campaign before the body overwrites it, so that the
    // destructor can put it back.
    SingleRecruitTest() : previousCampaign(theCampaign) {
        registerEntityClasses();
        theCampaign = &campaign;
        Player& squad = world->players[1];
        // The base fixture's unit leaves the squad first, so that the leader joins as member 0,
        // the slot the tests expect him in.
        squad.removeMember(unit->getHandle());
        // Charisma 4 makes the leader a Private.
        leader = makeActor("Private", kLeaderExperience, "entities/leader.ent", 4);
        leader->setWorldPosition(Vector3(10.0f, 0.0f, 10.0f));
        leader->updateMapCells();
        join(leader);
        recruiter = worldtest::TestUnit::create(Vector3(30.0f, 0.0f, 30.0f));
        // The game window reaches the recruit screen through this factory. The world argument goes
        // unused, since the screen's constructor takes none.
        inGameScreenFactories().recruit = [](WWindow* parent, Client& owner, WGameWorld*, EntityHandle by) {
            return new WSingleRecruit(parent, owner, by);
        };
        // The buttons' pictures give them their size, and a click its place.
        for (const char* arrow : {"arrowR_up", "arrowR_dn", "arrowL_up", "arrowL_dn"})
            useStarterFile(std::string("gui/btn/") + arrow + ".zar");
        for (int face = 0; face < 11; ++face) useStarterFile("gui/btn/small/" + std::to_string(face) + ".zar");
    }
    // Runs before the campaign member is destroyed, so the global pointer does not outlive the
    // object it points to.
    ~SingleRecruitTest() override { theCampaign = previousCampaign; }

    // Makes a registered actor that belongs to no squad and has no map position yet; join() or
    // pool() decides what becomes of it. The path matters beyond loading: candidateOf() and
    // stateOf() find recruits by it, so each recruit in a test needs a path of its own.
    Actor* makeActor(const char* rank, std::int32_t experience, const std::string& path, std::int32_t charisma = 4) {
        Actor* actor = Actor::createRegistered();
        EXPECT_NE(actor, nullptr);
        actor->itemType = String("QEL");
        CharacterSheet fresh;
        fresh.resetForCreation(String("QEL"));
        fresh.base.traits[Traits::Experience] = experience;
        fresh.base.stats[Stats::Charisma] = charisma;
        // Recalculated once the experience and charisma are in, and before the base attributes are
        // handed to the actor.
        fresh.recalculate();
        actor->setAttributes(fresh.base);
        actor->status.hitPoints = 10;
        actor->rank = String(rank);
        actor->entPath = String(path.c_str());
        return actor;
    }
    // Membership has two sides, the index on the actor and the handle in the squad, and both must
    // name player 1.
    void join(Actor* actor) {
        actor->playerIndex = 1;
        world->players[1].addMember(actor->getHandle());
    }
    /// A recruit in the pool only, as the recruit trigger leaves it.
    void pool(const char* rank, std::int32_t experience, const std::string& path) {
        Actor* actor = makeActor(rank, experience, path);
        // The entry is taken while the actor still exists; only then is the actor removed and
        // flushed. A candidate seen later must therefore have been built from the pool entry.
        campaign.addRecruit(actor->getHandle(), String("add"));
        actor->remove();
        world->flushDeletedEntities();
    }
    // Gives null when no recruit screen opened or it is of another class, so callers assert the
    // result before using it.
    WSingleRecruit* open() {
        main->openRecruit(0, recruiter->getHandle());
        return dynamic_cast<WSingleRecruit*>(main->recruit);
    }
    // Looks by path rather than by handle, because a candidate made from the pool is a new entity
    // and the test holds no handle to it. Null means that the recruit is not offered.
    static Entity* candidateOf(WSingleRecruit& screen, const char* path) {
        for (EntityHandle h : screen.candidates) {
            Entity* entity = h.resolve();
            if (entity->entPath == String(path)) return entity;
        }
        return nullptr;
    }
    static std::int32_t experienceOf(Entity* entity) { return entity->getAttributes().traits[Traits::Experience]; }
    // Returns the state of the first entry with this path, or -1 when the pool has none.
    std::int32_t stateOf(const char* path) {
        for (const RecruitPoolEntry& entry : campaign.recruitPool) {
            if (entry.name == String(path)) return entry.state;
        }
        return -1;
    }
    /// Clicks the candidate's row, turning the list's wheel first while it lies out of view.
    void choose(WSingleRecruit& screen, Entity* candidate) {
        WListItem* row = screen.list->itemAt(screen.rowOf(candidate->getHandle()));
        ASSERT_NE(row, nullptr);
        const Point wheelAt = guidrive::centreOnScreen(*screen.list);
        // A click that cannot reach the row returns false, and each failure costs one wheel turn.
        // The limit of 40 makes an unreachable row fail the test rather than hang it.
        for (int turns = 0; !driver.click(*row); ++turns) {
            ASSERT_LT(turns, 40) << "the row cannot be brought under the pointer";
            // The row's top is compared with the middle of the list: with the middle at y 300, a
            // row at 420 turns the wheel by -1 and a row at 100 by 1.
            const bool below = row->screenOrigin().y > wheelAt.y;
            driver.turnWheel(wheelAt, below ? -1 : 1);
            flush();
        }
        flush();
        ASSERT_EQ(screen.selectedCandidate(), candidate->getHandle()) << "the click chose the row";
    }
    /// A click on the control (2 the right button), as a person gives it.
    void clickOn(WWindow& control, int button = 1) {
        ASSERT_TRUE(driver.click(control, button)) << "it lies under another window";
        flush();
    }
    void pressHire(WSingleRecruit& screen) { clickOn(*screen.hireButton); }
    // Entities marked deleted but not yet flushed are left out. An empty slot drops out at the
    // cast, before its deleted flag would be read.
    std::size_t liveActors() {
        std::size_t count = 0;
        for (const EntityTableSlot& slot : world->table()) {
            if (dynamic_cast<Actor*>(slot.entity) != nullptr && !slot.entity->deleted) ++count;
        }
        return count;
    }

    // Declared before the other members, so the rule tables are in place when the constructor body
    // builds the leader's sheet, and go only after the campaign has gone.
    rulestest::ScopedRuleTables tables;
    Campaign campaign;
    Campaign* previousCampaign;
    Actor* leader = nullptr;
    worldtest::TestUnit* recruiter = nullptr;
    guidrive::ScreenDriver driver{manager};
};

TEST_F(SingleRecruitTest, aRecruitOutrankingTheLeaderIsNotOfferedAndLeavesNoEntityButKeepsItsEntry) {
    pool("Corporal", 0, "entities/recruits/corporal.ent");
    pool("Private", 0, "entities/recruits/private.ent");
    // Counted after pool() has removed its own actors, so any increase comes from the screen.
    const std::size_t actorsBefore = liveActors();
    WSingleRecruit* screen = open();
    ASSERT_NE(screen, nullptr);
    world->flushDeletedEntities();
    EXPECT_EQ(candidateOf(*screen, "entities/recruits/corporal.ent"), nullptr);
    ASSERT_NE(candidateOf(*screen, "entities/recruits/private.ent"), nullptr);
    EXPECT_EQ(screen->candidates.size(), 1u);
    // One more is the private's candidate alone; two more would mean that the corporal's entity
    // was still in the world.
    EXPECT_EQ(liveActors(), actorsBefore + 1) << "the outranking recruit's entity is gone at once";
    EXPECT_EQ(campaign.recruitPool.size(), 2u);
    // Being outranked is not written into the pool: the entry stays available.
    EXPECT_EQ(stateOf("entities/recruits/corporal.ent"), RecruitPoolEntry::Available);
}

TEST_F(SingleRecruitTest, anOfferedRecruitWakesAndStandsForThePlayerWithASentryBrainAndOffTheMap) {
    Actor* lying = makeActor("Private", 0, "entities/recruits/lying.ent");
    // Posture and unconsciousness are set before addRecruit so that they are part of what is
    // pooled. That is why this test does not use pool(), which makes a plain actor.
    lying->startPosture = String("Prone");
    lying->unconscious = 1;
    campaign.addRecruit(lying->getHandle(), String("add"));
    lying->remove();
    world->flushDeletedEntities();
    WSingleRecruit* screen = open();
    ASSERT_NE(screen, nullptr);
    auto* candidate = dynamic_cast<Actor*>(candidateOf(*screen, "entities/recruits/lying.ent"));
    ASSERT_NE(candidate, nullptr);
    EXPECT_EQ(candidate->playerIndex, 1);
    EXPECT_EQ(candidate->getPosture(), String("Stand"));
    EXPECT_FALSE(candidate->isUnconscious());
    EXPECT_TRUE(candidate->footprint.isZero());
    Entity* brain = liveEntity(candidate->attached);
    ASSERT_NE(brain, nullptr);
    EXPECT_TRUE(brain->isSentryAI());
    EXPECT_EQ(brain->attached, candidate->getHandle()) << "brain and candidate name each other";
}

TEST_F(SingleRecruitTest, aRecruitCatchesUpWithTheLeadersExperienceOnlyWhenBelowIt) {
    // The pooled experience is granted whole or not at all, and only if the recruit would still be
    // below the leader with it. 699 + 300 = 999 is below 1000 and gains 300; 700 + 300 = 1000 is
    // not and gains nothing. A leader with 0 gives no room for a gain.
    struct Case {
        const char* what;
        std::int32_t leaderExperience;
        std::int32_t recruitExperience;
        std::int32_t pooled;
        std::int32_t gained;
    } const cases[] = {
        {"reaches the leader with the pool", kLeaderExperience, 700, 300, 0},
        {"one below", kLeaderExperience, 699, 300, 300},
        {"far below", kLeaderExperience, 0, 300, 300},
        {"a leader without experience", 0, 0, 300, 0},
    };
    for (const Case& c : cases) {
        Attributes base = leader->getBaseAttributes();
        base.traits[Traits::Experience] = c.leaderExperience;
        leader->setAttributes(base);
        // Every round uses the same path, so the last round's entry must go before the new one is
        // pooled.
        campaign.recruitPool.clear();
        pool("Private", c.recruitExperience, "entities/recruits/private.ent");
        // Set before open(), because opening the screen spends the total, even when no recruit
        // gains from it.
        campaign.experienceTotal = c.pooled;
        WSingleRecruit* screen = open();
        ASSERT_NE(screen, nullptr) << c.what;
        Entity* candidate = candidateOf(*screen, "entities/recruits/private.ent");
        ASSERT_NE(candidate, nullptr) << c.what;
        EXPECT_EQ(experienceOf(candidate), c.recruitExperience + c.gained) << c.what;
        EXPECT_EQ(campaign.experienceTotal, 0) << c.what << ": the pool total is used up";
        // Going back to the game view leaves the screen, and the flush destroys windows waiting
        // for deletion, so the next round opens a new one.
        main->openWindow(InGameWindow::kGameView);
        manager.flushDeletes();
    }
}

TEST_F(SingleRecruitTest, onlyRecruitsAvailableForHireAreOffered) {
    pool("Private", 0, "entities/recruits/a.ent");
    pool("Private", 0, "entities/recruits/b.ent");
    pool("Private", 0, "entities/recruits/c.ent");
    pool("Private", 0, "entities/recruits/d.ent");
    // Three entries each get a different state that bars hiring; the first is left as addRecruit
    // made it.
    campaign.setRecruitState(String("entities/recruits/b.ent"), String("disabled"));
    campaign.setRecruitState(String("entities/recruits/c.ent"), String("remove"));
    campaign.setRecruitState(String("entities/recruits/d.ent"), String("dead"));
    WSingleRecruit* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->candidates.size(), 1u);
    EXPECT_NE(candidateOf(*screen, "entities/recruits/a.ent"), nullptr);
}

TEST_F(SingleRecruitTest, theScreenOpensOnTheLeaderWhoCannotBeDismissed) {
    pool("Private", 0, "entities/recruits/a.ent");
    WSingleRecruit* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->shownCandidate, leader->getHandle());
    EXPECT_FALSE(screen->hireButton->isEnabled());
    EXPECT_FALSE(screen->dismissButton->isEnabled());

    Entity* candidate = candidateOf(*screen, "entities/recruits/a.ent");
    // A second member is hired first, so that a dismissal that wrongly went through would show as
    // a count of 1.
    choose(*screen, candidate);
    pressHire(*screen);
    ASSERT_EQ(screen->memberCount(), 2);
    screen->selectCandidate(0);
    EXPECT_EQ(screen->shownCandidate, leader->getHandle());
    EXPECT_FALSE(screen->hireButton->isEnabled());
    EXPECT_FALSE(screen->dismissButton->isEnabled());

    // Slot 0 is the leader, -1 lies before the squad and 6 past it; each call must leave the squad
    // as it was.
    for (std::int32_t slot : {0, -1, 6}) screen->dismiss(slot);
    // The right button on a portrait is the player's way to dismiss a member, so the leader's
    // refusal is tried through the window as well.
    clickOn(*screen->portraitStrip->portraits[0], 2);
    EXPECT_EQ(screen->memberCount(), 2) << "neither the leader nor a slot past the squad is dismissed";
    EXPECT_EQ(world->players[1].getMemberHandle(0), leader->getHandle());
}

TEST_F(SingleRecruitTest, hiringWithNoRowSelectedDoesNothing) {
    pool("Private", 0, "entities/recruits/a.ent");
    WSingleRecruit* screen = open();
    ASSERT_NE(screen, nullptr);
    // Slot 1 is free and a candidate is there, so the missing selection is the only thing that can
    // stop the hire.
    screen->list->clearSelection(false);
    screen->hire(1);
    EXPECT_EQ(screen->memberCount(), 1);
    EXPECT_EQ(screen->candidates.size(), 1u);
}

TEST_F(SingleRecruitTest, aMemberDismissedAndHiredAgainKeepsItsEntityAndEndsRemovedFromThePool) {
    pool("Private", 0, "entities/recruits/a.ent");
    WSingleRecruit* screen = open();
    ASSERT_NE(screen, nullptr);
    Entity* candidate = candidateOf(*screen, "entities/recruits/a.ent");
    const EntityHandle hired = candidate->getHandle();
    choose(*screen, candidate);
    pressHire(*screen);
    EXPECT_EQ(stateOf("entities/recruits/a.ent"), RecruitPoolEntry::Removed);
    EXPECT_EQ(world->players[1].getActorMemberHandle(1), hired);

    // Portraits follow the squad's slots: 0 is the leader, 1 the member just hired.
    clickOn(*screen->portraitStrip->portraits[1], 2);
    EXPECT_EQ(screen->memberCount(), 1);
    EXPECT_EQ(stateOf("entities/recruits/a.ent"), RecruitPoolEntry::Available);
    EXPECT_EQ(screen->selectedCandidate(), hired) << "the dismissed one's row is selected";
    EXPECT_TRUE(screen->hireButton->isEnabled());

    // No row is chosen again here: the dismissal left the member's row selected, and the hire
    // relies on that.
    pressHire(*screen);
    EXPECT_EQ(world->players[1].getActorMemberHandle(1), hired) << "the same entity";
    EXPECT_EQ(stateOf("entities/recruits/a.ent"), RecruitPoolEntry::Removed);
    // Hiring, dismissing and hiring again reuse the one entry and only change its state.
    EXPECT_EQ(campaign.recruitPool.size(), 1u);
}

// The starter recruits fight from the first shot: each hired one holds a
// loaded weapon of a skill it has tagged, with spare rounds for it.
TEST_F(SingleRecruitTest, everyHiredStarterRecruitHoldsALoadedWeaponOfItsTaggedSkill) {
    const testsupport::TempDir empty;
    fileManager().setSearchPath(String((empty.path().string() + ";" + QEL_STARTER_DATA).c_str()));
    for (const starterrecruits::Recruit& recruit : starterrecruits::kRecruits) {
        // Made from the real template instead of makeActor(), because the weapon and rounds
        // checked below come with the template.
        Entity* made = liveEntity(createEntityFromFile(String(starterrecruits::templatePath(recruit).c_str()), 0));
        ASSERT_NE(made, nullptr) << recruit.name;
        campaign.addRecruit(made->getHandle(), String("add"));
        made->remove();
    }
    world->flushDeletedEntities();
    WSingleRecruit* screen = open();
    ASSERT_NE(screen, nullptr);
    std::vector<Actor*> hired;
    // The sergeant is offered only to a leader of his rank: the rest are.
    for (const starterrecruits::Recruit& recruit : starterrecruits::kRecruits) {
        Entity* candidate = candidateOf(*screen, starterrecruits::templatePath(recruit).c_str());
        // A null candidate is the recruit held back by rank; the count after the loop makes sure
        // that it is exactly one.
        if (candidate == nullptr) continue;
        choose(*screen, candidate);
        pressHire(*screen);
        hired.push_back(dynamic_cast<Actor*>(candidate));
    }
    ASSERT_EQ(hired.size(), std::size(starterrecruits::kRecruits) - 1);
    // The weapons are checked after the close, so they are what the recruits carry into the
    // mission, not just what they showed as candidates.
    clickOn(*screen->doneButton);
    manager.flushDeletes();
    for (Actor* member : hired) {
        ASSERT_NE(member, nullptr);
        SCOPED_TRACE(member->displayName.c_str());
        EXPECT_LT(world->players[1].indexOfMember(member->getHandle()),
                  static_cast<std::int32_t>(world->players[1].squad.size()));
        Entity* weapon = liveEntity(member->getActiveHandItem());
        ASSERT_NE(weapon, nullptr) << "empty hands";
        EXPECT_TRUE(weapon->isWeapon());
        const String skill = weapon->getCurrentWeaponMode().weaponSkill;
        const int index = Skills::findIndex(skill);
        // Must hold before the cast below, which would turn a negative index into a huge one.
        ASSERT_GE(index, 0) << skill.c_str();
        EXPECT_EQ(member->getAttributes().skills.tags[static_cast<std::size_t>(index)], 1) << skill.c_str();
        EXPECT_GT(weapon->getAmmoCount(), 0) << "loaded";
        EXPECT_NE(weapon->findAmmo(member->getInventory(false)), EntityHandle()) << "spare rounds in the pack";
    }
}

TEST_F(SingleRecruitTest, dismissingADriverEmptiesTheSeat) {
    // This local hides the fixture's screen driver, so the test calls dismiss() directly rather
    // than clicking.
    Actor* driver = makeActor("Private", 0, "entities/recruits/driver.ent");
    join(driver);
    Vehicle* buggy = Vehicle::createRegistered();
    ASSERT_NE(buggy, nullptr);
    // The seat is a link from both sides, vehicle to driver and driver to vehicle; the dismissal
    // has to clear both.
    buggy->driver = driver->getHandle();
    driver->vehicle = buggy->getHandle();
    WSingleRecruit* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->memberAt(1), driver->getHandle());
    screen->dismiss(1);
    EXPECT_FALSE(buggy->isDriver(driver->getHandle()));
    EXPECT_TRUE(buggy->driver.isNull());
    EXPECT_TRUE(driver->vehicle.isNull());
    EXPECT_EQ(screen->rowOf(driver->getHandle()), screen->list->getSelectedIndex()) << "back among the candidates";
}

TEST_F(SingleRecruitTest, closingPlacesNewMembersByTheRecruiterRemovesTheRestAndRestoresTheSelection) {
    Actor* mate = makeActor("Private", 0, "entities/mate.ent");
    mate->setWorldPosition(Vector3(12.0f, 0.0f, 10.0f));
    mate->updateMapCells();
    join(mate);
    // Marked before open(), because the screen takes the selection away as it opens and gives it
    // back on closing.
    mate->mapFlags |= MapEntity::kMarked;
    pool("Private", 0, "entities/recruits/a.ent");
    pool("Private", 0, "entities/recruits/b.ent");
    WSingleRecruit* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(mate->mapFlags & MapEntity::kMarked, 0) << "the squad's selection is put aside";
    Entity* hired = candidateOf(*screen, "entities/recruits/a.ent");
    // Only the handle is kept: the entity is destroyed after the close, and a handle can still be
    // asked whether it lives.
    const EntityHandle left = candidateOf(*screen, "entities/recruits/b.ent")->getHandle();
    choose(*screen, hired);
    pressHire(*screen);
    EXPECT_TRUE(hired->footprint.isZero()) << "not on the map before the close";

    clickOn(*screen->doneButton);
    manager.flushDeletes();
    EXPECT_EQ(main->recruit, nullptr);
    EXPECT_FALSE(hired->footprint.isZero()) << "on the map now";
    const Vector3 offset = hired->worldPosition() - recruiter->worldPosition();
    // A squared length below 25 means less than 5 units from the recruiter, while the leader
    // stands at (10, 0, 10), far outside that.
    EXPECT_LT(offset.lengthSquared(), 25.0f) << "beside the recruiter";
    world->flushDeletedEntities();
    EXPECT_EQ(liveEntity(left), nullptr) << "the candidate not hired left the World";
    EXPECT_EQ(campaign.recruitPool.size(), 2u);
    EXPECT_EQ(stateOf("entities/recruits/b.ent"), RecruitPoolEntry::Available);
    EXPECT_NE(mate->mapFlags & MapEntity::kMarked, 0) << "the selection comes back";
    // The leader was not marked before the screen opened, so closing must restore the old
    // selection and not mark the whole squad.
    EXPECT_EQ(leader->mapFlags & MapEntity::kMarked, 0);
    EXPECT_EQ(world->pauseCount, 0);
}

TEST_F(SingleRecruitTest, aGameWindowGoingWithTheScreenOpenLeavesTheNextWorldUnpaused) {
    pool("Private", 0, "entities/recruits/a.ent");
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(world->paused, 1);
    // The game window is destroyed without closing the recruit screen first, so the pause has to
    // be released on this path too.
    delete main;
    // Cleared so that nothing later reaches the deleted window through the fixture's pointer.
    main = nullptr;
    ASSERT_NE(theWorld, nullptr);
    EXPECT_EQ(theWorld->pauseCount, 0);
    theWorld->setPaused(true);
    EXPECT_EQ(theWorld->paused, 1) << "a later pause still pauses";
    theWorld->setPaused(false);
}

TEST_F(SingleRecruitTest, hiringIntoAMembersSlotSendsThatMemberBackToThePoolButNeverTheLeader) {
    Actor* mate = makeActor("Private", 0, "entities/mate.ent");
    mate->setWorldPosition(Vector3(12.0f, 0.0f, 10.0f));
    mate->updateMapCells();
    join(mate);
    pool("Private", 0, "entities/recruits/a.ent");
    WSingleRecruit* screen = open();
    ASSERT_NE(screen, nullptr);
    Entity* candidate = candidateOf(*screen, "entities/recruits/a.ent");
    choose(*screen, candidate);
    // Slot 0 holds the leader: the hire is refused and the candidate stays in the list, which the
    // next choose() depends on.
    screen->hire(0);
    EXPECT_EQ(world->players[1].getActorMemberHandle(0), leader->getHandle()) << "the leader stays";

    choose(*screen, candidate);
    screen->hire(1);
    EXPECT_EQ(world->players[1].getActorMemberHandle(1), candidate->getHandle());
    // Still two: the candidate took the mate's slot instead of being added behind him.
    EXPECT_EQ(screen->memberCount(), 2);
    EXPECT_NE(screen->rowOf(mate->getHandle()), -1) << "the one replaced is a candidate now";
    EXPECT_TRUE(mate->footprint.isZero()) << "and off the map";
    // The mate joined the squad directly and never had an entry, so being replaced must have
    // created this one.
    EXPECT_EQ(stateOf("entities/mate.ent"), RecruitPoolEntry::Available) << "kept in the pool with its data";
    EXPECT_EQ(stateOf("entities/recruits/a.ent"), RecruitPoolEntry::Removed);
}

// The screen shows each candidate's portrait from the starter data: a face
// looking out with two eyes, not a letter on a blank figure.
TEST_F(SingleRecruitTest, eachStarterRecruitsPortraitIsAFaceWithTwoEyes) {
    // In a 75 x 100 portrait the pupils sit on row 35, at columns 31 and 43,
    // with the whites of the eyes three pixels to either side.
    constexpr std::int32_t kEyeRow = 35;
    // The sum of the three colour channels, enough to tell a dark pupil from the white beside it.
    const auto brightness = [](Color c) { return c.r + c.g + c.b; };
    const std::filesystem::path data(QEL_STARTER_DATA);
    int portraits = 0;
    // The recruits' own files drive the loop, so a recruit added to the folder needs a portrait of
    // the same name: "x.ent" asks for "gui/char/x.zar".
    for (const auto& entry : std::filesystem::directory_iterator(data / "entities/recruits")) {
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        useStarterFile("gui/char/" + name + ".zar");
        Ref<Image> picture = imageFormatManager().getImage(String(("gui/char/" + name).c_str()), true);
        ASSERT_TRUE(picture) << "no portrait";
        ASSERT_EQ(picture->size(), Point(75, 100));
        // Held while the pixels below are read, and released at the end of each round.
        ImageLock lock(*picture);
        for (const std::int32_t eye : {31, 43}) {
            const Color pupil = picture->getPixel(Point(eye, kEyeRow));
            // The white must be more than 400 brighter than the pupil: a pupil of 60 needs a white
            // above 460. A flat area, where both are about equal, fails.
            EXPECT_LT(brightness(pupil) + 400, brightness(picture->getPixel(Point(eye - 3, kEyeRow)))) << eye;
            EXPECT_LT(brightness(pupil) + 400, brightness(picture->getPixel(Point(eye + 3, kEyeRow)))) << eye;
        }
        ++portraits;
    }
    // Without this count a folder with no recruits in it would pass with nothing checked.
    EXPECT_GE(portraits, 5);
}

}  // namespace
