// Every key that the loopback transport and the adapters throw, each in the
// case that throws it, in one table.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/network/NetworkClient.h"
#include "engine/network/NetworkServer.h"
#include "engine/network/tests/NetworkTestSupport.h"
#include "tests/support/MemoryNetwork.h"
#include "tests/support/NetworkRecorder.h"

using networktest::initialisedLoopback;
using networktest::thrownKey;

namespace {

// What a case may need: a host, a client and a transport of another kind.
struct Scene {
    // Members are destroyed in reverse order, so the recorder, declared first, outlives the
    // transports that are given its address.
    testsupport::NetworkRecorder calls;
    Ref<NullNetwork> host = initialisedLoopback();
    Ref<NullNetwork> client = initialisedLoopback();
    Ref<NullNetwork> spare = initialisedLoopback();
    testsupport::MemoryHub hub;
    NetworkClient networkClient;
    NetworkServer networkServer;

    // Without an argument the session has an empty password, so the cases that are not about
    // passwords cannot fail on one.
    void hostLoopback(const char* password = "") { host->hostSession("SinglePlayer", 0, password, &calls); }
    // The body runs before any member is destroyed, so the client lets go of its transport while
    // the host and the recorder still exist. Most cases attach nothing, and detaching must then be
    // harmless.
    ~Scene() { networkClient.detachNetwork(); }
};

// One row of the table: the action runs against a fresh scene and must throw exactly this key. The
// name appears in the trace when a row fails.
struct Case {
    const char* name;
    std::function<void(Scene&)> action;
    const char* key;
};

class NetworkErrorKeyTest : public networktest::LoopbackTest {};

TEST_F(NetworkErrorKeyTest, everyKeyIsThrownInItsCase) {
    const std::vector<Case> cases = {
        {"client attaches no transport", [](Scene& s) { s.networkClient.attachNetwork(nullptr, ""); }, "gen_Cparams"},
        {"server adds no transport", [](Scene& s) { s.networkServer.addNetwork(nullptr); }, "gen_Cparams"},
        {"client without transport searches",
         [](Scene& s) {
             // The list is valid and empty, so the missing transport is the only thing wrong with
             // the call.
             std::vector<const Network::Session*> sessions;
             s.networkClient.getSessions(sessions);
         },
         "net_CnoNetwork"},
        {"client without transport joins", [](Scene& s) { s.networkClient.joinSession("", nullptr); },
         "net_CnoNetwork"},
        {"uninitialised transport hosts",
         [](Scene& s) { NullNetwork::create()->hostSession("SinglePlayer", 0, "", &s.calls); }, "net_CnotConnected"},
        {"uninitialised transport joins",
         [](Scene& s) {
             // A host is present, so the refusal can only come from the joining transport not
             // being initialised.
             s.hostLoopback();
             NullNetwork::create()->joinSession("", nullptr, &s.calls);
         },
         "net_CnotConnected"},
        {"second transport hosts",
         [](Scene& s) {
             // The process has one loopback host slot. The spare transport is idle and
             // initialised, yet it is refused because another one holds the slot.
             s.hostLoopback();
             s.spare->hostSession("Other", 0, "", &s.calls);
         },
         "net_ChasLocalServer"},
        {"host hosts again",
         [](Scene& s) {
             // Hosting twice on the same transport is refused with the same key; it does not
             // restart the session.
             s.hostLoopback();
             s.host->hostSession("SinglePlayer", 0, "", &s.calls);
         },
         "net_ChasLocalServer"},
        {"join without a host", [](Scene& s) { s.client->joinSession("", nullptr, &s.calls); }, "net_CnoLocalServer"},
        {"second client joins",
         [](Scene& s) {
             // The first join takes the single client slot, so the spare transport is refused even
             // though its password and session are fine.
             s.hostLoopback();
             s.client->joinSession("", nullptr, &s.calls);
             s.spare->joinSession("", nullptr, &s.calls);
         },
         "net_ChasLocalClient"},
        {"host joins",
         [](Scene& s) {
             // A host cannot join, not even its own session, and the key differs from the one for
             // a taken client slot.
             s.hostLoopback();
             s.host->joinSession("", nullptr, &s.calls);
         },
         "net_CinvalidOpServer"},
        {"host searches",
         [](Scene& s) {
             // The same key covers a host that searches and, in the next case, a client that
             // searches while nobody hosts.
             s.hostLoopback();
             std::vector<const Network::Session*> sessions;
             s.host->getSessions(sessions);
         },
         "net_CinvalidOpServer"},
        {"search without a host",
         [](Scene& s) {
             std::vector<const Network::Session*> sessions;
             s.client->getSessions(sessions);
         },
         "net_CinvalidOpServer"},
        {"join a session of another kind",
         [](Scene& s) {
             // A host exists and no password is set, so the kind of the session passed in is what
             // gets the join refused.
             s.hostLoopback();
             testsupport::MemoryHub::MemorySession other;
             other.kind = NetworkKind::DirectPlay;
             s.client->joinSession("", &other, &s.calls);
         },
         "net_CinvalidSession"},
        {"wrong password",
         [](Scene& s) {
             // Both passwords have two characters and differ in the last, so a check of length
             // alone would let this through.
             s.hostLoopback("pw");
             s.client->joinSession("pv", nullptr, &s.calls);
         },
         "net_incorrectPassword"},
        {"client adapter joins with a wrong password",
         [](Scene& s) {
             // The adapter passes the transport's exception on to its caller unchanged.
             s.hostLoopback("pw");
             s.networkClient.attachNullNetwork();
             s.networkClient.joinSession("", nullptr);
         },
         "net_incorrectPassword"},
        {"server adapter hosts while a loopback hosts",
         [](Scene& s) {
             // Adding the transport succeeds, because the adapter has no open session yet; the
             // refusal comes from the hosting call after it.
             s.hostLoopback();
             s.networkServer.addNullNetwork();
             s.networkServer.hostSession("SinglePlayer", 0, "");
         },
         "net_ChasLocalServer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, so each row clears the local host and client itself
        // before building its scene.
        NullNetwork::resetForTests();
        Scene scene;
        // A row that throws nothing yields "(none)", which matches no key in the table and so
        // fails.
        EXPECT_EQ(thrownKey([&] { c.action(scene); }), c.key);
    }
}

TEST_F(NetworkErrorKeyTest, anAdapterThatIsRefusedIsNotConnected) {
    Scene scene;
    scene.hostLoopback("pw");
    scene.networkClient.attachNullNetwork();
    EXPECT_EQ(thrownKey([&] { scene.networkClient.joinSession("", nullptr); }), "net_incorrectPassword");
    // The exception leaves the adapter with its transport attached but not connected, so the
    // connected flag must follow a successful join and not the attempt.
    EXPECT_FALSE(scene.networkClient.isConnected());
}

}  // namespace
