// Character changes travel as CharacterData, come back as a data block of a
// command frame and are applied on the frame's tick on every machine alike;
// an oversized one is skipped on every machine alike.

#include <gtest/gtest.h>

#include "game/core/CharacterDelta.h"
#include "game/net/Client.h"
#include "game/net/GameMessages.h"
#include "game/net/WireBytes.h"
#include "game/net/tests/ClientTestSupport.h"
#include "game/world/CurrentWorld.h"
#include "tests/support/WarningCapture.h"

namespace {

/// A character that keeps the changes handed to it, with the tick.
class DeltaTaker : public nettest::CommandTaker {
public:
    static DeltaTaker* create() {
        auto* entity = new DeltaTaker();
        entity->initDefaults();
        // A refused registration leaves the entity with this function, so it is deleted here and
        // the caller gets null.
        if (!theWorld->registerEntity(entity)) {
            delete entity;
            return nullptr;
        }
        return entity;
    }
    // Records the call instead of changing the character, so a test can see the tick, the change
    // words and the option the client passed.
    bool checkCharacterDelta(const CharacterDelta& delta, std::int32_t option) override {
        ticks.push_back(theWorld->tickCount);
        changes.push_back(delta.changes);
        options.push_back(option);
        return true;
    }
    std::vector<std::int32_t> ticks;
    std::vector<std::vector<std::uint32_t>> changes;
    std::vector<std::int32_t> options;
};

/// One machine: its World with the character and its client.
struct Machine {
    // Every member function opens a CurrentWorld on its own World first, because two machines
    // share the process and code such as create() goes through the one global theWorld. Setting
    // started by hand takes the place of a game start over the network.
    explicit Machine(testsupport::MemoryHub& hub) {
        const CurrentWorld current(&*world);
        character = DeltaTaker::create();
        client.attachNetwork(testsupport::MemoryNetwork::create(hub).get(), String());
        client.joinSession(String(), nullptr);
        client.started = true;
    }
    /// Receives what the server sent and runs the frame of the World's tick.
    bool runFrame() {
        const CurrentWorld current(&*world);
        client.poll();
        return client.executeFrame();
    }
    std::int32_t checksum() {
        const CurrentWorld current(&*world);
        return Client::wholeStateValue(Client::makeChecksumRecord(world->tickCount));
    }

    // Members are destroyed in reverse order, so the client goes before the World it works on.
    worldtest::ScopedWorld world;
    DeltaTaker* character = nullptr;
    Client client;
};

class ClientCharacterTest : public ::testing::Test {
protected:
    // Declaration order is the set-up order: the hub must exist before the server hosts on it and
    // before either machine attaches to it. The comma expression below serves only to run hostOn
    // at that point of the initialization.
    testsupport::MemoryHub hub{NetworkKind::DirectPlay};
    nettest::ListeningServer server;
    // The session is hosted before the machines join it.
    const bool hosted = (nettest::hostOn(server, hub), true);
    Machine first{hub};
    Machine second{hub};
};

TEST_F(ClientCharacterTest, aChangeSentByOneClientIsAppliedOnTheSameTickOnBoth) {
    // A change names its character by table index, so both Worlds must have given the character
    // the same one.
    ASSERT_EQ(EntityHandle::of(first.character).index, EntityHandle::of(second.character).index);
    server.poll();
    CharacterDelta nothing;
    first.client.sendCharacter(nothing, EntityHandle::of(first.character));
    CharacterDelta delta;
    delta.changes = {packChangeWord(ChangeAge, 0, 30), packChangeWord(ChangeSkillPoints, 4, 1)};
    first.client.sendCharacter(delta, EntityHandle::of(first.character));
    server.poll();
    ASSERT_EQ(server.count(gamemessages::CharacterData), 1u) << "an empty delta is not sent";
    const std::vector<std::uint8_t>& sent = server.messages.back();
    // The message starts with a 4-byte type, so the index lies at offset 4; the 4-byte length
    // follows at 6 and the change data at 10.
    EXPECT_EQ(wire::getU16(sent.data() + 4), EntityHandle::of(first.character).index);

    // The server keeps the whole message as a block of its next frame.
    CommandFrame frame;
    ASSERT_TRUE(frame.addBlock(sent.data(), static_cast<std::uint32_t>(sent.size())));
    // The frame is for tick 0, names 4 as the next bound and carries seed 9.
    frame.send(server, 0, 4, 9);
    ASSERT_TRUE(first.runFrame());
    ASSERT_TRUE(second.runFrame());
    for (const Machine* machine : {&first, &second}) {
        EXPECT_EQ(machine->character->ticks, std::vector<std::int32_t>{0});
        ASSERT_EQ(machine->character->changes.size(), 1u);
        EXPECT_EQ(machine->character->changes[0], delta.changes);
        EXPECT_EQ(machine->character->options, std::vector<std::int32_t>{3}) << "both flags";
    }
    EXPECT_EQ(first.checksum(), second.checksum());
}

TEST_F(ClientCharacterTest, anOversizedOrDamagedChangeIsSkippedOnEveryMachine) {
    struct Case {
        const char* name;
        std::uint32_t length;
        std::size_t blockSize;
        const char* warning;
    };
    // Each case fails for one reason. The first block really holds its 1001 bytes (1011 in all),
    // so only the limit can refuse it. The second promises 50 bytes but has 30 - 10 = 20 after the
    // header. The third ends at byte 6, where the length would begin, so no length is written to
    // it.
    const Case cases[] = {
        {"a length of 1001", 1001, 10 + 1001, "Excessive size in char delta net msg"},
        {"a length the block does not hold", 50, 30, "does not hold"},
        {"a block shorter than its header", 0, 6, "dropped"},
    };
    std::int32_t tick = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> block(c.blockSize, 0);
        wire::putI32(block.data(), gamemessages::CharacterData);
        wire::putU16(block.data() + 4, EntityHandle::of(first.character).index);
        if (block.size() >= 10) wire::putU32(block.data() + 6, c.length);
        CommandFrame frame;
        ASSERT_TRUE(frame.addBlock(block.data(), static_cast<std::uint32_t>(block.size())));
        testsupport::WarningCapture warnings;
        frame.send(server, tick, tick + 1, 9);
        ASSERT_TRUE(first.runFrame());
        ASSERT_TRUE(second.runFrame());
        // Both machines run in this process and each warns once, hence two warnings per case.
        EXPECT_EQ(warnings.count(), 2u);
        EXPECT_TRUE(warnings.contains(c.warning));
        EXPECT_TRUE(first.character->changes.empty());
        EXPECT_TRUE(second.character->changes.empty());
        // Nothing here advances the Worlds, so both are moved by hand to the tick that the last
        // frame named as its bound; the next case's frame is then sent for that tick.
        ++tick;
        first.world->tickCount = tick;
        second.world->tickCount = tick;
    }
}

}  // namespace
