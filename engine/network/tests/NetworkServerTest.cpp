/*
 * Checks the server adapter, which runs one session over a list of transports. Loopback stands for
 * the local player and memory transports on a shared hub for remote ones. Hosting, closing,
 * kicking and sending to all go out to the whole list, while a send to one player is routed by the
 * kind held in its identifier. Joins and messages wait in the transports until the server polls,
 * so a test polls before it looks at recorded calls or peer identifiers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/network/NetworkClient.h"
#include "engine/network/NetworkServer.h"
#include "engine/network/tests/NetworkTestSupport.h"
#include "tests/support/MemoryNetwork.h"
#include "tests/support/NetworkRecorder.h"

using networktest::initialisedLoopback;
using networktest::thrownKey;
using testsupport::MemoryHub;
using testsupport::MemoryNetwork;
using testsupport::NetworkRecorder;
using Calls = std::vector<std::string>;

namespace {

using RecordingServer = networktest::Recording<NetworkServer>;

// The server is declared after the hub and so is destroyed before it, while the hub its transports
// use still exists. Transports on a hub local to a test lack that protection and must be removed
// before the test ends.
class NetworkServerTest : public networktest::LoopbackTest {
protected:
    // A remote player on the memory hub, already joined.
    Ref<MemoryNetwork> remotePlayer(NetworkRecorder& calls) {
        // The null session and empty password suit an open session without a password, so callers
        // host on the hub first. The recorder is held by address and must outlive the player's
        // polling.
        Ref<MemoryNetwork> network = MemoryNetwork::create(hub);
        network->init("");
        network->joinSession("", nullptr, &calls);
        return network;
    }

    // Identifiers made here are of the DirectPlay kind, which sets them apart from loopback ones
    // when the server picks a transport.
    MemoryHub hub{NetworkKind::DirectPlay};
    RecordingServer server;
};

TEST_F(NetworkServerTest, withoutTransportsSendsSucceedAndPollReturnsAtOnce) {
    EXPECT_TRUE(server.sendToAll("data", 4, true));
    // With no transports at all even a send to one player reports success; once there are
    // transports, an unknown player gives false.
    EXPECT_TRUE(server.sendTo("data", 4, makeNetworkPlayerId(NetworkKind::Loopback, 1), true));
    EXPECT_FALSE(server.poll());
    server.hostSession("Empty", 4, "");
    // The session belongs to the server and not to a transport, so it opens with an empty list.
    EXPECT_TRUE(server.isSessionOpen());
    server.kickPlayer(0);
}

TEST_F(NetworkServerTest, hostingOpensTheSessionOnEveryTransportAndClosingEndsIt) {
    server.addNullNetwork();
    const Ref<MemoryNetwork> remote = MemoryNetwork::create(hub);
    server.addNetwork(remote.get());
    EXPECT_EQ(remote->initCount(), 1);
    // One reference is the test's and one the server's.
    EXPECT_EQ(remote->refCount(), 2);
    server.hostSession("Game", 6, "pw");
    EXPECT_EQ(server.sessionName(), "Game");
    EXPECT_EQ(server.maxPlayers(), 6);
    EXPECT_EQ(server.password(), "pw");
    for (std::size_t i = 0; i < server.networkCount(); ++i) {
        EXPECT_TRUE(server.network(i)->isHosting());
        EXPECT_EQ(server.network(i)->sessionName(), "Game");
    }
    // Transports keep the order in which they were added, so index 0 is the loopback one.
    EXPECT_EQ(NullNetwork::localServer(), server.network(0));
    server.closeSessions();
    EXPECT_FALSE(server.isSessionOpen());
    EXPECT_FALSE(remote->isInSession());
    EXPECT_EQ(NullNetwork::localServer(), nullptr);
}

TEST_F(NetworkServerTest, aTransportAddedToAnOpenSessionHostsItAtOnce) {
    server.hostSession("Game", 4, "pw");
    const Ref<MemoryNetwork> remote = MemoryNetwork::create(hub);
    remote->init("kept");
    server.addNetwork(remote.get());
    // The count stays at one because the transport arrived initialised; the server does not
    // initialise it again.
    EXPECT_EQ(remote->initCount(), 1);
    EXPECT_TRUE(remote->isHosting());
    EXPECT_EQ(remote->sessionName(), "Game");
    EXPECT_EQ(remote->password(), "pw");
}

TEST_F(NetworkServerTest, aTransportThatCannotHostIsUninitialisedAndLeftOut) {
    server.addNullNetwork();
    server.hostSession("Game", 4, "");
    const Ref<MemoryNetwork> failing = MemoryNetwork::create(hub);
    failing->failNextHost("net_connectFail");
    // The session is open, so adding initialises the transport and then hosts on it. When hosting
    // throws, both the initialisation and the reference are undone before the exception reaches
    // the caller.
    EXPECT_EQ(thrownKey([&] { server.addNetwork(failing.get()); }), "net_connectFail");
    EXPECT_FALSE(failing->isInitialised());
    EXPECT_EQ(failing->refCount(), 1);
    ASSERT_EQ(server.networkCount(), 1u);
    // The transport that was already hosting is not disturbed by the failure.
    EXPECT_TRUE(server.network(0)->isHosting());
}

TEST_F(NetworkServerTest, aTransportRefusingToHostStopsTheLaterOnes) {
    const Ref<MemoryNetwork> first = MemoryNetwork::create(hub);
    MemoryHub otherHub;
    const Ref<MemoryNetwork> second = MemoryNetwork::create(otherHub);
    const Ref<MemoryNetwork> third = MemoryNetwork::create(otherHub);
    server.addNetwork(first.get());
    server.addNetwork(second.get());
    server.addNetwork(third.get());
    second->failNextHost("net_noConnection");
    // Transports are hosted in list order and the first exception ends the loop, so the third is
    // never asked.
    EXPECT_EQ(thrownKey([&] { server.hostSession("Game", 0, ""); }), "net_noConnection");
    EXPECT_TRUE(first->isHosting());
    EXPECT_FALSE(third->isInSession());
    // Nothing is rolled back: the first transport goes on hosting and the session counts as open,
    // so a caller that gives up has to close it.
    EXPECT_TRUE(server.isSessionOpen());
    // The server is a fixture member and outlives otherHub, a local. Its transports must go now,
    // or the server would still hold two whose hub is gone.
    server.removeAllNetworks();
}

TEST_F(NetworkServerTest, aLocalGameRunsOverTwoLoopbackTransports) {
    server.addNullNetwork();
    server.hostSession("SinglePlayer", 1, "");
    NetworkClient client;
    client.attachNullNetwork();
    std::vector<const Network::Session*> sessions;
    client.getSessions(sessions);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0]->name, "SinglePlayer");
    // The pointer from the search goes straight into the join, with no search in between to
    // replace the list.
    client.joinSession("", sessions[0]);
    ASSERT_TRUE(client.send("hello", 5, true));

    // The server answers from inside the handler; the client has it in the same frame.
    server.recorder.onCall = [&] {
        // A rfind that starts at position 0 is a prefix test. The server thus answers the message
        // but not the join, which is polled first.
        if (server.recorder.calls.back().rfind("message", 0) == 0) server.sendToAll("back", 4, true);
    };
    EXPECT_TRUE(server.poll());
    // The peer identifier is set when the host polls the join, so it is read only after the poll
    // above.
    const NullNetwork& hostSide = static_cast<const NullNetwork&>(*server.network(0));
    const std::string peer = NetworkRecorder::hex(hostSide.peer());
    EXPECT_EQ(server.recorder.calls, (Calls{"joined " + peer, "message 68656c6c6f from " + peer}));
    // Polling the transport directly takes one entry at a time: the first call gets the reply and
    // the second shows that there was just one.
    EXPECT_EQ(client.network()->poll(), true);
    EXPECT_FALSE(client.network()->poll());

    client.detachNetwork();
    server.recorder.onCall = nullptr;
    // Detaching closed the client's transport, which left an entry in the host's queue for this
    // poll to report.
    EXPECT_TRUE(server.poll());
    EXPECT_EQ(server.recorder.calls.back(), "left " + peer);
}

TEST_F(NetworkServerTest, sendToReachesOnlyTheTransportOfTheIdentifiersKind) {
    server.addNullNetwork();
    const Ref<MemoryNetwork> remoteSide = MemoryNetwork::create(hub);
    server.addNetwork(remoteSide.get());
    server.hostSession("Game", 0, "");
    const Ref<NullNetwork> local = initialisedLoopback();
    NetworkRecorder localCalls;
    local->joinSession("", nullptr, &localCalls);
    NetworkRecorder remoteCalls;
    const Ref<MemoryNetwork> remote = remotePlayer(remoteCalls);
    // Takes in both joins, which makes the two calls below and gives the loopback host a peer
    // identifier to read.
    server.poll();
    ASSERT_EQ(server.recorder.calls.size(), 2u);
    const NetworkPlayerId localId = static_cast<const NullNetwork&>(*server.network(0)).peer();
    const NetworkPlayerId remoteId = remote->id();
    EXPECT_EQ(networkPlayerKind(remoteId), NetworkKind::DirectPlay);

    // Each transport would refuse the other's identifiers; the server asks
    // only the transport of the identifier's kind, so a delivered send is true.
    EXPECT_TRUE(server.sendTo("toDP", 4, remoteId, true));
    EXPECT_TRUE(server.sendTo("toLB", 4, localId, true));
    EXPECT_TRUE(server.sendToAll("all!", 4, true));
    // A player of a kind no transport here makes, or one that has gone, was sent nothing.
    EXPECT_FALSE(server.sendTo("none", 4, makeNetworkPlayerId(NetworkKind::None, 5), true));
    // The kind leads to the memory transport, but it has no player with that number, so the result
    // is false.
    EXPECT_FALSE(server.sendTo("gone", 4, makeNetworkPlayerId(NetworkKind::DirectPlay, 999), true));
    while (local->poll()) {
    }
    while (remote->poll()) {
    }
    // Each side sees its own message and the one to all. For example "toLB" is 74 6f 4c 42 in hex,
    // and sender 0 stands for the host.
    EXPECT_EQ(localCalls.calls, (Calls{"message 746f4c42 from 0", "message 616c6c21 from 0"}));
    EXPECT_EQ(remoteCalls.calls, (Calls{"message 746f4450 from 0", "message 616c6c21 from 0"}));
}

TEST_F(NetworkServerTest, pollRunsPassesUntilNoTransportHasAnything) {
    const Ref<MemoryNetwork> remoteSide = MemoryNetwork::create(hub);
    server.addNetwork(remoteSide.get());
    // This transport hosts but has no player. An idle transport in the list must not end the
    // polling while the other still has entries.
    server.addNullNetwork();
    server.hostSession("Game", 0, "");
    NetworkRecorder aCalls;
    NetworkRecorder bCalls;
    const Ref<MemoryNetwork> a = remotePlayer(aCalls);
    const Ref<MemoryNetwork> b = remotePlayer(bCalls);
    a->send("1111", 4, 0, true);
    a->send("2222", 4, 0, true);
    b->send("3333", 4, 0, true);
    EXPECT_TRUE(server.poll());
    // Two joins and three messages, all delivered by one call to poll.
    EXPECT_EQ(server.recorder.calls.size(), 5u);
    EXPECT_EQ(remoteSide->pendingCount(), 0u);
    // The result says whether anything was handled, so a call that finds the queues empty returns
    // false.
    EXPECT_FALSE(server.poll());
}

TEST_F(NetworkServerTest, sessionInfoReachesTheTransportsOnlyWhileTheSessionIsOpen) {
    const Ref<MemoryNetwork> remoteSide = MemoryNetwork::create(hub);
    server.addNetwork(remoteSide.get());
    const std::uint32_t words[4] = {1, 2, 3, 4};
    server.setSessionUserData(words);
    // No session is open, so the transport is not touched, and the hosting call below brings its
    // own name, limit and password.
    server.setSessionInfo("Before", 3, "x");
    EXPECT_FALSE(remoteSide->isInSession());
    server.hostSession("Game", 4, "");
    server.setSessionInfo("Renamed", 5, "pw");
    const std::uint32_t later[4] = {9, 8, 7, 6};
    server.setSessionUserData(later);

    // A separate transport on the same hub sees the session as a remote player would, which proves
    // that the changes went beyond the server's own fields.
    const Ref<MemoryNetwork> searcher = MemoryNetwork::create(hub);
    searcher->init("");
    std::vector<const Network::Session*> sessions;
    searcher->getSessions(sessions);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0]->name, "Renamed");
    EXPECT_EQ(sessions[0]->maxPlayers, 5);
    EXPECT_TRUE(sessions[0]->passwordRequired);
    // The words are copied into a vector so that their values are compared and not the addresses
    // of two arrays.
    EXPECT_EQ(std::vector<std::uint32_t>(sessions[0]->userData, sessions[0]->userData + 4),
              (std::vector<std::uint32_t>{9, 8, 7, 6}));
}

TEST_F(NetworkServerTest, kickingAsksEveryTransport) {
    server.addNullNetwork();
    const Ref<MemoryNetwork> remoteSide = MemoryNetwork::create(hub);
    server.addNetwork(remoteSide.get());
    server.hostSession("Game", 0, "");
    NetworkRecorder calls;
    const Ref<MemoryNetwork> remote = remotePlayer(calls);
    // The kick comes before the server has polled the join. The queue keeps the order, so the poll
    // below reports "joined" and then "left".
    server.kickPlayer(remote->id());
    EXPECT_EQ(remoteSide->kickCount(), 1);
    server.poll();
    const std::string id = NetworkRecorder::hex(remote->id());
    EXPECT_EQ(server.recorder.calls, (Calls{"joined " + id, "left " + id}));
    remote->poll();
    // The kicked player hears of it as a lost session, once it polls.
    EXPECT_EQ(calls.calls, (Calls{"lost"}));
}

TEST_F(NetworkServerTest, removingATransportUninitialisesAndReleasesIt) {
    const Ref<MemoryNetwork> a = MemoryNetwork::create(hub);
    MemoryHub otherHub;
    const Ref<MemoryNetwork> b = MemoryNetwork::create(otherHub);
    server.addNetwork(a.get());
    server.addNetwork(b.get());
    // Null and a transport that was never added are both ignored, and the count stays at two.
    server.removeNetwork(nullptr);
    const Ref<MemoryNetwork> stranger = MemoryNetwork::create(hub);
    server.removeNetwork(stranger.get());
    EXPECT_EQ(server.networkCount(), 2u);
    server.removeNetwork(a.get());
    EXPECT_EQ(server.networkCount(), 1u);
    EXPECT_FALSE(a->isInitialised());
    EXPECT_EQ(a->refCount(), 1);
    // Also needed before otherHub goes out of scope, since the server outlives it.
    server.removeAllNetworks();
    EXPECT_EQ(server.networkCount(), 0u);
    EXPECT_FALSE(b->isInitialised());
    EXPECT_EQ(b->refCount(), 1);
}

TEST_F(NetworkServerTest, destroyingTheServerEndsTheSessionForItsClients) {
    NetworkRecorder calls;
    // Declared outside the block so that the player survives the server and can still poll for
    // what its end left behind.
    Ref<MemoryNetwork> remote;
    {
        // This server is local so that its destructor runs at the closing brace, with no explicit
        // close or removal before it.
        RecordingServer local;
        local.addNullNetwork();
        const Ref<MemoryNetwork> remoteSide = MemoryNetwork::create(hub);
        local.addNetwork(remoteSide.get());
        local.hostSession("Game", 0, "");
        remote = remotePlayer(calls);
    }
    // The server never polled this player's join, yet the player is still told that the session
    // ended.
    EXPECT_TRUE(remote->poll());
    EXPECT_EQ(calls.calls, (Calls{"lost"}));
    EXPECT_EQ(NullNetwork::localServer(), nullptr);
}

}  // namespace
