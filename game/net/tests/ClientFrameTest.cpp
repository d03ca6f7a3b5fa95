// The client's side of frames and commands: frames over the transport, a
// damaged frame ending the session, commands handed to their actors, and
// queued commands leaving as batches.

#include <gtest/gtest.h>

#include <memory>

#include "common/ToolBarValues.h"
#include "game/entity/actor/Actor.h"
#include "game/net/Client.h"
#include "game/net/GameMessages.h"
#include "game/net/WireBytes.h"
#include "game/net/tests/ClientTestSupport.h"
#include "tests/support/WarningCapture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class ClientFrameTest : public nettest::JoinedClientTest {
protected:
    /// Sends a frame for the tick holding one command of the actor.
    void sendFrame(std::int32_t tick, std::int32_t nextTick, std::int32_t seed, EntityHandle actor = {},
                   std::uint8_t opcode = NetCommand::Crouch) {
        CommandFrame frame;
        // Without an actor the frame goes out with no commands. It still carries its tick, bound
        // and seed, which is all that most timing tests need.
        if (!actor.isNull()) {
            NetCommand command;
            command.opcode = opcode;
            command.actor = actor.index;
            frame.addCommand(command);
        }
        frame.send(server, tick, nextTick, seed);
        // The frame is queued in the client when this returns but not executed; a test does that
        // through executeFrame.
        client.poll();
    }
};

/// A game screen that keeps the players it heard leave.
class LeaveWatcher : public ClientWindow {
public:
    using ClientWindow::ClientWindow;
    // Collects every id in order, so a test can tell a missing notice from a doubled one.
    void onPlayerLeft(std::int32_t playerId) override { left.push_back(playerId); }
    std::vector<std::int32_t> left;
};

// Screens and their client may be destroyed in either order. A screen deleted first takes itself
// off the client's list, while one that outlives the client must not reach back into it.
TEST_F(ClientFrameTest, aScreenDeletedAfterItsClientEndedLeavesTheClientsListAlone) {
    auto ended = std::make_unique<Client>();
    auto early = std::make_unique<LeaveWatcher>(*ended);
    auto late = std::make_unique<LeaveWatcher>(*ended);
    EXPECT_EQ(ended->findClientWindow(), early.get());
    early.reset();
    EXPECT_EQ(ended->findClientWindow(), late.get()) << "a screen deleted first leaves the list";
    // A closed screen may wait for the next frame's deletion while the client's
    // run ends: deleting it then touches nothing of the ended client.
    ended.reset();
    late.reset();
}

TEST_F(ClientFrameTest, aFrameFromTheServerRunsItsCommandsOnItsTick) {
    nettest::CommandTaker* actor = nettest::CommandTaker::create();
    const EntityHandle handle = EntityHandle::of(actor);
    CommandFrame pending;
    NetCommand order;
    order.opcode = NetCommand::Crouch;
    order.actor = handle.index;
    pending.addCommand(order);
    NetCommand leaving = order;
    leaving.opcode = NetCommand::PlayerLeft;
    // This order names a living actor on purpose: PlayerLeft is handled by the client itself, so
    // even then the actor's executed list must not grow.
    pending.addCommand(leaving);
    NetCommand beyond = order;
    // An index past the end of the entity table has to be ignored without disturbing the rest of
    // the frame.
    beyond.actor = 60000;
    pending.addCommand(beyond);
    // The arguments are the tick 0, the next bound 4 and the seed 321; the last two show up below
    // in nextFrameTick and baseSeed once the frame has run.
    pending.send(server, 0, 4, 321);
    client.poll();

    ASSERT_TRUE(client.isTickReady());
    client.executeFrame();
    ASSERT_EQ(actor->executed.size(), 1u) << "the leave order and an index beyond the table reach no entity";
    EXPECT_EQ(actor->executed[0], order);
    EXPECT_EQ(world->baseSeed, 321);
    EXPECT_EQ(client.nextFrameTick, 4);
}

// Uses a real Actor in place of the recording CommandTaker, so the order is followed through to
// the stance it changes.
TEST_F(ClientFrameTest, aCharacterCarriesOutTheOrderItsFrameHolds) {
    Actor* actor = Actor::createRegistered();
    ASSERT_NE(actor, nullptr);
    actor->status.hitPoints = 10;
    actor->itemType = String("Human");
    sendFrame(0, 4, 99, actor->getHandle(), NetCommand::Crouch);
    ASSERT_TRUE(client.isTickReady());
    ASSERT_TRUE(client.executeFrame());
    EXPECT_EQ(actor->selectedStance, 1) << "the crouch order reached the character's executor";
}

TEST_F(ClientFrameTest, aDamagedFrameEndsTheSessionWithoutEndingTheProgram) {
    testsupport::WarningCapture warnings;
    Bytes message(32, 0);
    wire::putI32(message.data(), gamemessages::Frame);
    // The number of commands lies at offset 12. A 32-byte message claiming 1001 of them must be
    // refused before any are read.
    wire::putU16(message.data() + 12, 1001);
    server.sendToAll(message.data(), static_cast<std::uint32_t>(message.size()), true);
    client.poll();
    // The bad frame is not queued. Without it the client could no longer keep in step, so it
    // leaves the session and keeps the key of the message that explains why.
    EXPECT_EQ(client.queuedFrames(), 0u);
    EXPECT_STREQ(client.lostSessionKey.c_str(), "net_lostSession");
    EXPECT_FALSE(client.isConnected());
    EXPECT_TRUE(warnings.contains("Invalid number of commands passed"));
}

TEST_F(ClientFrameTest, queuedCommandsLeaveAsOneBatchAtMostEveryThirdTick) {
    client.queueSimpleCommand(EntityHandle{5, 1}, NetCommand::Stop);
    client.queueSimpleCommand(EntityHandle{6, 1}, NetCommand::Stand);
    // A send needs three ticks since the last one: 10 - 8 = 2 is too soon, 11 - 8 = 3 is enough.
    client.lastSendTick = 8;
    world->tickCount = 10;
    // Called for its side effect: asking whether the tick is ready is also what sends the queued
    // commands.
    client.isTickReady();
    server.poll();
    EXPECT_TRUE(server.messages.empty()) << "tick 10 after a send at 8";
    world->tickCount = 11;
    client.isTickReady();
    server.poll();
    ASSERT_EQ(server.messages.size(), 1u);
    std::vector<NetCommand> sent;
    ASSERT_TRUE(gamemessages::parseCommandBatch(server.messages[0].data(), server.messages[0].size(), sent));
    ASSERT_EQ(sent.size(), 2u);
    // The batch keeps the order of queueing, Stop for actor 5 and then Stand for actor 6.
    EXPECT_EQ(sent[0].actor, 5);
    EXPECT_EQ(sent[1].opcode, NetCommand::Stand);
    EXPECT_TRUE(client.commandQueue().empty());
    // The send moves the mark to its own tick, so the next batch can leave at tick 14 at the
    // earliest.
    EXPECT_EQ(client.lastSendTick, 11);
}

TEST_F(ClientFrameTest, aFrameForALaterTickWaitsForItAndNamesTheNextBound) {
    world->tickCount = 3;
    // nextFrameTick is the first tick that may not run without a frame. With it at 3, tick 3 has
    // to wait although a frame for tick 5 is already queued.
    client.nextFrameTick = 3;
    sendFrame(5, 9, 77);
    EXPECT_FALSE(client.isTickReady()) << "tick 3 has no frame of its own";
    EXPECT_FALSE(client.executeFrame());
    world->tickCount = 5;
    ASSERT_TRUE(client.isTickReady());
    EXPECT_TRUE(client.executeFrame());
    // Executing the frame for tick 5 raises the bound to the 9 it named, which frees ticks 6, 7
    // and 8.
    EXPECT_EQ(client.nextFrameTick, 9);
    EXPECT_EQ(world->baseSeed, 77);
    // On these ticks isTickReady and executeFrame differ: the tick may run, yet there is no frame
    // to carry out, so a false from executeFrame does not mean waiting.
    for (std::int32_t tick = 6; tick < 9; ++tick) {
        world->tickCount = tick;
        EXPECT_TRUE(client.isTickReady()) << "tick " << tick << " lies below the bound";
        EXPECT_FALSE(client.executeFrame()) << "tick " << tick << " has no frame to execute";
    }
    world->tickCount = 9;
    // At the bound itself a frame is needed again.
    EXPECT_FALSE(client.isTickReady());
    ASSERT_EQ(client.recording.frames.size(), 1u) << "the executed frame went to the recording";
    EXPECT_EQ(client.recording.frames[0].tick(), 5);
}

TEST_F(ClientFrameTest, aGameChangedOutsideItsCommandsIsRecordedNoFurther) {
    world->tickCount = 5;
    client.nextFrameTick = 5;
    sendFrame(5, 6, 11);
    ASSERT_TRUE(client.executeFrame());
    // A live view changed the game between ticks.
    world->recordingStopped = true;
    world->tickCount = 6;
    sendFrame(6, 7, 12);
    ASSERT_TRUE(client.executeFrame());
    EXPECT_EQ(world->baseSeed, 12) << "the game goes on";
    // The frame of tick 5 stays in the recording; the one of tick 6 was executed but not added.
    ASSERT_EQ(client.recording.frames.size(), 1u);
    EXPECT_EQ(client.recording.frames[0].tick(), 5);
    // The client takes over the World's mark while it executes the frame.
    EXPECT_TRUE(client.recordingStopped);
}

TEST_F(ClientFrameTest, aLongGameStopsRecordingWhereAReplayEndsAndPlaysOn) {
    // Fills the recording until add refuses a frame; the loop ends only because the recording has
    // a limit.
    while (client.recording.add(CommandFrame())) {
    }
    const std::size_t full = client.recording.frames.size();
    testsupport::WarningCapture warnings;
    world->tickCount = 5;
    client.nextFrameTick = 5;
    sendFrame(5, 6, 11);
    ASSERT_TRUE(client.executeFrame());
    EXPECT_EQ(world->baseSeed, 11) << "the game goes on";
    EXPECT_EQ(client.recording.frames.size(), full) << "memory stays bounded";
    // Full and stopped are separate states: a full recording is still a true replay up to its last
    // frame, whereas a stopped one belongs to a game changed outside its commands.
    EXPECT_TRUE(client.recordingFull);
    EXPECT_FALSE(client.recordingStopped) << "what was recorded is still saved as a replay";
    EXPECT_TRUE(warnings.contains("Replay full: recording stopped at tick 5"));
}

TEST_F(ClientFrameTest, ofTwoFramesForOneTickOnlyTheFirstExecutes) {
    nettest::CommandTaker* actor = nettest::CommandTaker::create();
    world->tickCount = 5;
    client.nextFrameTick = 5;
    sendFrame(5, 6, 1, EntityHandle::of(actor), NetCommand::Crouch);
    // Same tick and bound, but another seed and order, so the checks below can tell which of the
    // two frames ran.
    sendFrame(5, 6, 2, EntityHandle::of(actor), NetCommand::Stand);
    ASSERT_TRUE(client.executeFrame());
    EXPECT_EQ(world->baseSeed, 1);
    EXPECT_EQ(client.queuedFrames(), 1u) << "the second stays queued";
    ++world->tickCount;
    // The first frame set the bound to 6, and the leftover frame for tick 5 must not be taken for
    // the one that tick 6 needs.
    EXPECT_FALSE(client.isTickReady()) << "tick 6 waits for a frame of its own";
    ASSERT_EQ(actor->executed.size(), 1u);
    EXPECT_EQ(actor->executed[0].opcode, NetCommand::Crouch);
}

TEST_F(ClientFrameTest, aClientWhosePlayerIsNotInTheWorldRunsNoFrameTick) {
    client.ownPlayerId = 42;
    sendFrame(1, 2, 5);
    // With nextFrameTick not yet raised, tick 0 is let through even though player 42 is not in the
    // World; from tick 1 on the player is required.
    EXPECT_TRUE(client.isTickReady()) << "tick 0 needs no frame";
    world->tickCount = 1;
    EXPECT_FALSE(client.isTickReady());
    EXPECT_FALSE(client.executeFrame());
    Player own;
    own.info.networkId = 42;
    world->addPlayer(own);
    // The frame received earlier was kept in the queue, so adding the player is enough to make the
    // tick run.
    EXPECT_TRUE(client.executeFrame());
}

// The leave order names a squad member, and the client finds the leaving player through that
// entity's player index. The World's player and the client's own player list are separate: the
// first gives the id for the screen, the second the name for the chat.
TEST_F(ClientFrameTest, theLeaveCommandRemovesTheWorldsPlayerAndTellsTheScreen) {
    struct Case {
        const char* name;
        bool stillListed;
        const char* chat;
    };
    const Case cases[] = {
        {"a listed player gets a chat line", true, "<p+>Ann\n"},
        {"a player gone from the list gets none", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        worldtest::ScopedWorld fresh;
        Client session;
        session.started = true;
        Player leaver;
        leaver.info.networkId = 7;
        leaver.info.leaveWord = 3;
        fresh->addPlayer(leaver);
        // Read after addPlayer, because the World decides the index; the member created next must
        // carry it for the order to lead back to this player.
        const std::int32_t index = fresh->players.back().index;
        nettest::CommandTaker* member = nettest::CommandTaker::create(index);
        if (c.stillListed) {
            PlayerInfo listed;
            listed.networkId = 7;
            listed.setName(String("Ann"));
            session.players.push_back(listed);
        }
        LeaveWatcher screen(session);
        CommandFrame frame(0, 9);
        NetCommand leave;
        leave.opcode = NetCommand::PlayerLeft;
        leave.actor = EntityHandle::of(member).index;
        frame.addCommand(leave);
        // The frame is handed over directly, without a transport, as this session has joined none.
        session.receiveFrame(frame);
        ASSERT_TRUE(session.executeFrame());
        // The leave word was 3 before; clearing it is how the removal shows on the World's player,
        // whose entry stays in the list.
        EXPECT_EQ(fresh->players[static_cast<std::size_t>(index)].info.leaveWord, 0);
        EXPECT_EQ(screen.left, std::vector<std::int32_t>{7});
        // The line is the player's chat line: the name and the leave text in its plain run.
        EXPECT_NE(std::string(session.chatLog.c_str()).find(c.chat), std::string::npos);
        EXPECT_EQ(session.chatLog.empty(), !c.stillListed);
        EXPECT_TRUE(member->executed.empty()) << "the leave order reaches no entity";
    }
}

// A player without a squad has no entity to name, so the order carries the network id in its flags
// value and leaves the actor at its default. The result has to be the same as for a leave through
// a member.
TEST_F(ClientFrameTest, aLeaveNamingAPlayerWithoutASquadByIdTellsTheScreenAndTheChat) {
    worldtest::ScopedWorld fresh;
    Client session;
    session.started = true;
    Player watcher;
    watcher.info.networkId = 9;
    watcher.info.leaveWord = 3;
    fresh->addPlayer(watcher);
    PlayerInfo listed;
    listed.networkId = 9;
    listed.setName(String("Bea"));
    session.players.push_back(listed);
    LeaveWatcher screen(session);
    CommandFrame frame(0, 9);
    NetCommand leave;
    leave.opcode = NetCommand::PlayerLeft;
    // The id of the player, 9, travels here and must match both the World's player and the listed
    // one.
    leave.setFlagsValue(9, true);
    frame.addCommand(leave);
    session.receiveFrame(frame);
    ASSERT_TRUE(session.executeFrame());
    EXPECT_EQ(screen.left, std::vector<std::int32_t>{9});
    EXPECT_EQ(fresh->players.back().info.leaveWord, 0);
    EXPECT_NE(std::string(session.chatLog.c_str()).find("<p+>Bea\n"), std::string::npos) << session.chatLog.c_str();
    // The name is kept as well, as the player is leaving the session.
    EXPECT_EQ(session.departedPlayers, std::vector<String>{String("Bea")});
}

TEST_F(ClientFrameTest, aLeaveCommandWithoutAnActorLeavesEveryPlayerInPlace) {
    // A player who left with no squad, or an index beyond the table: the
    // null entity's player index must not name the scenery's player.
    ASSERT_FALSE(world->players.empty());
    // The member gives player 0 something to lose: if an order without a usable actor were taken
    // as player 0, the member or the leave word would change.
    nettest::CommandTaker* member = nettest::CommandTaker::create(0);
    world->players[0].addMember(EntityHandle::of(member));
    world->players[0].info.leaveWord = 5;
    LeaveWatcher screen(client);
    CommandFrame frame(0, 9);
    // Index 0 is the null entity and 60000 lies past the table; neither order carries a network id
    // that could name a player instead.
    for (const std::uint16_t actor : {std::uint16_t{0}, std::uint16_t{60000}}) {
        NetCommand leave;
        leave.opcode = NetCommand::PlayerLeft;
        leave.actor = actor;
        frame.addCommand(leave);
    }
    client.receiveFrame(frame);
    ASSERT_TRUE(client.executeFrame());
    EXPECT_TRUE(screen.left.empty());
    EXPECT_EQ(world->players[0].info.leaveWord, 5);
    EXPECT_EQ(world->players[0].getMemberHandle(0), EntityHandle::of(member));
}

}  // namespace

namespace {

TEST_F(ClientFrameTest, aSettingsBlockReachesTheWorldOnItsTickWithTheSinglePlayerOverrides) {
    testsupport::WarningCapture warnings;
    GameSettings chosen;
    // Both values are set so that the chosen settings can be told apart from the ones the World
    // holds before the tick.
    chosen.difficulty = 3;
    chosen.numTeams = 5;
    CommandFrame frame;
    const Bytes settingsBlock = gamemessages::gameSettingsBlock(chosen);
    frame.addBlock(settingsBlock.data(), static_cast<std::uint32_t>(settingsBlock.size()));
    // A block of a type no tick knows, and a settings block cut short.
    const std::uint8_t shortSettings[] = {0xE8, 0x03, 0, 0, 1, 2};
    // The two bad blocks travel behind the good one in the same frame, which shows that skipping
    // them does not undo or block the settings.
    frame.addBlock(shortSettings, sizeof shortSettings);
    const std::uint8_t unknown[] = {0xFF, 0xFF, 0, 0, 7};
    frame.addBlock(unknown, sizeof unknown);
    // Copied before the frame arrives, to prove that receiving it changes nothing by itself.
    // Settings must change on the frame's tick, or machines that receive it at different moments
    // would play differently.
    const GameSettings before = world->gameSettings;
    frame.send(server, 0, 4, 5);
    client.poll();
    EXPECT_EQ(world->gameSettings, before) << "nothing before the tick";

    ASSERT_TRUE(client.executeFrame());
    GameSettings expected = chosen;
    // The client applies these overrides to the block when the tick runs, so the World ends with
    // the adjusted settings and not with the raw ones that were sent.
    expected.applySinglePlayerOverrides();
    EXPECT_EQ(world->gameSettings, expected);
    EXPECT_EQ(warnings.count(), 2u) << "the short and the unknown blocks are skipped with a warning";
    ASSERT_FALSE(client.recording.frames.empty());
    // All three blocks are recorded, even the two that were skipped, so the recorded frame matches
    // the one received.
    EXPECT_EQ(client.recording.frames.back().blocks().size(), 3u) << "the replay keeps the block";
}

}  // namespace

namespace {

/// Two squad members of player 1 and the "Selected" count the triggers read.
class ClientSelectionTest : public ClientFrameTest {
protected:
    void SetUp() override {
        ClientFrameTest::SetUp();
        // Player 1 must exist before units can join its squad. The list is resized here, ahead of
        // the tests, because growing it later could move the players and break the references that
        // tests hold to them.
        if (world->players.size() < 2) world->players.resize(2);
        // The loop variable is a reference to the pointer, so assigning to it fills the fixture's
        // array.
        for (auto*& unit : units) {
            unit = nettest::CommandTaker::create(1);
            world->players[1].squad.push_back(EntityHandle::of(unit));
        }
    }
    // Asks the way a trigger does, so it counts the selection the tick knows and not the marks of
    // the interface.
    std::int32_t selectedCount() {
        return world->players[1].getQuantity(QuantityType{"Selected", ""}, world->findZone("Anywhere"));
    }
    /// Marks the units in the interface only, as a click does.
    void markInView(bool first, bool second) {
        // Sets or clears the one mark bit and keeps the other flags; tickSelected is left alone,
        // which is the difference these tests are about.
        const bool marks[] = {first, second};
        for (std::size_t i = 0; i < 2; ++i)
            units[i]->mapFlags = static_cast<std::uint8_t>(marks[i] ? units[i]->mapFlags | MapObject::kMarked
                                                                    : units[i]->mapFlags & ~MapObject::kMarked);
    }
    nettest::CommandTaker* units[2] = {};
};

TEST_F(ClientSelectionTest, theViewsSelectionReachesTheTickOnlyThroughAFrame) {
    markInView(true, true);
    EXPECT_EQ(selectedCount(), 0) << "the interface's marks alone are not the tick's";
    ASSERT_TRUE(client.queueSelection(world->players[1]));
    // The second call replaces the pending selection instead of adding to it, so the server hears
    // only of the state with the second unit marked.
    markInView(false, true);
    ASSERT_TRUE(client.queueSelection(world->players[1]));
    // At tick 0 this makes 0 - (-10) = 10 ticks since the last send, enough for isTickReady to
    // send at once.
    client.lastSendTick = -10;
    client.isTickReady();
    server.poll();
    ASSERT_EQ(server.count(gamemessages::SelectionBlock), 1u) << "only the latest selection is sent";
    std::vector<gamemessages::SelectionEntry> sent;
    ASSERT_TRUE(gamemessages::parseSelectionBlock(server.messages.back().data(), server.messages.back().size(), sent));
    // Every squad member gets an entry, also the unselected one, so the receiver can clear a
    // selection as well as set it.
    const std::vector<gamemessages::SelectionEntry> expected = {{EntityHandle::of(units[0]), false},
                                                                {EntityHandle::of(units[1]), true}};
    EXPECT_EQ(sent, expected);
    EXPECT_TRUE(client.pendingSelection().empty());

    // The server passes it on in a frame; the tick's selection changes on that frame's tick.
    CommandFrame frame;
    frame.addBlock(server.messages.back().data(), static_cast<std::uint32_t>(server.messages.back().size()));
    frame.send(server, 0, 4, 5);
    client.poll();
    // The marks now differ from the block, with both units marked. The count of 1 after the tick
    // therefore can only come from the frame.
    markInView(true, true);
    EXPECT_EQ(selectedCount(), 0);
    ASSERT_TRUE(client.executeFrame());
    EXPECT_EQ(selectedCount(), 1);
    EXPECT_FALSE(units[0]->tickSelected);
    EXPECT_TRUE(units[1]->tickSelected);
    EXPECT_NE(units[0]->mapFlags & MapObject::kMarked, 0) << "the frame leaves the interface's marks alone";
    ASSERT_FALSE(client.recording.frames.empty());
    // Selections can affect triggers, so a replay needs the block to give the same results.
    EXPECT_EQ(client.recording.frames.back().blocks().size(), 1u) << "the replay keeps the selection";
}

TEST_F(ClientSelectionTest, aSpeechPartnerReachesThePlayerOnItsFramesTick) {
    Player& own = world->players[1];
    const EntityHandle partner = EntityHandle::of(units[1]);
    // In a replay the partner comes from the recorded frames; queueing a new one would change the
    // game that is being replayed.
    client.replayMode = true;
    EXPECT_FALSE(client.queueSpeechPartner(own, partner)) << "a replay talks only as recorded";
    client.replayMode = false;
    // A block names its player by index in the World, so a player that is not in the World's list
    // cannot be sent.
    EXPECT_FALSE(client.queueSpeechPartner(Player(), partner)) << "a player outside the World";
    ASSERT_TRUE(client.queueSpeechPartner(own, partner));
    // Puts the last send far enough back for the queued block to leave on this tick.
    client.lastSendTick = -10;
    client.isTickReady();
    server.poll();
    ASSERT_EQ(server.count(gamemessages::SpeechPartnerBlock), 1u);
    EXPECT_TRUE(client.pendingSpeechPartner().empty());

    testsupport::WarningCapture warnings;
    CommandFrame frame;
    frame.addBlock(server.messages.back().data(), static_cast<std::uint32_t>(server.messages.back().size()));
    // Both bad blocks carry a null partner and follow the good one, so if either were applied to
    // player 1 it would wipe the partner just set.
    const Bytes beyond = gamemessages::speechPartnerBlock(900, EntityHandle{});
    frame.addBlock(beyond.data(), static_cast<std::uint32_t>(beyond.size()));
    Bytes cut = gamemessages::speechPartnerBlock(1, EntityHandle{});
    // Taking one byte off the 12 leaves 11, the size the warning reports.
    cut.pop_back();
    frame.addBlock(cut.data(), static_cast<std::uint32_t>(cut.size()));
    frame.send(server, 0, 4, 5);
    client.poll();
    // Receiving the frame is not enough; the partner is set only when the tick executes.
    EXPECT_TRUE(own.speechPartner.isNull());
    ASSERT_TRUE(client.executeFrame());
    EXPECT_EQ(own.speechPartner, partner) << "a player beyond the World and a cut block change nothing";
    EXPECT_TRUE(warnings.contains("speech partner block of 11 bytes dropped"));
}

TEST_F(ClientSelectionTest, aReplayQueuesNoSelectionAndADamagedBlockChangesNothing) {
    // The damaged block below asks to deselect this unit, so starting it as selected makes a
    // wrongly applied block visible.
    units[0]->tickSelected = true;
    // Gives the replay check something to refuse: there is a marked unit, yet nothing may be
    // queued.
    markInView(false, true);
    client.replayMode = true;
    EXPECT_FALSE(client.queueSelection(world->players[1]));
    EXPECT_TRUE(client.pendingSelection().empty());
    client.replayMode = false;

    testsupport::WarningCapture warnings;
    CommandFrame frame;
    Bytes damaged = gamemessages::selectionBlock({{EntityHandle::of(units[0]), false}});
    damaged.pop_back();
    frame.addBlock(damaged.data(), static_cast<std::uint32_t>(damaged.size()));
    // A member that is gone: a stale handle selects nothing.
    const Bytes stale = gamemessages::selectionBlock({{EntityHandle{EntityHandle::of(units[1]).index, 999}, true}});
    // The stale handle has the index of a living unit and differs only in its second part, 999.
    // Looking it up by index alone would select the second unit, which the last checks rule out.
    frame.addBlock(stale.data(), static_cast<std::uint32_t>(stale.size()));
    frame.send(server, 0, 4, 5);
    client.poll();
    ASSERT_TRUE(client.executeFrame());
    EXPECT_TRUE(units[0]->tickSelected);
    EXPECT_FALSE(units[1]->tickSelected);
    // The whole block with one entry is 11 bytes; with the last one gone, 10 remain and the entry
    // cannot be read.
    EXPECT_TRUE(warnings.contains("selection block of 10 bytes dropped"));
}

}  // namespace
