// The command builders: which fields each order fills, the flag and value
// packing, the guards that queue nothing, and the start-message gate.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/net/Client.h"
#include "game/net/tests/NetTestSupport.h"

namespace {

// Indices and serials differ across the three handles, so a builder that swaps two handles, or
// index and serial, gives different bytes.
constexpr EntityHandle kActor{7, 3};
constexpr EntityHandle kTarget{9, 4};
constexpr EntityHandle kItem{11, 5};
const Vector3 kPosition{1.5f, -2.0f, 300.25f};

// Builds the record a builder should queue. The actor goes in by index alone, while target and
// secondary keep their serials.
NetCommand expected(std::uint8_t opcode, EntityHandle target, EntityHandle secondary, Vector3 position,
                    std::uint32_t flagsValue) {
    NetCommand c;
    c.opcode = opcode;
    c.actor = kActor.index;
    c.target = target;
    c.secondary = secondary;
    c.position = position;
    c.flagsValue = flagsValue;
    return c;
}

// One order: a call on a client handed to it and the record it should leave. Taking the client as
// an argument lets the same table run against a started and an unstarted one.
struct BuilderCase {
    std::string name;
    std::function<bool(Client&)> build;
    NetCommand command;
};

// Stand for the fields an order leaves unset; they must match a fresh record's defaults.
const EntityHandle none{};
const Vector3 origin{};

// The flags word has flags in its low three bits and a value from bit 3 up: an attack with value
// 12 and its first flag gives (12 << 3) | 1 = 97. For a move, bit 11 of the argument becomes bit
// 0, and bits 3 and 6 together fill bits 1 and 2. The argument 0xF7B7 sets the other thirteen of
// the low sixteen bits and packs to 0.
std::vector<BuilderCase> builderCases() {
    // Mind where the handles land: "use entity" puts its entity in the secondary field and leaves
    // the target null, while "use item on" has the item there and the entity as target. The trap
    // builders take the item before the actor. A value too wide loses its top: a targeted shot of
    // 0x1FF is cut to 0xFF, and (1 << 29) | 5 shifted by three pushes the high bit out of the
    // 32-bit word, leaving 40.
    return {
        {"move, run", [](Client& c) { return c.queueMoveTo(kActor, kPosition, 1u << 11); },
         expected(0, none, none, kPosition, 0b001)},
        {"move, bits 3 and 6", [](Client& c) { return c.queueMoveTo(kActor, kPosition, (1u << 3) | (1u << 6)); },
         expected(0, none, none, kPosition, 0b110)},
        {"move, other bits ignored", [](Client& c) { return c.queueMoveTo(kActor, kPosition, 0xF7B7); },
         expected(0, none, none, kPosition, 0)},
        {"stop", [](Client& c) { return c.queueSimpleCommand(kActor, 1); }, expected(1, none, none, origin, 0)},
        {"attack", [](Client& c) { return c.queueAttack(kActor, kTarget, true, 12, false); },
         expected(2, kTarget, none, origin, (12u << 3) | 1)},
        {"attack, flag B", [](Client& c) { return c.queueAttack(kActor, kTarget, false, 0, true); },
         expected(2, kTarget, none, origin, 2)},
        {"use entity", [](Client& c) { return c.queueUseEntity(kActor, kTarget, 5, true); },
         expected(3, none, kTarget, origin, (5u << 3) | 1)},
        {"use item on", [](Client& c) { return c.queueUseItemOn(kActor, kItem, kTarget, true); },
         expected(4, kTarget, kItem, origin, 1)},
        {"drop", [](Client& c) { return c.queueDropItem(kActor, kItem, 3); },
         expected(5, none, kItem, origin, 3u << 3)},
        {"equip", [](Client& c) { return c.queueEquipItem(kActor, kItem, 2); },
         expected(6, none, kItem, origin, 2u << 3)},
        {"unequip", [](Client& c) { return c.queueUnequipItem(kActor, kItem); }, expected(7, none, kItem, origin, 0)},
        {"crouch", [](Client& c) { return c.queueSimpleCommand(kActor, 9); }, expected(9, none, none, origin, 0)},
        {"active hand", [](Client& c) { return c.queueSetActiveHand(kActor, 1); }, expected(11, none, none, origin, 8)},
        {"weapon mode", [](Client& c) { return c.queueCycleWeaponMode(kActor, kItem, true); },
         expected(12, none, kItem, origin, 1)},
        {"sentry mode", [](Client& c) { return c.queueSetSentryMode(kActor, 2); },
         expected(14, none, none, origin, 16)},
        {"sentry accuracy", [](Client& c) { return c.queueSetSentryAccuracy(kActor, 70); },
         expected(15, none, none, origin, 70u << 3)},
        {"sentry location", [](Client& c) { return c.queueSetSentryLocation(kActor, 3); },
         expected(16, none, none, origin, 3u << 3)},
        {"attack position", [](Client& c) { return c.queueAttackPosition(kActor, kPosition, true); },
         expected(17, none, none, kPosition, 1)},
        {"reload", [](Client& c) { return c.queueReload(kActor, kItem); }, expected(18, none, kItem, origin, 0)},
        {"give", [](Client& c) { return c.queueGiveItemTo(kActor, kTarget, kItem, 4); },
         expected(19, kTarget, kItem, origin, 4u << 3)},
        {"take", [](Client& c) { return c.queueTakeItemFrom(kActor, kTarget, kItem, 1); },
         expected(20, kTarget, kItem, origin, 1u << 3)},
        {"use skill", [](Client& c) { return c.queueUseSkillOn(kActor, kTarget, 6, true); },
         expected(22, kTarget, none, origin, (6u << 3) | 1)},
        {"talk", [](Client& c) { return c.queueTalkTo(kActor, kTarget, true); },
         expected(23, kTarget, none, origin, 1)},
        {"transfer", [](Client& c) { return c.queueTransferItemWith(kActor, kTarget, kItem, 2); },
         expected(24, kTarget, kItem, origin, 2u << 3)},
        {"steal", [](Client& c) { return c.queueStealItem(kActor, kTarget, kItem, 9); },
         expected(25, kTarget, kItem, origin, 9u << 3)},
        {"trap timer", [](Client& c) { return c.queueSetTrapTimer(kItem, kActor, 30); },
         expected(26, none, kItem, origin, 30u << 3)},
        {"trap counter", [](Client& c) { return c.queueSetTrapCounter(kItem, kActor, 2); },
         expected(27, none, kItem, origin, 2u << 3)},
        {"targeted shot keeps 8 bits", [](Client& c) { return c.queueSetTargetedShot(kActor, kItem, 0x1FF); },
         expected(29, none, kItem, origin, 0xFFu << 3)},
        {"overwatch", [](Client& c) { return c.queueOverwatch(kActor); }, expected(32, none, none, origin, 0)},
        {"rotate", [](Client& c) { return c.queueItemValueCommand(kActor, EntityHandle(), 1, 35); },
         expected(35, none, none, origin, 8)},
        {"disembark", [](Client& c) { return c.queueDisembark(kActor, kPosition); },
         expected(37, none, none, kPosition, 0)},
        {"value of 2^29 keeps its low 29 bits",
         [](Client& c) { return c.queueEquipItem(kActor, kItem, (1u << 29) | 5); },
         expected(6, none, kItem, origin, 5u << 3)},
    };
}

// Works on a new client per case, so the queue holds that case's order alone.
TEST(CommandBuilderTest, eachBuilderFillsExactlyTheFieldsOfItsOrder) {
    for (const BuilderCase& c : builderCases()) {
        SCOPED_TRACE(c.name);
        Client client;
        client.started = true;
        ASSERT_TRUE(c.build(client));
        ASSERT_EQ(client.commandQueue().size(), 1u);
        const NetCommand& queued = client.commandQueue().front();
        // Comparing the serialised records covers the unset fields too, so a builder that fills
        // one field too many fails here.
        EXPECT_EQ(queued.toBytes(), c.command.toBytes());
    }
}

// Runs the same calls as the test above with the started flag left unset, so that flag is what
// makes them refuse.
TEST(CommandBuilderTest, beforeTheStartMessageNoBuilderQueuesAnything) {
    for (const BuilderCase& c : builderCases()) {
        SCOPED_TRACE(c.name);
        Client client;
        EXPECT_FALSE(c.build(client));
        EXPECT_TRUE(client.commandQueue().empty());
    }
}

// The client is started here, so the refusal comes from the count. Zero is no general bar: the
// table above has an attack with value 0 that is queued.
TEST(CommandBuilderTest, aCountOfZeroQueuesNothing) {
    const std::vector<std::pair<std::string, std::function<bool(Client&)>>> cases = {
        {"drop", [](Client& c) { return c.queueDropItem(kActor, kItem, 0); }},
        {"give", [](Client& c) { return c.queueGiveItemTo(kActor, kTarget, kItem, 0); }},
        {"take", [](Client& c) { return c.queueTakeItemFrom(kActor, kTarget, kItem, 0); }},
        {"transfer", [](Client& c) { return c.queueTransferItemWith(kActor, kTarget, kItem, 0); }},
        {"steal", [](Client& c) { return c.queueStealItem(kActor, kTarget, kItem, 0); }},
    };
    for (const auto& [name, build] : cases) {
        SCOPED_TRACE(name);
        Client client;
        client.started = true;
        EXPECT_FALSE(build(client));
        EXPECT_TRUE(client.commandQueue().empty());
    }
}

TEST(CommandBuilderTest, takingEverythingQueuesOnlyFromAContainerThatHoldsAnItem) {
    worldtest::ScopedWorld world;
    Client client;
    client.started = true;
    // The builder looks the container up in the world, so it has to be a real entity there and not
    // just a made-up handle as in the table.
    nettest::CommandTaker* container = nettest::CommandTaker::create();
    const EntityHandle handle = EntityHandle::of(container);
    const EntityHandle actor = EntityHandle::of(nettest::CommandTaker::create());

    EXPECT_FALSE(client.queueTakeAllFrom(actor, handle)) << "empty container";
    // The index is right and the serial is one too high, as for a handle kept after its slot was
    // given to another entity.
    EXPECT_FALSE(client.queueTakeAllFrom(actor, EntityHandle{handle.index, std::uint16_t(handle.serial + 1)}))
        << "stale handle";
    // An entry in the inventory list is enough for the builder; no entity is created for this
    // handle.
    container->inventory.push_back(EntityHandle{40, 1});
    ASSERT_TRUE(client.queueTakeAllFrom(actor, handle));
    ASSERT_EQ(client.commandQueue().size(), 1u);
    const NetCommand& queued = client.commandQueue().front();
    EXPECT_EQ(queued.opcode, NetCommand::TakeAll);
    EXPECT_EQ(queued.actor, actor.index);
    EXPECT_EQ(queued.target, handle);
    // The order names the container and no single item.
    EXPECT_TRUE(queued.secondary.isNull());
}

// The layout is opcode (1 byte), actor index (2), target (4), position as three floats (12),
// secondary (4) and flags word (4), 27 in all. A handle is written serial first: index 0x0506 with
// serial 0x0304 gives 04 03 06 05.
TEST(CommandBuilderTest, theRecordIsTwentySevenLittleEndianBytesWithFloatPositions) {
    NetCommand c;
    c.opcode = 17;
    // The integer fields are made of differing bytes, so a wrong byte order or a shifted field
    // shows in the comparison.
    c.actor = 0x0102;
    c.target = EntityHandle{0x0506, 0x0304};
    c.position = Vector3(1.0f, -2.0f, 0.5f);
    c.secondary = EntityHandle{0x0B0C, 0x090A};
    c.flagsValue = 0x11223344;
    const NetCommand::Bytes bytes = c.toBytes();
    const NetCommand::Bytes golden = {17,   0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x00, 0x00,
                                      0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00,
                                      0x3F, 0x0A, 0x09, 0x0C, 0x0B, 0x44, 0x33, 0x22, 0x11};
    EXPECT_EQ(bytes, golden);
    EXPECT_EQ(NetCommand::fromBytes(golden.data()), c);
    // The value is the word without its three flag bits: 0x11223344 >> 3 is 0x02244668.
    EXPECT_EQ(c.value(), 0x11223344u >> 3);
}

}  // namespace
