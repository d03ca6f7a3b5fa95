/*
 * Checks the loopback transport, which links one host and one client inside a process. A static
 * pair records who holds each role, and joins, messages and departures go into the other side's
 * queue. Each poll takes one entry from the queue and calls the handler for it, if the entry still
 * applies. The tests therefore act, look at pending counts, drain the queues and compare the
 * recorded calls.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/network/tests/NetworkTestSupport.h"
#include "tests/support/NetworkRecorder.h"
#include "tests/support/WarningCapture.h"

using networktest::initialisedLoopback;
using networktest::thrownKey;
using testsupport::NetworkRecorder;
using Calls = std::vector<std::string>;

namespace {

// The two transports start initialised but in no session, and the static pair is cleared around
// each test, so a test begins with both roles free.
class NullNetworkTest : public networktest::LoopbackTest {
protected:
    // Leaves the join waiting in the host's queue. Tests that need the host's peer, or an empty
    // queue, drain the host afterwards.
    void hostAndJoin(const char* hostPassword = "", const char* clientPassword = "") {
        host->hostSession("SinglePlayer", 8, hostPassword, &hostCalls);
        client->joinSession(clientPassword, nullptr, &clientCalls);
    }
    // A transport's poll returns true when it took an entry, even one that reached no handler, so
    // the loop ends only at an empty queue.
    void drain(NullNetwork& network) {
        while (network.poll()) {
        }
    }
    // Sends the characters without a terminating zero, so the size is that of the text. Recipient
    // 0 names nobody in particular.
    bool sendText(Network& from, const std::string& text, NetworkPlayerId to = 0) {
        return from.send(text.data(), static_cast<std::uint32_t>(text.size()), to, true);
    }

    Ref<NullNetwork> host = initialisedLoopback();
    Ref<NullNetwork> client = initialisedLoopback();
    NetworkRecorder hostCalls;
    NetworkRecorder clientCalls;
};

TEST_F(NullNetworkTest, aNewTransportHasEmptyStringsAndClearFlags) {
    const Ref<NullNetwork> network = NullNetwork::create();
    EXPECT_EQ(network->refCount(), 1);
    EXPECT_FALSE(network->isInitialised());
    EXPECT_FALSE(network->isHosting());
    EXPECT_FALSE(network->isInSession());
    EXPECT_TRUE(network->sessionName().empty());
    EXPECT_TRUE(network->password().empty());
    EXPECT_EQ(network->className(), "NullNetwork");
    EXPECT_FALSE(network->isLobbyLaunched());
    // Connecting through a lobby reports success but joins nothing, as the next line shows.
    EXPECT_TRUE(network->lobbyConnect(&hostCalls));
    EXPECT_FALSE(network->isInSession());
    EXPECT_TRUE(network->lobbyPlayerName().empty());
    EXPECT_EQ(network->latency(), 0);
}

TEST_F(NullNetworkTest, hostingAndJoiningSetTheLocalPairAndTheFlags) {
    hostAndJoin();
    EXPECT_EQ(NullNetwork::localServer(), host.get());
    EXPECT_EQ(NullNetwork::localClient(), client.get());
    EXPECT_TRUE(host->isInSession() && host->isHosting());
    EXPECT_TRUE(client->isInSession());
    EXPECT_FALSE(client->isHosting());
    EXPECT_EQ(host->sessionName(), "SinglePlayer");

    host->close();
    // The host has already closed, so the client's close has no partner left and still has to
    // clear its own slot and flags.
    client->close();
    EXPECT_EQ(NullNetwork::localServer(), nullptr);
    EXPECT_EQ(NullNetwork::localClient(), nullptr);
    EXPECT_FALSE(host->isInSession() || host->isHosting() || client->isInSession());
    // Closing ends the session, not the initialisation; both could host or join again without
    // another init.
    EXPECT_TRUE(host->isInitialised() && client->isInitialised());
}

TEST_F(NullNetworkTest, aMessageSentBeforeTheHostPolledTheJoinArrivesAfterItFromTheNewPeer) {
    hostAndJoin();
    ASSERT_TRUE(sendText(*client, "ping"));
    // The join and the message are two entries, and the queue keeps their order.
    EXPECT_EQ(host->pendingCount(), 2u);
    // The join has been queued but not handled, so the host has no identifier for its peer yet.
    EXPECT_EQ(host->peer(), 0u);

    // Takes the join alone. This is the step that gives the peer its identifier, in time for the
    // message behind it to carry that as its sender.
    EXPECT_TRUE(host->poll());
    const NetworkPlayerId peer = host->peer();
    EXPECT_NE(peer, 0u);
    EXPECT_EQ(networkPlayerKind(peer), NetworkKind::Loopback);
    EXPECT_TRUE(host->poll());
    EXPECT_FALSE(host->poll());
    const std::string from = NetworkRecorder::hex(peer);
    EXPECT_EQ(hostCalls.calls, (Calls{"joined " + from, "message 70696e67 from " + from}));
}

TEST_F(NullNetworkTest, theHostsMessagesReachTheClientInOrderWithNoSender) {
    hostAndJoin();
    drain(*host);
    ASSERT_TRUE(sendText(*host, "abcd"));
    // The first message names no recipient and this one names the peer; with a single client both
    // go to the same place.
    ASSERT_TRUE(sendText(*host, "efghi", host->peer()));
    drain(*client);
    EXPECT_EQ(clientCalls.calls, (Calls{"message 61626364 from 0", "message 6566676869 from 0"}));
}

TEST_F(NullNetworkTest, messagesOfThreeBytesOrFewerAreConsumedUnseen) {
    hostAndJoin();
    drain(*host);
    // Drops the recorded join so that only the messages below are counted.
    hostCalls.calls.clear();
    const std::uint8_t data[6] = {1, 2, 3, 4, 5, 6};
    struct Row {
        std::uint32_t size;
        bool seen;
    };
    // The limit lies between 3 and 4 bytes: size 3 is taken from the queue without a call, while
    // size 4 is the first to reach the handler.
    for (const Row row : {Row{0, false}, Row{1, false}, Row{2, false}, Row{3, false}, Row{4, true}, Row{6, true}}) {
        SCOPED_TRACE(row.size);
        hostCalls.calls.clear();
        // The sender is not told: the send succeeds for the short sizes too.
        ASSERT_TRUE(client->send(data, row.size, 0, false));
        EXPECT_TRUE(host->poll());
        EXPECT_EQ(hostCalls.calls.size(), row.seen ? 1u : 0u);
        EXPECT_FALSE(host->poll());
    }
}

TEST_F(NullNetworkTest, sendingOutsideASessionSucceedsAndQueuesNothing) {
    const Ref<NullNetwork> idle = initialisedLoopback();
    // Nobody hosts at this point.
    EXPECT_TRUE(sendText(*idle, "lost"));
    host->hostSession("SinglePlayer", 0, "", &hostCalls);
    // Now there is a host, but the sender never joined it. The result is still true, and the
    // host's queue stays empty.
    EXPECT_TRUE(sendText(*idle, "lost"));
    EXPECT_EQ(host->pendingCount(), 0u);
    EXPECT_FALSE(idle->poll());
}

TEST_F(NullNetworkTest, sendingFailsWithoutAPeerOrForAnotherKindsIdentifier) {
    host->hostSession("SinglePlayer", 0, "", &hostCalls);
    // The host is in a session but has no client, which counts as a failure, unlike sending
    // outside a session.
    EXPECT_FALSE(sendText(*host, "none"));

    client->joinSession("", nullptr, &clientCalls);
    EXPECT_FALSE(sendText(*host, "dp..", makeNetworkPlayerId(NetworkKind::DirectPlay, 1)));
    // Only the kind of the identifier is checked: 9 was never given to this client, and the
    // message is delivered all the same.
    EXPECT_TRUE(sendText(*host, "loop", makeNetworkPlayerId(NetworkKind::Loopback, 9)));
    EXPECT_FALSE(host->send(nullptr, 4, 0, true));
    // The message to the loopback identifier is the one that was queued; the wrong kind and the
    // null data left nothing behind.
    EXPECT_EQ(client->pendingCount(), 1u);

    host->close();
    drain(*client);
    // The client has not closed but its host is gone, so it gets false where an idle transport
    // would get true.
    EXPECT_FALSE(sendText(*client, "gone"));
}

TEST_F(NullNetworkTest, closingTheHostGivesTheClientOneSessionLost) {
    hostAndJoin();
    host->close();
    // A second close finds no session and must not queue a second loss.
    host->close();
    EXPECT_EQ(client->pendingCount(), 1u);
    drain(*client);
    EXPECT_EQ(clientCalls.calls, (Calls{"lost"}));
    // The join was still waiting when the host closed, and the host's handler never hears of it.
    EXPECT_EQ(hostCalls.calls, Calls{});
}

TEST_F(NullNetworkTest, closingTheClientGivesTheHostOnePeerLeftAndFreesThePeer) {
    hostAndJoin();
    drain(*host);
    const NetworkPlayerId peer = host->peer();
    client->close();
    client->close();
    // Two closes give one entry. The host keeps its peer until it polls that entry, and then the
    // peer becomes 0.
    EXPECT_EQ(host->pendingCount(), 1u);
    drain(*host);
    EXPECT_EQ(host->peer(), 0u);
    EXPECT_EQ(hostCalls.calls, (Calls{"joined " + NetworkRecorder::hex(peer), "left " + NetworkRecorder::hex(peer)}));
    EXPECT_EQ(clientCalls.calls, Calls{});
}

TEST_F(NullNetworkTest, aPeerLeftWithoutAPeerRecordCallsNothing) {
    host->hostSession("SinglePlayer", 0, "pw", &hostCalls);
    // The refused client still takes the client slot, though no join is queued for the host.
    EXPECT_EQ(thrownKey([&] { client->joinSession("wrong", nullptr, &clientCalls); }), "net_incorrectPassword");
    // Giving up the slot queues a departure, although the host never saw an arrival.
    client->close();
    EXPECT_EQ(host->pendingCount(), 1u);
    // The entry is consumed and poll returns true, but with no peer on record there is nobody to
    // report as left.
    EXPECT_TRUE(host->poll());
    EXPECT_EQ(hostCalls.calls, Calls{});
}

TEST_F(NullNetworkTest, aTransportThatNeverJoinedDoesNotRemoveTheHostsClient) {
    hostAndJoin();
    const Ref<NullNetwork> bystander = initialisedLoopback();
    // Initialising again closes first, so this line and the next are two closes by a transport
    // outside the session. Neither may remove the real client.
    bystander->init(String());
    bystander->close();
    drain(*host);
    EXPECT_NE(host->peer(), 0u);
    EXPECT_EQ(hostCalls.calls.size(), 1u);
}

TEST_F(NullNetworkTest, aNewHostTakesNoMessageFromAClientThatNeverJoinedIt) {
    hostAndJoin();
    host->close();
    const Ref<NullNetwork> newHost = initialisedLoopback();
    NetworkRecorder newHostCalls;
    newHost->hostSession("SinglePlayer", 0, "", &newHostCalls);
    // The client still holds the client slot and a host exists again, so the send is accepted.
    EXPECT_TRUE(sendText(*client, "stale"));
    // The new host takes the entry but has no peer from a join, so the message is dropped without
    // a call.
    EXPECT_TRUE(newHost->poll());
    EXPECT_EQ(newHostCalls.calls, Calls{});
    drain(*client);
    // This loss comes from the first host's close; the new host added nothing to it.
    EXPECT_EQ(clientCalls.calls, (Calls{"lost"}));
}

TEST_F(NullNetworkTest, aNewHostClosingDoesNotEndASessionItNeverHad) {
    // A client left over from a closed host has lost its session once; a
    // later host that closes (or rehosts, which closes first) owes it nothing.
    hostAndJoin();
    host->close();
    const Ref<NullNetwork> newHost = initialisedLoopback();
    NetworkRecorder newHostCalls;
    newHost->hostSession("SinglePlayer", 0, "", &newHostCalls);
    newHost->close();
    newHost->hostSession("SinglePlayer", 0, "", &newHostCalls);
    newHost->close();
    // Two further closes have happened since the first loss, and the client's queue still holds
    // just that one.
    drain(*client);
    EXPECT_EQ(clientCalls.calls, (Calls{"lost"}));
}

TEST_F(NullNetworkTest, aRejoiningClientGetsAFreshIdentifier) {
    hostAndJoin();
    drain(*host);
    const NetworkPlayerId first = host->peer();
    client->close();
    // The host has polled nothing since the close, so its queue holds a departure and then a new
    // join. Draining it frees the old peer before the new identifier is set.
    client->joinSession("", nullptr, &clientCalls);
    drain(*host);
    EXPECT_NE(host->peer(), 0u);
    EXPECT_NE(host->peer(), first);
    EXPECT_EQ(networkPlayerKind(host->peer()), NetworkKind::Loopback);
}

TEST_F(NullNetworkTest, passwordsCompareIgnoringCase) {
    struct Row {
        const char* hosted;
        const char* given;
        bool accepted;
    };
    // The rows also cover a given password that is a mere prefix of the hosted one, and an empty
    // one on either side; all of these are refused.
    for (const Row row : {Row{"Secret", "secret", true}, Row{"Secret", "SECRET", true}, Row{"", "", true},
                          Row{"Secret", "Secre", false}, Row{"", "x", false}, Row{"x", "", false}}) {
        SCOPED_TRACE(std::string(row.hosted) + "/" + row.given);
        // A refused joiner would keep the client slot, so each row starts from a cleared pair.
        NullNetwork::resetForTests();
        const Ref<NullNetwork> server = initialisedLoopback();
        const Ref<NullNetwork> joiner = initialisedLoopback();
        server->hostSession("SinglePlayer", 0, row.hosted, &hostCalls);
        EXPECT_EQ(thrownKey([&] { joiner->joinSession(row.given, nullptr, &clientCalls); }),
                  row.accepted ? "(none)" : "net_incorrectPassword");
        EXPECT_EQ(joiner->isInSession(), row.accepted);
        // A refused join leaves nothing in the host's queue; an accepted one leaves a single
        // entry.
        EXPECT_EQ(server->pendingCount(), row.accepted ? 1u : 0u);
    }
}

TEST_F(NullNetworkTest, aRefusedClientStaysTheLocalClientUntilItCloses) {
    host->hostSession("SinglePlayer", 0, "pw", &hostCalls);
    EXPECT_EQ(thrownKey([&] { client->joinSession("", nullptr, &clientCalls); }), "net_incorrectPassword");
    EXPECT_EQ(NullNetwork::localClient(), client.get());
    const Ref<NullNetwork> other = initialisedLoopback();
    // The password is right this time, but the slot check comes before the password check.
    EXPECT_EQ(thrownKey([&] { other->joinSession("pw", nullptr, &clientCalls); }), "net_ChasLocalClient");
    client->close();
    // Succeeds once the slot is free, and in capitals, since case is ignored.
    EXPECT_EQ(thrownKey([&] { other->joinSession("PW", nullptr, &clientCalls); }), "(none)");
}

TEST_F(NullNetworkTest, refusalsLeaveTheTransportAsItWas) {
    hostAndJoin();
    EXPECT_EQ(thrownKey([&] { host->hostSession("Again", 0, "", &hostCalls); }), "net_ChasLocalServer");
    EXPECT_TRUE(host->isHosting());
    EXPECT_EQ(host->sessionName(), "SinglePlayer");
    EXPECT_EQ(thrownKey([&] { client->joinSession("", nullptr, &clientCalls); }), "net_ChasLocalClient");
    EXPECT_TRUE(client->isInSession());
    // The one entry is the original join; the refused second attempt queued nothing.
    EXPECT_EQ(host->pendingCount(), 1u);
}

TEST_F(NullNetworkTest, theSessionSearchAnswersTheOneLoopbackSession) {
    host->hostSession("SinglePlayer", 4, "pw", &hostCalls);
    // Starts with two stale entries to show that the search replaces the list and does not add to
    // it.
    std::vector<const Network::Session*> sessions{nullptr, nullptr};
    client->getSessions(sessions);
    ASSERT_EQ(sessions.size(), 1u);
    const auto* session = dynamic_cast<const NullNetwork::NullSession*>(sessions[0]);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->kind, NetworkKind::Loopback);
    EXPECT_EQ(session->name, "SinglePlayer");
    EXPECT_EQ(session->server, host.get());
    EXPECT_EQ(session->currentPlayers, 0);
    // The session was hosted for 4 players, yet the search answers 0 for both counts, so callers
    // cannot read the limit from it.
    EXPECT_EQ(session->maxPlayers, 0);

    // The clone belongs to the caller. It is a separate object, so it keeps the old name when the
    // host renames its session below.
    const std::unique_ptr<Network::Session> copy(session->clone());
    EXPECT_TRUE(copy->equals(*session));
    EXPECT_EQ(copy->name, "SinglePlayer");

    host->setSessionInfo("Renamed", 2, "new", nullptr);
    // Ignored because a client does not own the session; the name read next is the host's.
    client->setSessionInfo("Ignored", 2, "ignored", nullptr);
    client->getSessions(sessions);
    EXPECT_EQ(sessions.at(0)->name, "Renamed");
    // The copy made before the rename is still good for joining, and "NEW" matches the changed
    // password "new" without regard to case.
    EXPECT_EQ(thrownKey([&] { client->joinSession("NEW", copy.get(), &clientCalls); }), "(none)");
}

TEST_F(NullNetworkTest, kickingOnlyWarnsForLoopbackIdentifiersInASession) {
    struct Row {
        const char* name;
        bool inSession;
        NetworkPlayerId player;
        bool warns;
    };
    const NetworkPlayerId loopback = makeNetworkPlayerId(NetworkKind::Loopback, 1);
    const NetworkPlayerId other = makeNetworkPlayerId(NetworkKind::DirectPlay, 1);
    // Identifier 0 warns like a loopback one. An identifier of another kind stays silent, which
    // lets a server pass one kick to all its transports.
    for (const Row row : {Row{"nobody", true, 0, true}, Row{"loopback", true, loopback, true},
                          Row{"other kind", true, other, false}, Row{"no session", false, 0, false}}) {
        SCOPED_TRACE(row.name);
        NullNetwork::resetForTests();
        const Ref<NullNetwork> server = initialisedLoopback();
        if (row.inSession) server->hostSession("SinglePlayer", 0, "", &hostCalls);
        // Created after hosting, so it captures only what the kick writes.
        testsupport::WarningCapture warnings;
        server->kickPlayer(row.player);
        EXPECT_EQ(warnings.lines(), row.warns ? std::vector<std::string>{"network/null_network(343): warning: "
                                                                         "Unimplemented kickplayer for null network\n"}
                                              : std::vector<std::string>{});
        // The kick leaves the session as it was, in the rows that warn as well.
        EXPECT_TRUE(server->isInSession() == row.inSession);
    }
}

TEST_F(NullNetworkTest, initAndUninitCloseFirst) {
    hostAndJoin();
    host->init("ignored");
    EXPECT_TRUE(host->isInitialised());
    EXPECT_FALSE(host->isInSession());
    // The argument "ignored" is not kept: a loopback transport has no address to connect to.
    EXPECT_TRUE(host->connectArgument().empty());
    client->uninit();
    EXPECT_FALSE(client->isInitialised());
    // Uninitialising also closed the session, and a new join needs an init first.
    EXPECT_EQ(thrownKey([&] { client->joinSession("", nullptr, &clientCalls); }), "net_CnotConnected");
}

TEST_F(NullNetworkTest, aHandlerMayCloseOrReleaseItsTransportWhilePolled) {
    hostAndJoin();
    ASSERT_TRUE(sendText(*host, "one."));
    ASSERT_TRUE(sendText(*host, "two."));
    // Closes the client from inside its own poll. The first message counts as handled, so that
    // poll returns true, and "two." is discarded with the queue.
    clientCalls.onCall = [&] { client->close(); };
    EXPECT_TRUE(client->poll());
    EXPECT_FALSE(client->poll());
    EXPECT_EQ(clientCalls.calls, (Calls{"message 6f6e652e from 0"}));

    // Clears the entries from the first join and the close before the releasing handler is set;
    // otherwise the first of them would trigger it too early.
    drain(*host);
    // The raw pointer now carries the only reference, and the handler below gives it up.
    NullNetwork* raw = host.detach();
    hostCalls.onCall = [&] { raw->release(); };
    client->joinSession("", nullptr, &clientCalls);
    // Without this the closing handler would stay set and run on the client's next call.
    clientCalls.onCall = nullptr;
    // The handler drops the last reference during this call, so poll must keep the object alive
    // until it returns. Afterwards raw must not be used.
    EXPECT_TRUE(raw->poll());
    EXPECT_EQ(NullNetwork::localServer(), nullptr);
    EXPECT_EQ(hostCalls.calls.back().rfind("joined ", 0), 0u);
}

TEST_F(NullNetworkTest, destroyingAHostEndsItsSessionForTheClient) {
    hostAndJoin();
    // This was the last reference, so the destructor does what a close would: it frees the host
    // slot and queues the loss for the client.
    host.reset();
    EXPECT_EQ(NullNetwork::localServer(), nullptr);
    drain(*client);
    EXPECT_EQ(clientCalls.calls, (Calls{"lost"}));
}

}  // namespace
