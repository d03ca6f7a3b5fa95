/*
 * Checks the client adapter from attaching a transport through joining, sending and polling to
 * detaching. Most tests pair it with a loopback host in the same process; the others use memory
 * transports that count their initialisations. Messages wait in the receiving transport until it
 * is polled, so a test sends first, polls next and then compares the recorded calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/network/NetworkClient.h"
#include "engine/network/tests/NetworkTestSupport.h"
#include "tests/support/MemoryNetwork.h"
#include "tests/support/NetworkRecorder.h"

using networktest::initialisedLoopback;
using testsupport::MemoryHub;
using testsupport::MemoryNetwork;
using testsupport::NetworkRecorder;
using Calls = std::vector<std::string>;

namespace {

// A client that writes down what reaches it and can run something inside a call.
using RecordingClient = networktest::Recording<NetworkClient>;

class NetworkClientTest : public networktest::LoopbackTest {
protected:
    // A loopback join or search needs a local host, so tests call this before the client does
    // either.
    void hostLoopback() { host->hostSession("SinglePlayer", 0, "", &hostCalls); }

    Ref<NullNetwork> host = initialisedLoopback();
    NetworkRecorder hostCalls;
    RecordingClient client;
};

TEST_F(NetworkClientTest, attachingALoopbackTransportKeepsTheOnlyReference) {
    client.attachNullNetwork();
    ASSERT_NE(client.network(), nullptr);
    EXPECT_EQ(client.network()->className(), "NullNetwork");
    // One reference means that the client alone owns the transport it made, so detaching leaves
    // nobody holding it.
    EXPECT_EQ(client.network()->refCount(), 1);
    EXPECT_TRUE(client.network()->isInitialised());
    EXPECT_FALSE(client.isConnected());
    client.detachNetwork();
    EXPECT_EQ(client.network(), nullptr);
}

TEST_F(NetworkClientTest, attachingInitialisesOnlyAnUninitialisedTransportAndDetachingUninitialises) {
    MemoryHub hub;
    const Ref<MemoryNetwork> fresh = MemoryNetwork::create(hub);
    client.attachNetwork(fresh.get(), "host.example");
    EXPECT_EQ(fresh->initCount(), 1);
    EXPECT_EQ(fresh->connectArgument(), "host.example");
    // The test and the client hold one reference each.
    EXPECT_EQ(fresh->refCount(), 2);

    const Ref<MemoryNetwork> ready = MemoryNetwork::create(hub);
    ready->init("kept");
    // Attaching a second transport first lets go of the current one: fresh ends uninitialised and
    // back at one reference. The argument "other" is ignored because ready was already initialised
    // with "kept".
    client.attachNetwork(ready.get(), "other");
    EXPECT_EQ(ready->initCount(), 1);
    EXPECT_EQ(ready->connectArgument(), "kept");
    EXPECT_FALSE(fresh->isInitialised());
    EXPECT_EQ(fresh->refCount(), 1);

    client.detachNetwork();
    EXPECT_FALSE(ready->isInitialised());
    EXPECT_EQ(ready->refCount(), 1);
}

TEST_F(NetworkClientTest, joiningConnectsAndMessagesFlowBothWays) {
    hostLoopback();
    client.attachNullNetwork();
    std::vector<const Network::Session*> sessions;
    client.getSessions(sessions);
    ASSERT_EQ(sessions.size(), 1u);
    client.joinSession("", sessions[0]);
    EXPECT_TRUE(client.isConnected());
    EXPECT_TRUE(client.send("ping", 4, true));
    // The join and the message are separate entries in the host's queue, which gives the two calls
    // expected below.
    while (host->poll()) {
    }
    EXPECT_EQ(hostCalls.calls.size(), 2u);
    ASSERT_TRUE(host->send("pong", 4, 0, true));
    ASSERT_TRUE(host->send("ok!!", 4, 0, true));
    // A single poll of the adapter delivers both waiting messages, unlike a transport's poll,
    // which takes one entry.
    client.poll();
    EXPECT_EQ(client.recorder.calls, (Calls{"message 706f6e67 from 0", "message 6f6b2121 from 0"}));
}

TEST_F(NetworkClientTest, pollingBeforeJoiningPollsNothing) {
    MemoryHub hub;
    const Ref<MemoryNetwork> serverSide = MemoryNetwork::create(hub);
    serverSide->init("");
    NetworkRecorder serverCalls;
    serverSide->hostSession("Game", 0, "", &serverCalls);
    const Ref<MemoryNetwork> network = MemoryNetwork::create(hub);
    client.attachNetwork(network.get(), "");
    // Joining on the transport itself bypasses the adapter, which therefore does not count as
    // connected; its poll leaves the message pending.
    network->joinSession("", nullptr, &client);
    ASSERT_TRUE(serverSide->send("data", 4, 0, true));
    client.poll();
    EXPECT_EQ(network->pendingCount(), 1u);
    EXPECT_EQ(client.recorder.calls, Calls{});
    client.detachNetwork();
}

TEST_F(NetworkClientTest, sendingWithoutATransportFails) {
    EXPECT_FALSE(client.send("ping", 4, true));
    // Polling and disconnecting with nothing attached must do nothing rather than fail.
    client.poll();
    client.disconnect();
    EXPECT_FALSE(client.isConnected());
}

TEST_F(NetworkClientTest, disconnectingClosesTheTransportButKeepsIt) {
    hostLoopback();
    client.attachNullNetwork();
    client.joinSession("", nullptr);
    client.disconnect();
    EXPECT_FALSE(client.isConnected());
    ASSERT_NE(client.network(), nullptr);
    EXPECT_FALSE(client.network()->isInSession());
    EXPECT_TRUE(client.network()->isInitialised());
    // Closing also frees the process-wide client slot, so another loopback client could join.
    EXPECT_EQ(NullNetwork::localClient(), nullptr);
}

TEST_F(NetworkClientTest, pollingStopsWhenAHandlerDetachesTheTransport) {
    hostLoopback();
    client.attachNullNetwork();
    client.joinSession("", nullptr);
    ASSERT_TRUE(host->send("one.", 4, 0, true));
    ASSERT_TRUE(host->send("two.", 4, 0, true));
    // The client holds the only reference, so this detach happens while the transport is still
    // inside its own poll. The loop must notice and stop, and "two." is never delivered.
    client.recorder.onCall = [&] { client.detachNetwork(); };
    client.poll();
    EXPECT_EQ(client.recorder.calls, (Calls{"message 6f6e652e from 0"}));
    EXPECT_EQ(client.network(), nullptr);
}

TEST_F(NetworkClientTest, theHostClosingReachesTheClientAsOneSessionLost) {
    hostLoopback();
    client.attachNullNetwork();
    client.joinSession("", nullptr);
    host->close();
    client.poll();
    // The second poll shows that the loss is not reported again.
    client.poll();
    EXPECT_EQ(client.recorder.calls, (Calls{"lost"}));
}

}  // namespace
