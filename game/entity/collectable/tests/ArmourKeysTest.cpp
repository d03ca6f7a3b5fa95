/*
 * Checks how armour changes its wearer's sprite, and how armour and keys are described, stored and
 * used. The armour tests share a fixture that writes small sprite files first, then put a walking
 * character into armour through onEquipped and onUnequipped and compare sprite path and sequence.
 * The later tests run on the plain item fixture: they write items to bytes, read them back into
 * new items, and pass a key's use on to a target.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/Appearance.h"
#include "game/entity/EntityStream.h"
#include "game/entity/collectable/tests/ItemFixture.h"

namespace {

using itemtest::ItemTest;
using itemtest::UseTarget;
using itemtest::Wearer;
using persisttest::over;
using persisttest::written;

// Adds sprite files to the item fixture, so that a change of look has a real file to switch to.
class ArmourTest : public ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        // The empty name is the undressed look and the others are armour types. Each file has a
        // "Walk" sequence, so a walking wearer can keep his sequence when the sprite changes.
        for (const char* armour : {"", "None", "Leather", "Metal", "Power"}) {
            const String path = buildCharacterSpritePath(String("Male"), String("Human"), String(armour));
            writeSprite(path.c_str(), {{"default", {0}}, {"Walk", {0, 1, 2}}});
        }
    }
    /// A male "Human" walking in his own sprite.
    Wearer* walker() {
        // The item type and the sex are set to match the "Male" and "Human" parts of the paths
        // that plainSprite and spriteOf build. The sprite comes before the sequence, since "Walk"
        // is a sequence of that sprite.
        Wearer* wearer = Wearer::make();
        wearer->itemType = "Human";
        wearer->sheet.current.traits[Traits::Sex] = 0;
        wearer->setSprite(plainSprite());
        wearer->setSequence(String("Walk"));
        return wearer;
    }
    static String plainSprite() { return buildCharacterSpritePath(String("Male"), String("Human"), String()); }
    static String spriteOf(const char* armour) {
        return buildCharacterSpritePath(String("Male"), String("Human"), String(armour));
    }
};

TEST_F(ArmourTest, wornArmourDressesTheWearerAndTakingItOffUndressesHim) {
    // Each type gets a new wearer, so no look is left over from the type before. "None" goes
    // through the same steps as real armour.
    for (const char* type : {"None", "Leather", "Power"}) {
        Wearer* wearer = walker();
        Armour* armour = Armour::createRegistered();
        armour->itemType = type;
        armour->onEquipped(wearer->getHandle(), Collectable::kArmourSlot);
        EXPECT_EQ(wearer->spritePath, spriteOf(type)) << type;
        EXPECT_EQ(wearer->sequenceName, "Walk") << type;
        armour->onUnequipped(wearer->getHandle());
        EXPECT_EQ(wearer->spritePath, plainSprite()) << type;
        EXPECT_EQ(wearer->sequenceName, "Walk") << type;
    }
}

TEST_F(ArmourTest, takingOffArmourThatIsNotAppliedLeavesTheSprite) {
    Wearer* wearer = walker();
    Armour* worn = Armour::createRegistered();
    worn->itemType = "Metal";
    worn->onEquipped(wearer->getHandle(), Collectable::kArmourSlot);
    Armour* other = Armour::createRegistered();
    other->itemType = "Leather";
    // This armour was never put on, so its removal must not strip the look that the worn "Metal"
    // armour gave.
    other->onUnequipped(wearer->getHandle());
    EXPECT_EQ(wearer->spritePath, spriteOf("Metal"));
}

TEST_F(ArmourTest, armourCarriedInAHandDoesNotChangeTheLook) {
    Wearer* wearer = walker();
    Armour* worn = Armour::createRegistered();
    worn->itemType = "Metal";
    worn->onEquipped(wearer->getHandle(), Collectable::kArmourSlot);
    Armour* held = Armour::createRegistered();
    held->itemType = "Leather";
    // Slot 0 is a hand. The item is marked as applied there, yet the sprite must still be the one
    // of the armour in the armour slot.
    held->onEquipped(wearer->getHandle(), 0);
    EXPECT_TRUE(held->isEffectApplied());
    EXPECT_EQ(wearer->spritePath, spriteOf("Metal"));
    // Taking the held piece away must not undress the wearer either, although its applied mark was
    // set.
    held->onUnequipped(wearer->getHandle());
    EXPECT_EQ(wearer->spritePath, spriteOf("Metal"));
}

TEST_F(ArmourTest, aRaceWithoutASpriteOfItsOwnKeepsItsSprite) {
    Wearer* wearer = walker();
    // The type changes after the sprite was set, and the fixture writes sprites for "Human" alone.
    // The armour's effect is still added to the wearer; just the look stays.
    wearer->itemType = "GunTurret01";
    Armour* armour = Armour::createRegistered();
    armour->itemType = "Metal";
    armour->onEquipped(wearer->getHandle(), Collectable::kArmourSlot);
    EXPECT_TRUE(armour->isEffectAdded());
    EXPECT_EQ(wearer->spritePath, plainSprite());
}

// The label "Armour Type" must appear in the described list but not in the keyed bytes. The type
// itself survives the round trip all the same, as the last check shows.
TEST_F(ArmourTest, theArmourTypeIsAChoiceOnlyForTheEditors) {
    Armour* armour = Armour::createRegistered();
    armour->itemType = "Leather";
    EXPECT_TRUE(armour->isArmour());
    EXPECT_EQ(armour->getInventoryCategory(), "armor");
    std::vector<ToolBarParam> list;
    armour->describe(list, false);
    const ToolBarParam* choice = nullptr;
    for (const ToolBarParam& p : list) {
        // The pointer goes into the vector, so the list must not change while choice is in use.
        if (p.label == "Armour Type") choice = &p;
    }
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->choices, Armour::armourTypes());
    EXPECT_EQ(choice->listHeight, 185);
    EXPECT_EQ(Armour::armourTypes().size(), 10u);
    EXPECT_EQ(Armour::armourTypes().front(), "None");
    const std::string bytes = written([&](BOStream& out) { ASSERT_TRUE(armour->writeStream(out, false)); });
    EXPECT_EQ(bytes.find("Armour Type"), std::string::npos);
    Armour* read = Armour::createRegistered();
    BIStream in = over(bytes);
    ASSERT_TRUE(read->readStream(in, false));
    EXPECT_EQ(read->itemType, "Leather");
}

// Each class in the chain writes its version before handing on to its base, so the bytes open with
// a run of ones. Armour, for example, starts with three, or 12 bytes.
TEST_F(ItemTest, eachKindStartsItsBinaryFormWithItsOwnVersion) {
    struct Case {
        Entity* entity;
        std::size_t versions;
    } const cases[] = {{Collectable::createRegistered(), 2},    {Armour::createRegistered(), 3},
                       {GenericItem::createRegistered(), 3},    {Keys::createRegistered(), 4},
                       {CaptureInvItem::createRegistered(), 3}, {CaptureItem::createRegistered(), 2}};
    for (const Case& c : cases) {
        const std::string bytes = written([&](BOStream& out) { ASSERT_TRUE(c.entity->writeBinary(out, true)); });
        std::string ones;
        // A version is a 32-bit 1 with the low byte first. The length 4 is given because the text
        // holds null bytes and would otherwise end after the first byte.
        for (std::size_t i = 0; i < c.versions; ++i) ones += std::string("\x01\0\0\0", 4);
        EXPECT_EQ(bytes.substr(0, ones.size()), ones) << c.entity->className.c_str();
        // And reads back into its own class.
        Entity* read = c.entity->getClassType().create(true);
        BIStream in = over(bytes);
        EXPECT_TRUE(read->readBinary(in)) << c.entity->className.c_str();
    }
}

TEST_F(ItemTest, aKeyHandsItsUseToTheTargetAndStays) {
    Keys* key = Keys::createRegistered();
    key->count = 3;
    EXPECT_TRUE(key->isKey());
    EXPECT_TRUE(key->isUsable());
    EXPECT_TRUE(key->needsUseTarget());
    EXPECT_EQ(key->getUseVerb(), "useOn");
    EXPECT_EQ(key->getInventoryCategory(), "other");
    Wearer* user = Wearer::make();
    UseTarget* door = UseTarget::make();
    // The door travels as the option number of the action. It must then receive the user and, as
    // its own option, the key.
    const ActionResult r = key->getDefaultAction(user->getHandle(), Entity::handleOption(door->getHandle()));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.reason, "needKey");
    EXPECT_EQ(r.subject, door->getHandle());
    EXPECT_EQ(door->lastUser, user->getHandle());
    EXPECT_EQ(Entity::optionHandle(door->lastOption), key->getHandle());
    // A use does not consume the key: the stack of 3 stays whole and the entity remains in the
    // World.
    EXPECT_EQ(key->getCount(), 3);
    EXPECT_FALSE(gone(key->getHandle()));
}

TEST_F(ItemTest, aKeyOnSomethingWithoutAUseOrOnAKeyDoesNothing) {
    Keys* key = Keys::createRegistered();
    Keys* other = Keys::createRegistered();
    Wearer* user = Wearer::make();
    // Four targets that must all be refused: an item without a use, another key, the key itself
    // and a null handle. Each answers with code 64.
    const EntityHandle targets[] = {GenericItem::createRegistered()->getHandle(), other->getHandle(), key->getHandle(),
                                    EntityHandle()};
    for (EntityHandle target : targets) {
        EXPECT_EQ(key->getDefaultAction(user->getHandle(), Entity::handleOption(target)).code, 64);
    }
}

}  // namespace
