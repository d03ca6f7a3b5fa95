/*
 * Plays through the capture game with small scenes of four team objects and four characters. A
 * character's use of an object either picks it up, drops it, sends it home or captures what he
 * carries, depending on his team, on where the object lies and on who holds it. A carried object
 * has a second entity, its inventory item, and the tests follow both: the object stays in the
 * World while the item comes and goes. Most rules stand in a table of named cases, each run in a
 * reset World; two separate tests remove the item or the object from outside.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>

#include "game/entity/collectable/tests/ItemFixture.h"

namespace {

using itemtest::ItemTest;
using itemtest::Wearer;
using persisttest::over;
using persisttest::written;

/// Four capture objects (teams 0 to 3) at their homes, and characters of
/// teams 1, 2 and 3 and one without a valid player.
struct Scene {
    // Indexed by team, so objects[1] belongs to team 1. These and the characters are plain
    // pointers which the scene does not free.
    std::array<CaptureItem*, 4> objects{};
    Wearer* a = nullptr;
    Wearer* b = nullptr;
    Wearer* c = nullptr;
    Wearer* nobody = nullptr;

    Scene() {
        theWorld->players.resize(4);
        // Player number and team number are the same here, so member(2) is a character of team 2.
        for (std::size_t i = 0; i < 4; ++i) theWorld->players[i].info.team = static_cast<std::uint16_t>(i);
        for (std::size_t team = 0; team < objects.size(); ++team) {
            CaptureItem* object = CaptureItem::createRegistered();
            object->captureTeam = static_cast<std::int32_t>(team);
            object->tagName = String(("flag" + std::to_string(team)).c_str());
            // The homes lie at x = 10, 20, 30 and 40 for teams 0 to 3, so no two objects share a
            // place.
            object->setWorldPosition(Vector3(10.0f * static_cast<float>(team + 1), 0.0f, 5.0f));
            // The position and the team must be set before this call, since start() takes the
            // object's present position as its home.
            object->start();
            objects[team] = object;
        }
        a = member(1);
        b = member(2);
        c = member(3);
        // There are four players, 0 to 3, so index 7 is out of range.
        nobody = member(7);
    }
    static Wearer* member(std::int32_t player) {
        Wearer* wearer = Wearer::make();
        wearer->playerIndex = player;
        return wearer;
    }
    static ActionResult use(Entity& actor, CaptureItem& object) {
        return object.getDefaultAction(actor.getHandle(), 0);
    }
    /// The capture items in the character's inventory.
    static EntityHandleList carried(Entity& actor) {
        // Other things in the inventory are left out, so the size counts carried objects alone.
        EntityHandleList list;
        for (EntityHandle h : actor.getInventory(false)) {
            if (h.resolve()->isCaptureItem()) list.push_back(h);
        }
        return list;
    }
    // Both parts are needed: a carried object could happen to be at its home position.
    static bool atHome(CaptureItem& object) {
        return object.worldPosition() == object.home && object.attached.isNull();
    }
};

struct CaptureCase {
    const char* name;
    std::function<void(Scene&)> run;
};

TEST_F(ItemTest, captureObjectsFollowTheUsesOfTheTeams) {
    const CaptureCase cases[] = {
        {"the owning team sends an object lying away home without looking at its inventory",
         [](Scene& s) {
             // The character carries a foreign object first, so the case can show that sending his
             // own object home is not a capture: the carried item stays and no point is given. His
             // own object has to be at home for that, as in the next case.
             ASSERT_EQ(Scene::use(*s.a, *s.objects[2]).code, 0);
             CaptureItem& own = *s.objects[1];
             own.setWorldPosition(Vector3(40.0f, 0.0f, 40.0f));
             EXPECT_EQ(Scene::use(*s.a, own).code, 0);
             EXPECT_TRUE(Scene::atHome(own));
             EXPECT_EQ(Scene::carried(*s.a).size(), 1u);
             EXPECT_EQ(theWorld->teams[1].points, 0);
         }},
        {"a capture of two objects counts two and leaves nothing in the inventory",
         [](Scene& s) {
             ASSERT_EQ(Scene::use(*s.a, *s.objects[2]).code, 0);
             ASSERT_EQ(Scene::use(*s.a, *s.objects[3]).code, 0);
             ASSERT_EQ(Scene::carried(*s.a).size(), 2u);
             // The handles are kept before the capture, because afterwards the inventory no longer
             // lists them and their removal could not be checked.
             const EntityHandleList items = Scene::carried(*s.a);
             s.a->setWorldPosition(Vector3(60.0f, 0.0f, 60.0f));
             // A carried object moves to its carrier in think(), so it is called after the
             // character has moved.
             s.objects[2]->think();
             s.objects[3]->think();
             EXPECT_EQ(s.objects[2]->worldPosition(), s.a->worldPosition());
             EXPECT_EQ(Scene::use(*s.a, *s.objects[1]).code, 0);
             EXPECT_TRUE(Scene::atHome(*s.objects[2]));
             EXPECT_TRUE(Scene::atHome(*s.objects[3]));
             EXPECT_TRUE(Scene::carried(*s.a).empty());
             // The lookup of a removed entity gives the World's null entity. The two inventory
             // items are gone, while the objects themselves are back home for the next round.
             for (EntityHandle h : items) EXPECT_EQ(theWorld->lookup(h), theWorld->getNullEntity());
             EXPECT_EQ(theWorld->teams[1].points, 2);
             EXPECT_FALSE(s.objects[2]->deleted);
         }},
        {"the owning team at home without capture items changes nothing",
         [](Scene& s) {
             EXPECT_EQ(Scene::use(*s.a, *s.objects[1]).code, 0);
             EXPECT_TRUE(Scene::atHome(*s.objects[1]));
             EXPECT_TRUE(Scene::carried(*s.a).empty());
             EXPECT_EQ(theWorld->teams[1].points, 0);
         }},
        {"a third team cannot use an object another living character carries",
         [](Scene& s) {
             ASSERT_EQ(Scene::use(*s.b, *s.objects[1]).code, 0);
             // The carrier is alive, so a use by team 3 gets the special code and changes neither
             // the attachment nor either inventory.
             EXPECT_EQ(Scene::use(*s.c, *s.objects[1]).code, CaptureItem::kCarriedByOther);
             EXPECT_EQ(s.objects[1]->attached, s.b->getHandle());
             EXPECT_EQ(Scene::carried(*s.b).size(), 1u);
             EXPECT_TRUE(Scene::carried(*s.c).empty());
         }},
        {"the carrier drops the object where he stands",
         [](Scene& s) {
             ASSERT_EQ(Scene::use(*s.b, *s.objects[1]).code, 0);
             EntityHandle item = s.objects[1]->invObject;
             EXPECT_EQ(Scene::carried(*s.b), EntityHandleList{item});
             // The links run both ways: the object names the item in invObject, and the item is
             // attached to the object. The item also takes over the object's tag.
             EXPECT_EQ(item.resolve()->attached, s.objects[1]->getHandle());
             EXPECT_EQ(item.resolve()->tagName, "flag1");
             EntityHandleList filed;
             theWorld->tagIndex.findAll(String("flag1"), filed);
             // The object bears the same tag, so the test counts the item's handle and not the
             // length of the list. Exactly 1 means it was filed, and filed once.
             EXPECT_EQ(std::count(filed.begin(), filed.end(), item), 1) << "the World finds the item by the tag";
             s.b->setWorldPosition(Vector3(30.0f, 0.0f, 30.0f));
             s.objects[1]->think();
             // The same use that picked the object up now puts it down, at the place where the
             // last think() moved it.
             EXPECT_EQ(Scene::use(*s.b, *s.objects[1]).code, 0);
             EXPECT_EQ(s.objects[1]->worldPosition(), Vector3(30.0f, 0.0f, 30.0f));
             EXPECT_TRUE(s.objects[1]->attached.isNull());
             EXPECT_TRUE(Scene::carried(*s.b).empty());
             EXPECT_EQ(theWorld->lookup(item), theWorld->getNullEntity());
         }},
        {"a dead carrier's object is picked up from his body by another team",
         [](Scene& s) {
             ASSERT_EQ(Scene::use(*s.b, *s.objects[1]).code, 0);
             // Copied now, because the next pickup makes a new item and overwrites invObject.
             const EntityHandle old = s.objects[1]->invObject;
             s.b->setWorldPosition(Vector3(25.0f, 0.0f, 25.0f));
             s.b->status.hitPoints = 0;
             // The object still follows after the death, so it ends up at the body, where others
             // can take it.
             s.objects[1]->think();
             EXPECT_EQ(s.objects[1]->worldPosition(), Vector3(25.0f, 0.0f, 25.0f));
             EXPECT_EQ(Scene::use(*s.c, *s.objects[1]).code, 0);
             EXPECT_EQ(s.objects[1]->attached, s.c->getHandle());
             EXPECT_EQ(Scene::carried(*s.c), EntityHandleList{s.objects[1]->invObject});
             EXPECT_NE(s.objects[1]->invObject, old);
             EXPECT_TRUE(Scene::carried(*s.b).empty());
             EXPECT_EQ(theWorld->lookup(old), theWorld->getNullEntity());
         }},
        {"a dead carrier's object is sent home by its own team",
         [](Scene& s) {
             ASSERT_EQ(Scene::use(*s.b, *s.objects[1]).code, 0);
             s.b->setWorldPosition(Vector3(25.0f, 0.0f, 25.0f));
             s.objects[1]->think();
             s.b->status.hitPoints = 0;
             // With the carrier dead, the owning team's use sends the object home and also clears
             // the item from the dead character's inventory.
             EXPECT_EQ(Scene::use(*s.a, *s.objects[1]).code, 0);
             EXPECT_TRUE(Scene::atHome(*s.objects[1]));
             EXPECT_TRUE(Scene::carried(*s.b).empty());
         }},
        {"a character without a valid player belongs to team 0",
         [](Scene& s) {
             // The out-of-range player falls back to team 0, so object 0 is his own. He sends it
             // home, takes object 1 and then captures it at object 0, which gives team 0 its
             // single point.
             EXPECT_EQ(CaptureItem::teamOf(*s.nobody), 0);
             s.objects[0]->setWorldPosition(Vector3(50.0f, 0.0f, 50.0f));
             EXPECT_EQ(Scene::use(*s.nobody, *s.objects[0]).code, 0);
             EXPECT_TRUE(Scene::atHome(*s.objects[0]));
             EXPECT_EQ(Scene::use(*s.nobody, *s.objects[1]).code, 0);
             EXPECT_EQ(s.objects[1]->attached, s.nobody->getHandle());
             EXPECT_EQ(Scene::use(*s.nobody, *s.objects[0]).code, 0);
             EXPECT_TRUE(Scene::atHome(*s.objects[1]));
             EXPECT_EQ(theWorld->teams[0].points, 1);
         }},
        {"a team index past the teams captures without a count",
         [](Scene& s) {
             // Player and object are both given team 12, so the object still counts as his own and
             // the capture goes through. The points must be skipped, because there is no team at
             // that index.
             theWorld->players[1].info.team = 12;
             s.objects[1]->captureTeam = 12;
             ASSERT_EQ(Scene::use(*s.a, *s.objects[2]).code, 0);
             EXPECT_EQ(Scene::use(*s.a, *s.objects[1]).code, 0);
             EXPECT_TRUE(Scene::atHome(*s.objects[2]));
             for (const Team& team : theWorld->teams) EXPECT_EQ(team.points, 0);
         }},
        {"a loaded object lying away starts with its home where it lies",
         [](Scene& s) {
             CaptureItem& away = *s.objects[2];
             // This object's home was (30, 0, 5). Neither stored form brings that back: after
             // loading, start() makes the new place (33, 0, 44) the home.
             away.setWorldPosition(Vector3(33.0f, 0.0f, 44.0f));
             const std::string keyed = written([&](BOStream& out) { ASSERT_TRUE(away.writeStream(out, false)); });
             const std::string binary = written([&](BOStream& out) { ASSERT_TRUE(away.writeBinary(out, true)); });
             for (const std::string* bytes : {&keyed, &binary}) {
                 CaptureItem* read = CaptureItem::createRegistered();
                 BIStream in = over(*bytes);
                 // The address tells which of the two byte strings is in turn, and so which reader
                 // fits it.
                 ASSERT_TRUE(bytes == &keyed ? read->readStream(in, false) : read->readBinary(in));
                 read->start();
                 EXPECT_EQ(read->home, Vector3(33.0f, 0.0f, 44.0f));
                 EXPECT_EQ(read->captureTeam, 2);
             }
         }},
    };
    for (const CaptureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Points, players and entities live in the World, so it is reset before the scene is
        // built. Otherwise one case's points would show up in the next.
        world->reset();
        Scene scene;
        c.run(scene);
    }
}

TEST_F(ItemTest, aCarriedItemThatLeavesTheInventoryDropsItsObject) {
    Scene s;
    ASSERT_EQ(Scene::use(*s.b, *s.objects[1]).code, 0);
    EntityHandle item = s.objects[1]->invObject;
    auto* carried = dynamic_cast<CaptureInvItem*>(item.resolve());
    ASSERT_NE(carried, nullptr);
    EXPECT_TRUE(carried->isUnique());
    EXPECT_FALSE(carried->isTransferable());
    // A unique item cannot be divided, so the split answers with the item itself.
    EXPECT_EQ(carried->splitStack(1), item);
    // Taken out by some other rule (looting, a death): the notice drops the object.
    ASSERT_EQ(s.b->removeFromInventory(item, 1, 0).code, 0);
    // Removing the item from the inventory does not send the notice in this test, so it is given
    // by hand. It must free the object and remove the item, but keep the object in the World.
    carried->onDropped(s.b->getHandle());
    EXPECT_TRUE(s.objects[1]->attached.isNull());
    EXPECT_EQ(theWorld->lookup(item), theWorld->getNullEntity());
    EXPECT_FALSE(s.objects[1]->deleted);
}

TEST_F(ItemTest, removingAnObjectOrItsItemLeavesTheOtherAndTheCarrier) {
    Scene s;
    ASSERT_EQ(Scene::use(*s.b, *s.objects[1]).code, 0);
    EntityHandle item = s.objects[1]->invObject;
    EntityHandle object = s.objects[1]->getHandle();
    // The item goes first and its object must survive. Then the object goes, with its item already
    // removed, and the carrier must not be deleted along with it.
    item.resolve()->remove();
    EXPECT_NE(theWorld->lookup(object), theWorld->getNullEntity());
    object.resolve()->remove();
    EXPECT_FALSE(s.b->deleted);
}

}  // namespace
