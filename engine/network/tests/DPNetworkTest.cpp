// The transport between machines, run over real sockets on 127.0.0.1 with
// ports the system picks. A join waits for the host's answer, so it runs on
// a second thread while the test's thread polls the host.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "engine/network/DPNetwork.h"
#include "engine/network/tests/NetworkTestSupport.h"
#include "platform/net/Net.h"
#include "tests/support/NetworkRecorder.h"
#include "tests/support/WarningCapture.h"

using networktest::thrownKey;
using testsupport::NetworkRecorder;
using Calls = std::vector<std::string>;

namespace {

// A ceiling, not a delay: the waiting loops end as soon as they have what they need, and a broken
// transport fails an assertion instead of hanging the run.
constexpr auto kPatience = std::chrono::seconds(10);

// Port 0 lets the system pick a free port, so tests running side by side do not collide.
platform::net::Address loopback(std::uint16_t port) {
    platform::net::Address address;
    platform::net::parseAddress("127.0.0.1", port, address);
    return address;
}

// The settings are in place before SetUp hosts. Both ports are left to the system, and the timeout
// of 3 seconds stays well below kPatience, so a timeout inside the transport shows before the test
// gives up.
Ref<DPNetwork> newHost() {
    Ref<DPNetwork> host = DPTCPNetwork::create();
    host->init(String());
    host->settings().bind = loopback(0);
    host->settings().discoveryPort = 0;
    host->settings().timeoutMs = 3000;
    return host;
}

// Every test starts with a fresh host that already runs the session "game" without a password and
// reports to hostCalls. Clients are made by newClient and joined through join, which keeps the
// host answering.
class DPNetworkTest : public ::testing::Test {
protected:
    void SetUp() override { host->hostSession("game", 0, "", &hostCalls); }

    // The host was bound to port 0, so the real port has to be read back from it once it hosts.
    std::string address() const { return "127.0.0.1:" + std::to_string(host->hostAddress().port); }

    // The client gets the host's address at init, which is why join can pass a null session.
    Ref<DPNetwork> newClient() {
        Ref<DPNetwork> client = DPTCPNetwork::create();
        client->init(address().c_str());
        return client;
    }

    /// The key the join throws ("(none)" when it joins), the host polled meanwhile.
    std::string join(Network& client, const char* password, NetworkRecorder& calls) {
        // The launch policy matters: a deferred task would never report ready, and the loop below
        // would spin for ever. That loop has no deadline of its own and relies on joinSession
        // giving up by itself.
        auto joining = std::async(std::launch::async,
                                  [&] { return thrownKey([&] { client.joinSession(password, nullptr, &calls); }); });
        while (joining.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready) host->poll();
        return joining.get();
    }

    /// Polls the transports until the recorder holds count calls, or gives up.
    void pollUntil(NetworkRecorder& recorder, std::size_t count, std::vector<Network*> sides) {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (recorder.calls.size() < count && std::chrono::steady_clock::now() < end) {
            for (Network* side : sides) side->poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    /// Polls for a while, for what must not arrive.
    void pollAWhile(std::vector<Network*> sides) {
        for (int i = 0; i < 100; ++i) {
            for (Network* side : sides) side->poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // The text goes out without a terminating zero. Callers use four characters or more, because
    // shorter messages are consumed without reaching a handler.
    static bool sendText(Network& from, const std::string& text, NetworkPlayerId to = 0) {
        return from.send(text.data(), static_cast<std::uint32_t>(text.size()), to, true);
    }

    // The recorder outlives the host: closing lets the host's players go through it.
    NetworkRecorder hostCalls;
    Ref<DPNetwork> host = newHost();
};

// Follows one client from join to close, then a second one whose host closes first, and compares
// the complete record of calls on both sides.
TEST_F(DPNetworkTest, hostJoinSendCloseAndLostSessionReachTheHandlersInOrder) {
    Ref<DPNetwork> client = newClient();
    NetworkRecorder clientCalls;
    ASSERT_EQ(join(*client, "", clientCalls), "(none)");
    EXPECT_TRUE(client->isInSession());
    EXPECT_FALSE(client->isHosting());
    // The join may return before the host has recorded the player, so the record is waited for
    // rather than assumed.
    pollUntil(hostCalls, 1, {host.get()});
    ASSERT_EQ(hostCalls.calls.size(), 1u);
    // "joined " is seven characters long; what follows is the player's identifier in hex, reused
    // below to build the expected records.
    const std::string first = hostCalls.calls[0].substr(7);

    EXPECT_TRUE(sendText(*client, "ping"));
    pollUntil(hostCalls, 2, {host.get()});
    EXPECT_TRUE(sendText(*host, "pong"));
    pollUntil(clientCalls, 1, {client.get()});
    // Payloads are recorded as hex: 70 6f 6e 67 is "pong". Sender 0 stands for the host.
    EXPECT_EQ(clientCalls.calls, (Calls{"message 706f6e67 from 0"}));

    client->close();
    EXPECT_FALSE(client->isInSession());
    pollUntil(hostCalls, 3, {host.get()});
    EXPECT_EQ(hostCalls.calls, (Calls{"joined " + first, "message 70696e67 from " + first, "left " + first}));

    // A second client; the host ends the session under it.
    Ref<DPNetwork> second = newClient();
    NetworkRecorder secondCalls;
    ASSERT_EQ(join(*second, "", secondCalls), "(none)");
    pollUntil(hostCalls, 4, {host.get()});
    ASSERT_EQ(hostCalls.calls.size(), 4u);
    const std::string other = hostCalls.calls[3].substr(7);
    // The identifier of the player who left is not handed to the next one.
    EXPECT_NE(other, first);
    host->close();
    // Nothing is polled between the close and this check: the host must report the departure from
    // within close itself.
    EXPECT_EQ(hostCalls.calls.back(), "left " + other) << "the host's close lets its players go";
    pollUntil(secondCalls, 1, {second.get()});
    EXPECT_EQ(secondCalls.calls, (Calls{"lost"}));
    EXPECT_EQ(clientCalls.calls.size(), 1u) << "a closed client hears nothing";
}

// Receiver 0 means the host when a client sends and every client when the host sends. Two clients
// are needed to see that one client's message does not spill over to the other.
TEST_F(DPNetworkTest, nullReceiversReachTheHostFromAClientAndEveryClientFromTheHost) {
    Ref<DPNetwork> a = newClient();
    Ref<DPNetwork> b = newClient();
    NetworkRecorder aCalls;
    NetworkRecorder bCalls;
    ASSERT_EQ(join(*a, "", aCalls), "(none)");
    ASSERT_EQ(join(*b, "", bCalls), "(none)");
    // The joins ran one after the other, so the first record belongs to a and the second to b.
    pollUntil(hostCalls, 2, {host.get()});
    ASSERT_EQ(hostCalls.calls.size(), 2u);
    const std::string aId = hostCalls.calls[0].substr(7);
    const NetworkPlayerId aPlayer = static_cast<NetworkPlayerId>(std::stoul(aId, nullptr, 16));
    EXPECT_EQ(networkPlayerKind(aPlayer), NetworkKind::DirectPlay);

    EXPECT_TRUE(sendText(*a, "from"));
    pollUntil(hostCalls, 3, {host.get()});
    // The second client is polled on purpose, to give a message sent to it by mistake the time to
    // show up.
    pollAWhile({b.get()});
    EXPECT_EQ(hostCalls.calls.back(), "message 66726f6d from " + aId);
    EXPECT_TRUE(bCalls.calls.empty()) << "a client's send reaches only the host";

    EXPECT_TRUE(sendText(*host, "all!"));
    EXPECT_TRUE(sendText(*host, "a???", aPlayer));
    pollUntil(aCalls, 2, {a.get()});
    pollUntil(bCalls, 1, {b.get()});
    // The private message went out after the broadcast. Polling b further shows that it got the
    // first and not the second.
    pollAWhile({b.get()});
    EXPECT_EQ(aCalls.calls, (Calls{"message 616c6c21 from 0", "message 613f3f3f from 0"}));
    EXPECT_EQ(bCalls.calls, (Calls{"message 616c6c21 from 0"}));
    // The host is in a session and has players, yet an identifier of another transport's kind is
    // refused with false.
    EXPECT_FALSE(sendText(*host, "loop", makeNetworkPlayerId(NetworkKind::Loopback, 1)));
}

TEST_F(DPNetworkTest, shortAndResendMessagesAreConsumedUnseenAndLargeOnesArriveWhole) {
    // Keeps the raw bytes of each message, so that content and length can be compared exactly.
    struct Collector : Network::Handler {
        void playerJoined(NetworkPlayerId) override {}
        void playerLeft(NetworkPlayerId) override {}
        void sessionLost() override {}
        void receiveMessage(const std::uint8_t* data, std::uint32_t size, NetworkPlayerId) override {
            messages.emplace_back(data, data + size);
        }
        std::vector<std::vector<std::uint8_t>> messages;
    } sizes;
    // Hosting again on the running host replaces the fixture's session and makes the collector its
    // handler.
    host->hostSession("game", 0, "", &sizes);
    Ref<DPNetwork> client = newClient();
    NetworkRecorder clientCalls;
    ASSERT_EQ(join(*client, "", clientCalls), "(none)");

    const std::int32_t resend = -101;
    std::vector<std::uint8_t> resendMessage(8, 0);
    // Only the first four bytes mark the message; the other four stay zero. Being eight bytes
    // long, it is not dropped for its size.
    std::memcpy(resendMessage.data(), &resend, 4);
    std::vector<std::uint8_t> hundred(100);
    std::vector<std::uint8_t> fourThousand(4000);
    // Multiplying by 7 runs through all 256 byte values before it repeats: index 37 gives 259,
    // stored as 3. A lost, swapped or shifted piece would therefore change the content.
    for (std::size_t i = 0; i < fourThousand.size(); ++i) fourThousand[i] = static_cast<std::uint8_t>(i * 7);
    for (std::size_t i = 0; i < hundred.size(); ++i) hundred[i] = static_cast<std::uint8_t>(i + 1);
    ASSERT_TRUE(client->send("abc", 3, 0, true));
    ASSERT_TRUE(client->send(resendMessage.data(), 8, 0, true));
    ASSERT_TRUE(client->send(hundred.data(), 100, 0, true));
    ASSERT_TRUE(client->send(fourThousand.data(), 4000, 0, true));

    // Two items consumed without a call (the join was handled while joining), then the two messages.
    int handled = 0;
    // Counts the polls that handled something. The three-byte message and the marked one make no
    // call but still count, so 2 + 2 gives the 4 expected below.
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (sizes.messages.size() < 2 && std::chrono::steady_clock::now() < end)
        if (host->poll()) ++handled;
    ASSERT_EQ(sizes.messages.size(), 2u);
    EXPECT_EQ(handled, 4);
    EXPECT_EQ(sizes.messages[0], hundred);
    EXPECT_EQ(sizes.messages[1], fourThousand);
    // The collector is a local and dies before the fixture's host. Closing here reports the
    // remaining player while the collector still exists.
    host->close();
}

// Puts 200 empty datagrams and 10 stray ones (at i = 0, 20, up to 180) in front of a player's
// message and expects the host to reach it within a few polls.
TEST_F(DPNetworkTest, aFloodOfEmptyAndStrayDatagramsDoesNotHoldBackAPlayersMessage) {
    Ref<DPNetwork> client = newClient();
    NetworkRecorder clientCalls;
    ASSERT_EQ(join(*client, "", clientCalls), "(none)");
    pollUntil(hostCalls, 1, {host.get()});
    ASSERT_EQ(hostCalls.calls.size(), 1u);

    platform::net::UdpSocket rogue;
    ASSERT_TRUE(rogue.open(loopback(0), false));
    const platform::net::Address target = loopback(host->hostAddress().port);
    const std::uint8_t stray[] = {0xFF, 0xFF, 0x13, 0x37, 0x00, 0x42, 0x99};
    for (int i = 0; i < 200; ++i) {
        rogue.sendTo(target, nullptr, 0);
        if (i % 20 == 0) rogue.sendTo(target, stray, sizeof stray);
    }
    ASSERT_TRUE(sendText(*client, "ping"));
    // A few passes of the host's loop, as a few frames of a game would give it.
    for (int frame = 0; frame < 10 && hostCalls.calls.size() < 2; ++frame) {
        host->poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(hostCalls.calls.size(), 2u) << "the empty datagrams stood before the message";
    // "message " is 8 characters and four bytes make 8 hex digits, so 16 characters cover the text
    // and leave out the sender.
    EXPECT_EQ(hostCalls.calls[1].substr(0, 16), "message 70696e67");
}

// First sends hand-made greetings over a raw connection and reads the refusal codes, then checks
// through real clients that the host still admits and counts players correctly.
TEST_F(DPNetworkTest, refusedJoinsGetTheirKeysAndTheHostGoesOn) {
    host->setSessionInfo("game", 2, "secret", nullptr);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> greeting;
        const char* key;
    };
    const DPNetwork::ApplicationId& program = DPNetwork::programApplicationId();
    DPNetwork::ApplicationId otherProgram = program;
    // Flips a single bit, so the identifier differs as little as possible and must still be
    // refused.
    otherProgram[0] ^= 1;
    // "Secret" shows that case counts here, unlike on the loopback transport, and "secret!" that a
    // matching beginning is not enough. Each of the last two cases has the right password, so only
    // the version or the program can be the cause.
    const Case cases[] = {
        {"wrong password", DPNetwork::greeting(program, DPNetwork::kProtocolVersion, "Secret"),
         "net_incorrectPassword"},
        {"longer password", DPNetwork::greeting(program, DPNetwork::kProtocolVersion, "secret!"),
         "net_incorrectPassword"},
        {"other protocol version", DPNetwork::greeting(program, DPNetwork::kProtocolVersion + 1, "secret"),
         "net_connectFail"},
        {"other program", DPNetwork::greeting(otherProgram, DPNetwork::kProtocolVersion, "secret"), "net_connectFail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::net::EndpointSettings settings;
        settings.channels = 2;
        std::string error;
        platform::net::PeerId server = 0;
        // A raw endpoint is used because a DPNetwork client would send its own greeting and could
        // not be given a wrong one.
        auto raw = platform::net::connect(host->hostAddress(), settings, server, error);
        ASSERT_TRUE(raw);
        std::uint32_t reason = 0;
        bool ended = false;
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (!ended && std::chrono::steady_clock::now() < end) {
            host->poll();
            platform::net::Event event;
            if (!raw->service(event, 1)) continue;
            if (event.kind == platform::net::Event::Connected)
                raw->send(server, 0, c.greeting.data(), c.greeting.size(), true);
            if (event.kind == platform::net::Event::Disconnected) {
                ended = true;
                // The refusal comes as the reason code of the disconnect; refusalKey turns it into
                // the key compared below.
                reason = event.reason;
            }
        }
        ASSERT_TRUE(ended);
        EXPECT_EQ(std::string(DPNetwork::refusalKey(reason)), c.key);
    }
    // Through the transport itself, and the session still takes the right password.
    Ref<DPNetwork> wrong = newClient();
    NetworkRecorder wrongCalls;
    EXPECT_EQ(join(*wrong, "nope", wrongCalls), "net_incorrectPassword");
    EXPECT_FALSE(wrong->isInSession());
    Ref<DPNetwork> right = newClient();
    NetworkRecorder rightCalls;
    EXPECT_EQ(join(*right, "secret", rightCalls), "(none)");
    // Two players at most, the host's own one of them.
    Ref<DPNetwork> third = newClient();
    NetworkRecorder thirdCalls;
    // The password is right, so only the limit of 2 can refuse this client: the host takes one
    // place and the second client the other.
    EXPECT_EQ(join(*third, "secret", thirdCalls), "net_noNewPlayers");
    pollUntil(hostCalls, 1, {host.get()});
    EXPECT_EQ(hostCalls.calls.size(), 1u) << "only the accepted player joined";
    // The limit counts the host's own player, this number does not.
    EXPECT_EQ(host->playerCount(), 1u);
}

// Runs two rounds against the same host: a peer that skips the greeting, then one that greets
// properly and sends one byte too many. Both must be cut off without ending the session.
TEST_F(DPNetworkTest, aPeerSendingDataBeforeItsGreetingOrAnOversizedMessageIsDropped) {
    for (const bool oversized : {false, true}) {
        SCOPED_TRACE(oversized ? "oversized message" : "data before the greeting");
        platform::net::EndpointSettings settings;
        settings.channels = 2;
        // The raw side's own limit is raised by 64 bytes; otherwise it could stop the message of
        // kMaxMessageBytes + 1 itself and the host would never be tested.
        settings.maxMessageBytes = DPNetwork::kMaxMessageBytes + 64;
        std::string error;
        platform::net::PeerId server = 0;
        auto raw = platform::net::connect(host->hostAddress(), settings, server, error);
        ASSERT_TRUE(raw);
        const std::vector<std::uint8_t> hello =
            DPNetwork::greeting(DPNetwork::programApplicationId(), DPNetwork::kProtocolVersion, "");
        const std::vector<std::uint8_t> big(DPNetwork::kMaxMessageBytes + 1, 0x55);
        const std::size_t before = hostCalls.calls.size();
        bool ended = false;
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (!ended && std::chrono::steady_clock::now() < end) {
            host->poll();
            platform::net::Event event;
            if (!raw->service(event, 1)) continue;
            if (event.kind == platform::net::Event::Connected && oversized)
                raw->send(server, 0, hello.data(), hello.size(), true);
            // Game data travels on channel 1 and the greeting on channel 0, so this peer speaks on
            // the data channel without having greeted.
            if (event.kind == platform::net::Event::Connected && !oversized) raw->send(server, 1, "data", 4, true);
            // A message on channel 0 is the host's answer to the greeting. Waiting for it makes
            // sure the peer counts as joined before the big message goes out.
            if (event.kind == platform::net::Event::Received && event.channel == 0) {
                ASSERT_TRUE(raw->send(server, 1, big.data(), big.size(), true));
            }
            ended = event.kind == platform::net::Event::Disconnected;
        }
        EXPECT_TRUE(ended);
        // The oversized round expects "joined" and "left", two more calls. The other round expects
        // none, so the wait ends at once.
        pollUntil(hostCalls, before + (oversized ? 2 : 0), {host.get()});
        if (oversized) {
            ASSERT_EQ(hostCalls.calls.size(), before + 2);
            EXPECT_EQ(hostCalls.calls[before].substr(0, 7), "joined ");
            EXPECT_EQ(hostCalls.calls[before + 1], "left " + hostCalls.calls[before].substr(7));
        } else {
            EXPECT_EQ(hostCalls.calls.size(), before) << "a peer that never greeted never joined";
        }
    }
    Ref<DPNetwork> client = newClient();
    NetworkRecorder clientCalls;
    EXPECT_EQ(join(*client, "", clientCalls), "(none)") << "the host goes on";
    const std::vector<std::uint8_t> big(DPNetwork::kMaxMessageBytes + 1);
    // The sending side checks the same limit and answers false, so a regular client is not dropped
    // for trying.
    EXPECT_FALSE(client->send(big.data(), static_cast<std::uint32_t>(big.size()), 0, true));
}

// A raw listener plays the host, so the test can decide in which order the first game message and
// the welcome arrive.
TEST(DPNetworkJoinTest, hostMessagesThatOvertakeALostWelcomeAreHeldAndDeliveredAfterIt) {
    // A raw host whose welcome was lost and resent: its first game message,
    // on the other channel, arrives first.
    platform::net::EndpointSettings settings;
    settings.channels = 2;
    std::string error;
    auto raw = platform::net::listen(loopback(0), settings, error);
    ASSERT_TRUE(raw) << error;
    const std::uint16_t port = raw->localAddress().port;
    Ref<DPNetwork> client = DPTCPNetwork::create();
    client->init(("127.0.0.1:" + std::to_string(port)).c_str());
    NetworkRecorder clientCalls;
    auto joining = std::async(std::launch::async,
                              [&] { return thrownKey([&] { client->joinSession("", nullptr, &clientCalls); }); });
    const std::uint8_t welcome[] = {0x51, 0x45, 0x4C, 0x57};  // "QELW"
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (joining.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < end) {
        platform::net::Event event;
        if (!raw->service(event, 1)) continue;
        // The first message on channel 0 is the client's greeting, the cue for the two sends.
        if (event.kind == platform::net::Event::Received && event.channel == 0) {
            ASSERT_TRUE(raw->send(event.peer, 1, "first", 5, true));
            raw->flush();
            // Flushing and then waiting 50 ms lets the game message arrive while the client is
            // still waiting for its welcome.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ASSERT_TRUE(raw->send(event.peer, 0, welcome, sizeof welcome, true));
            raw->flush();
        }
    }
    ASSERT_EQ(joining.get(), "(none)") << "the join went through";
    const auto deliveredBy = std::chrono::steady_clock::now() + kPatience;
    // Both ends are served here: the client to hand out the held message, the raw side to keep its
    // connection going.
    while (clientCalls.calls.empty() && std::chrono::steady_clock::now() < deliveredBy) {
        client->poll();
        platform::net::Event event;
        raw->service(event, 1);
    }
    ASSERT_EQ(clientCalls.calls.size(), 1u);
    // 8 characters for "message " and 10 hex digits for the five letters make 18.
    EXPECT_EQ(clientCalls.calls[0].substr(0, 18), "message 6669727374") << "\"first\", delivered";
    client->close();
}

TEST_F(DPNetworkTest, aPeerThatNeverGreetsIsDroppedSoItHoldsNoSlot) {
    // Shortened on the running host, so the silent peer is dropped after about a tenth of a second
    // instead of the usual wait.
    host->settings().greetingTimeoutMs = 100;
    platform::net::EndpointSettings settings;
    settings.channels = 2;
    std::string error;
    platform::net::PeerId server = 0;
    auto silent = platform::net::connect(host->hostAddress(), settings, server, error);
    ASSERT_TRUE(silent);
    bool connected = false;
    bool dropped = false;
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (!dropped && std::chrono::steady_clock::now() < end) {
        host->poll();
        platform::net::Event event;
        if (!silent->service(event, 1)) continue;
        // Latched, because later events would overwrite it. Without it, a connection that never
        // came about would look the same as a peer dropped for its silence.
        connected = connected || event.kind == platform::net::Event::Connected;
        dropped = event.kind == platform::net::Event::Disconnected;
    }
    EXPECT_TRUE(connected);
    EXPECT_TRUE(dropped);
    EXPECT_TRUE(hostCalls.calls.empty());
}

// Kicks with identifiers that must have no effect, then with the right one, and goes on to search
// for the host and join what the search found.
TEST_F(DPNetworkTest, kickingRemovesOnlyOwnPlayersAndSearchesFindTheHost) {
    Ref<DPNetwork> client = newClient();
    NetworkRecorder clientCalls;
    ASSERT_EQ(join(*client, "", clientCalls), "(none)");
    pollUntil(hostCalls, 1, {host.get()});
    ASSERT_EQ(hostCalls.calls.size(), 1u);
    const NetworkPlayerId player = static_cast<NetworkPlayerId>(std::stoul(hostCalls.calls[0].substr(7), nullptr, 16));
    // The same low 24 bits under the loopback kind: the number alone must not be enough to match a
    // player.
    host->kickPlayer(makeNetworkPlayerId(NetworkKind::Loopback, player & 0xFFFFFF));
    // Zero addresses everyone when sending, but must kick nobody.
    host->kickPlayer(0);
    pollAWhile({host.get(), client.get()});
    EXPECT_EQ(hostCalls.calls.size(), 1u);
    EXPECT_TRUE(clientCalls.calls.empty());
    host->kickPlayer(player);
    pollUntil(hostCalls, 2, {host.get(), client.get()});
    pollUntil(clientCalls, 1, {client.get()});
    EXPECT_EQ(hostCalls.calls.back(), "left " + NetworkRecorder::hex(player));
    // The kicked client sees the same as when a host closes: its session is lost.
    EXPECT_EQ(clientCalls.calls, (Calls{"lost"}));

    // A search of a port where nobody answers is empty, without an error.
    Ref<DPNetwork> searcher = newClient();
    searcher->settings().discoveryPort = 9;
    std::vector<const Network::Session*> sessions;
    EXPECT_EQ(thrownKey([&] { searcher->getSessions(sessions); }), "(none)");
    EXPECT_TRUE(sessions.empty());
    // The host's port answers: name, password flag, players and user words.
    const std::uint32_t user[4] = {1, 2, 3, 4};
    host->setSessionInfo("Friday game", 6, "pw", user);
    searcher->settings().discoveryPort = host->discoveryPort();
    ASSERT_NE(host->discoveryPort(), 0);
    const auto end = std::chrono::steady_clock::now() + kPatience;
    // Search and host take turns on this thread, so the answer to one search may only be picked up
    // by the next, and the search is repeated.
    while (sessions.empty() && std::chrono::steady_clock::now() < end) {
        searcher->getSessions(sessions);
        pollAWhile({host.get()});
    }
    ASSERT_EQ(sessions.size(), 1u);
    const auto& found = static_cast<const DPNetwork::DPSession&>(*sessions[0]);
    EXPECT_EQ(found.name, "Friday game");
    EXPECT_TRUE(found.passwordRequired);
    // The only client was kicked above, so the one player counted is the host's own.
    EXPECT_EQ(found.currentPlayers, 1);
    EXPECT_EQ(found.maxPlayers, 6);
    EXPECT_EQ(found.userData[3], 4u);
    EXPECT_EQ(found.address, host->hostAddress());
    // The copy belongs to the test, so joining does not depend on the searcher's list staying
    // unchanged.
    std::unique_ptr<Network::Session> copy(found.clone());
    EXPECT_TRUE(copy->equals(found));
    // Joining the found session.
    Ref<DPNetwork> joiner = DPTCPNetwork::create();
    // Initialised without an address: only the session passed to joinSession can lead it to the
    // host.
    joiner->init(String());
    NetworkRecorder joinerCalls;
    auto joining = std::async(std::launch::async,
                              [&] { return thrownKey([&] { joiner->joinSession("pw", copy.get(), &joinerCalls); }); });
    while (joining.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready) host->poll();
    EXPECT_EQ(joining.get(), "(none)");
}

// Walks a single transport through its states: before init, after a failed init, initialised
// without an address, and finally with an address where nobody answers.
TEST(DPNetworkLifecycleTest, refusalsOutsideASessionAndBadArguments) {
    const Ref<DPNetwork> network = DPTCPNetwork::create();
    EXPECT_EQ(network->className(), "DPTCPNetwork");
    EXPECT_FALSE(network->isLobbyLaunched());
    EXPECT_TRUE(network->lobbyPlayerName().empty());
    NetworkRecorder calls;
    std::vector<const Network::Session*> sessions;
    EXPECT_EQ(thrownKey([&] { network->lobbyConnect(&calls); }), "net_lobbyConnect");
    EXPECT_EQ(thrownKey([&] { network->hostSession("x", 0, "", &calls); }), "net_CnotConnected");
    EXPECT_EQ(thrownKey([&] { network->joinSession("", nullptr, &calls); }), "net_CnotConnected");
    EXPECT_EQ(thrownKey([&] { network->getSessions(sessions); }), "net_CnotConnected");
    EXPECT_EQ(thrownKey([&] { network->init("no such host.invalid:1"); }), "net_createAddress");
    EXPECT_EQ(thrownKey([&] { network->init("127.0.0.1:99999"); }), "net_createAddress");
    // An init that throws leaves the transport uninitialised, so it can be tried again.
    EXPECT_FALSE(network->isInitialised());
    network->init(String());
    EXPECT_EQ(thrownKey([&] { network->joinSession("", nullptr, &calls); }), "net_connectFail")
        << "nothing to join without an address or a session";
    EXPECT_TRUE(network->send("abcd", 4, 0, true)) << "outside a session a send succeeds and sends nothing";
    EXPECT_FALSE(network->poll());
    EXPECT_EQ(network->latency(), 1);
    NullNetwork::NullSession loopbackSession;
    loopbackSession.kind = NetworkKind::Loopback;
    // A session found by another kind of transport is refused for its kind, before any attempt to
    // connect.
    EXPECT_EQ(thrownKey([&] { network->joinSession("", &loopbackSession, &calls); }), "net_CinvalidSession");
    // Nobody listens on the port: the join gives up.
    network->init("127.0.0.1:9");
    // Keeps the wait for the missing host to about a second.
    network->settings().timeoutMs = 1000;
    EXPECT_EQ(thrownKey([&] { network->joinSession("", nullptr, &calls); }), "net_noConnection");
    // Failed joins report through exceptions alone; the handler passed to them must not have been
    // called.
    EXPECT_TRUE(calls.calls.empty());
}

}  // namespace
