// Two players' clients in one process on a shared in-memory network: one
// hosts from its entry screen, the other finds that game in its list, joins
// it, and both go on to the lobby with both players in the server's list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/net/Server.h"
#include "game/net/SessionScreens.h"
#include "main_menu/multi/tests/MultiSetupFixture.h"
#include "tests/support/MemoryNetwork.h"

namespace multisetuptest {
namespace {

class MultiSetupTwoClientsTest : public MultiSetupTest {
protected:
    MultiSetupTwoClientsTest() {
        savedFactories = clientScreenFactories();
        for (Client* each : {&hostClient, &guestClient}) {
            each->windowManager = &manager;
            each->directPlayTransport = [this] { return Ref<Network>(testsupport::MemoryNetwork::create(hub)); };
        }
        answer = [](WWindow* window) {
            return dynamic_cast<WCreateServerBox*>(window) != nullptr ? WMultiSetup::kOk : WMultiSetup::kCancel;
        };
    }
    ~MultiSetupTwoClientsTest() override {
        clientScreenFactories() = savedFactories;
        guestClient.shutdownSession();
        hostClient.shutdownSession();
    }

    /// Lets the server and both clients handle what they have been sent.
    void exchange() {
        for (int round = 0; round < 20; ++round) {
            if (hostClient.server != nullptr) hostClient.server->poll();
            hostClient.poll();
            guestClient.poll();
        }
    }
    static std::vector<std::string> namesIn(const std::vector<PlayerInfo>& players) {
        std::vector<std::string> names;
        for (const PlayerInfo& player : players)
            if (player.inUse != 0) names.emplace_back(player.nameText().c_str());
        return names;
    }

    testsupport::MemoryHub hub;
    Client hostClient;
    Client guestClient;
    ClientScreenFactories savedFactories;
    std::vector<std::string> lobbies;
    std::vector<std::string> listed;
};

TEST_F(MultiSetupTwoClientsTest, oneHostsTheOtherSeesTheGameJoinsItAndBothReachTheLobby) {
    ClientScreenFactories& factories = clientScreenFactories();
    factories.multiSetup = [this](Client& running) {
        Options::instance().playerName = &running == &hostClient ? "Host" : "Guest";
        auto* screen = new WMultiSetup(&manager, running);
        if (&running == &hostClient) {
            then([screen] { screen->onHost(nullptr); });
        } else {
            then([this, screen] {
                screen->refreshSessions();
                for (WListItem* item : screen->sessionList->items())
                    listed.emplace_back(dynamic_cast<WGameItem*>(item)->session().name.c_str());
                if (!screen->sessionList->items().empty()) screen->sessionList->items().front()->select();
                screen->onJoin(nullptr);
            });
        }
        return screen->execute();
    };
    factories.gameSetup = [this](Client& running, Server*, bool) {
        if (&running == &hostClient) {
            lobbies.push_back("host");
            // The second player starts while the host waits in its lobby.
            guestClient.start(Client::MultiplayerMode);
        } else {
            exchange();
            lobbies.push_back("guest");
            if (hostClient.server == nullptr) {
                ADD_FAILURE() << "the host holds no server";
                return static_cast<std::int32_t>(WMultiSetup::kCancel);
            }
            EXPECT_EQ(namesIn(hostClient.server->players), (std::vector<std::string>{"Host", "Guest"}));
            // The guest's lobby lists both players as the server sent them.
            EXPECT_EQ(namesIn(guestClient.players), (std::vector<std::string>{"Host", "Guest"}));
            EXPECT_EQ(namesIn(hostClient.players), (std::vector<std::string>{"Host", "Guest"}));
        }
        return static_cast<std::int32_t>(WMultiSetup::kCancel);
    };
    hostClient.start(Client::MultiplayerMode);
    EXPECT_EQ(listed, (std::vector<std::string>{"Host's game"}));
    EXPECT_EQ(lobbies, (std::vector<std::string>{"host", "guest"}));
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace multisetuptest
