/*
 * Checks a network that lives in memory, where a host and its clients meet through one shared hub.
 * Each side writes the calls it receives into a recorder as text, and the tests compare those
 * lists. Calls are handed over by polling, so a side is drained before its list is read. The host
 * has to open its session before a client joins.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/exception/Exception.h"
#include "tests/support/MemoryNetwork.h"
#include "tests/support/NetworkRecorder.h"

using testsupport::MemoryHub;
using testsupport::MemoryNetwork;
using testsupport::NetworkRecorder;
using Calls = std::vector<std::string>;

namespace {

class MemoryNetworkTest : public ::testing::Test {
protected:
    // The network is given a pointer to the recorder, so callers declare their recorders first and
    // these outlive the networks returned here.
    Ref<MemoryNetwork> joined(NetworkRecorder& calls, const char* password = "") {
        Ref<MemoryNetwork> network = MemoryNetwork::create(hub);
        network->init("");
        network->joinSession(password, nullptr, &calls);
        return network;
    }
    void drain(Network& network) {
        while (network.poll()) {
        }
    }

    // Declared before host, whose initialiser already uses it; members are built in the order of
    // declaration.
    MemoryHub hub;
    Ref<MemoryNetwork> host = [this] {
        Ref<MemoryNetwork> network = MemoryNetwork::create(hub);
        network->init("");
        return network;
    }();
    NetworkRecorder hostCalls;
};

TEST_F(MemoryNetworkTest, severalClientsJoinWithTheirOwnIdentifiers) {
    host->hostSession("Game", 0, "Pw", &hostCalls);
    NetworkRecorder aCalls, bCalls, cCalls;
    // The three spellings differ from "Pw" only in case, and all are let in.
    const Ref<MemoryNetwork> a = joined(aCalls, "pw");
    const Ref<MemoryNetwork> b = joined(bCalls, "PW");
    const Ref<MemoryNetwork> c = joined(cCalls, "pW");
    // The hub lists the clients in joining order before the host has polled at all; only the
    // host's "joined" calls wait for the drain.
    EXPECT_EQ(hub.clientIds(), (std::vector<NetworkPlayerId>{a->id(), b->id(), c->id()}));
    EXPECT_EQ(networkPlayerKind(a->id()), testsupport::kMemoryNetworkKind);
    drain(*host);
    EXPECT_EQ(hostCalls.calls,
              (Calls{"joined " + NetworkRecorder::hex(a->id()), "joined " + NetworkRecorder::hex(b->id()),
                     "joined " + NetworkRecorder::hex(c->id())}));
}

TEST_F(MemoryNetworkTest, theHostSendsToOneClientOrToAll) {
    host->hostSession("Game", 0, "", &hostCalls);
    NetworkRecorder aCalls, bCalls;
    const Ref<MemoryNetwork> a = joined(aCalls);
    const Ref<MemoryNetwork> b = joined(bCalls);
    EXPECT_TRUE(host->send("only", 4, b->id(), true));
    EXPECT_TRUE(host->send("all!", 4, 0, true));
    // An identifier of another network kind matches no client here, so the send reports false and
    // neither list below shows it.
    EXPECT_FALSE(host->send("none", 4, makeNetworkPlayerId(NetworkKind::Loopback, 1), true));
    drain(*a);
    drain(*b);
    // The payload is logged as hex bytes, so "all!" reads 616c6c21. The sender is 0, which stands
    // for the host. The message meant for b alone is absent.
    EXPECT_EQ(aCalls.calls, (Calls{"message 616c6c21 from 0"}));
    EXPECT_EQ(bCalls.calls, (Calls{"message 6f6e6c79 from 0", "message 616c6c21 from 0"}));

    EXPECT_TRUE(a->send("from", 4, 0, true));
    EXPECT_TRUE(a->send("ab", 2, 0, true));
    drain(*host);
    // The last call is still "from", so the two bytes of "ab" were accepted by send but not
    // recorded as a message.
    EXPECT_EQ(hostCalls.calls.back(), "message 66726f6d from " + NetworkRecorder::hex(a->id()));
}

TEST_F(MemoryNetworkTest, leavingKickingAndClosingReachTheOtherSideOnce) {
    host->hostSession("Game", 0, "", &hostCalls);
    NetworkRecorder aCalls, bCalls, cCalls;
    const Ref<MemoryNetwork> a = joined(aCalls);
    const Ref<MemoryNetwork> b = joined(bCalls);
    const Ref<MemoryNetwork> c = joined(cCalls);
    drain(*host);
    hostCalls.calls.clear();
    // The identifiers are copied while both clients are still connected, so the expectations do
    // not depend on what id() gives afterwards.
    const NetworkPlayerId aId = a->id();
    const NetworkPlayerId bId = b->id();
    a->close();
    a->close();
    host->kickPlayer(b->id());
    drain(*host);
    // One "left" for a despite its two closes, and one for b, since a kick is reported to the host
    // as well.
    EXPECT_EQ(hostCalls.calls, (Calls{"left " + NetworkRecorder::hex(aId), "left " + NetworkRecorder::hex(bId)}));
    host->close();
    drain(*b);
    drain(*c);
    // Although b was kicked and the host then closed, it hears of the loss once.
    EXPECT_EQ(bCalls.calls, (Calls{"lost"}));
    EXPECT_EQ(cCalls.calls, (Calls{"lost"}));
    EXPECT_FALSE(c->send("late", 4, 0, true));
}

TEST_F(MemoryNetworkTest, aFullSessionRefusesNewPlayers) {
    // The host counts towards the limit: with 2, one client fits and the next is refused. A limit
    // of 0, as in the first test, lets three clients in.
    host->hostSession("Game", 2, "", &hostCalls);
    NetworkRecorder calls;
    const Ref<MemoryNetwork> first = joined(calls);
    const Ref<MemoryNetwork> second = MemoryNetwork::create(hub);
    second->init("");
    try {
        second->joinSession("", nullptr, &calls);
        // Reached only if the join returns normally; a refusal jumps straight to the handler.
        ADD_FAILURE() << "no refusal";
    } catch (const XNetwork& error) {
        EXPECT_EQ(error.getMessage(), "net_noNewPlayers");
    }
}

}  // namespace
