/*
 * Runs a host's, a guest's and a spare guest's client over one shared in-memory hub, with missions
 * that consist of a header alone. The constructor resets the global managers, fills a temporary
 * data folder and routes the lobby's prompts into the test; the destructor takes this down again,
 * windows first. A test changes a control, calls flush so that the change arrives as an event,
 * then exchange so that the resulting messages travel, and only then compares the two sides.
 */
#pragma once
// The lobby tests' set-up: a data folder with header-only missions, and a
// host's and a guest's client in one process over the in-memory transport,
// each able to open its lobby. Modal runs and error boxes are answered by
// the test.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/Language.h"
#include "common/Options.h"
#include "common/WQELButton.h"
#include "common/WQELText.h"
#include "engine/event/EventManager.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/tests/DialogFixture.h"
#include "engine/stream/BOStream.h"
#include "game/gui/setup/WGameSetup.h"
#include "game/net/Server.h"
#include "game/world/tests/MissionFixture.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/MemoryNetwork.h"
#include "tests/support/TempDir.h"

namespace lobbytest {

/// A mission file that holds only the multiplayer header, as the header read takes it.
inline std::string headerOnlyMission(const MPlayerHeader& header) {
    const Ref<StringFile> body = makeRef<StringFile>();
    {
        // The stream has a scope of its own so that it is finished before the text is read back.
        BOStream out(true, body.get());
        header.write(out);
    }
    const std::string bytes(body->text().c_str(), body->text().length());
    const std::string packed = missiontest::deflateBytes(bytes);
    const auto length = static_cast<std::uint32_t>(bytes.size());
    // The literal is split because a zero escape directly before 70 would be read as one octal
    // escape. The length of 11 counts both embedded zeros, 8 bytes for the tag and 3 for the
    // number; without it the string would end at the first zero. The uncompressed size follows
    // twice, then the deflated header.
    return std::string(
               "<world>\0"
               "70\0",
               11) +
           missiontest::u32Bytes(length) + missiontest::u32Bytes(length) + packed;
}

inline MPlayerHeader fourSlotHeader(std::int32_t type) {
    MPlayerHeader header;
    header.gameType = type;
    header.maxPlayers = 4;
    header.mapNameKey = String("Hilltop");
    header.playerNames = {String("North"), String("South"), String("East"), String("West")};
    // The lists run in parallel, but these indices do not follow the list order, so a test can
    // tell position from slot number: South is the second entry and has index 1 and team 1.
    header.playerIndices = {2, 1, 4, 3};
    header.playerTeams = {2, 1, 2, 1};
    header.teamNames = {String("Red"), String("Blue")};
    header.teamNumbers = {1, 2};
    return header;
}

class LobbyTest : public dialogtest::DialogTest {
protected:
    LobbyTest() {
        fileManager().resetForTests();
        imageFormatManager().resetForTests();
        fileManager().create();
        data.write("missions/normal.mis", headerOnlyMission(fourSlotHeader(0)));
        data.write("missions/skirmish4.mis", headerOnlyMission(fourSlotHeader(1)));
        data.write("missions/broken.mis", "<world>\0garbage");
        fileManager().setSearchPath(String(data.path().string().c_str()));
        imageFormatManager().create();
        Language::resetForTests();
        Options& options = Options::instance();
        // Copied before the next two lines change the live options, so that the destructor puts
        // back what was there.
        saved = options;
        options.lastMap = "missions/normal.mis";
        options.playerName = "Host";
        manager.setSize(Point(800, 600));
        WGameSetup::Prompts& prompts = WGameSetup::prompts();
        prompts.runModal = [this](WWindow* window) {
            // The test's answer acts on the open window; its return value closes the window and is
            // also what the lobby receives. With no answer set, the window closes as left.
            const std::int32_t result = answer ? answer(window) : WGameSetup::kLeave;
            window->close(result);
            return result;
        };
        prompts.error = [this](WWindow*, const String& key) { errors.emplace_back(key.c_str()); };
        for (Client* each : {&hostClient, &guestClient, &secondGuest}) {
            each->windowManager = &manager;
            each->directPlayTransport = [this] { return Ref<Network>(testsupport::MemoryNetwork::create(hub)); };
        }
    }
    // The lobbies were given the clients, so they go before any session ends, and the guests leave
    // before the host. The prompts capture this fixture and must be replaced before it is gone.
    ~LobbyTest() override {
        while (WWindow* child = manager.firstChild()) delete child;
        secondGuest.shutdownSession();
        guestClient.shutdownSession();
        hostClient.shutdownSession();
        WGameSetup::prompts() = WGameSetup::Prompts();
        Options::instance() = saved;
        Language::resetForTests();
        imageFormatManager().resetForTests();
        fileManager().resetForTests();
    }

    /// The host's game with the guest in it, both lobbies open.
    void hostAndJoin(const char* password = "") {
        hostClient.ownPlayer.setName(String("Host"));
        hostClient.hostNetworkGame(String("Game"), 4, String(password));
        hostLobby = new WGameSetup(&manager, hostClient, hostClient.server, false);
        guestClient.ownPlayer.setName(String("Guest"));
        guestClient.joinNetworkGame(String(), String(password));
        // The join has to be answered before the guest's lobby opens; the second exchange carries
        // what that opening sends.
        exchange();
        guestLobby = new WGameSetup(&manager, guestClient, nullptr, false);
        exchange();
    }
    void exchange() {
        // The server is polled before the clients, so its reply can arrive in the same round. The
        // count is fixed: a conversation that needs more than 20 rounds stays unfinished.
        for (int round = 0; round < 20; ++round) {
            if (hostClient.server != nullptr) hostClient.server->poll();
            hostClient.poll();
            guestClient.poll();
            secondGuest.poll();
        }
    }
    /// Delivers the deferred events.
    static void flush() {
        // A handler may queue further events, so this repeats until nothing is left.
        while (eventManager()._flushEvents()) {
        }
    }
    /// Selects the row as a click does.
    static void pick(WGameSetup* lobby, std::int32_t index) {
        lobby->playerList->itemAt(index)->select();
        flush();
    }
    /// Types into the box and commits it with Enter.
    void typeInto(WWindow* box, const std::string& typed) {
        click(box, Point(2, 2));
        // The first click selects everything: the typing replaces it.
        for (const char c : typed)
            key(static_cast<std::uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c), static_cast<std::uint8_t>(c));
        key(dialogtest::kEnter);
        flush();
    }
    static WSetupItem* row(WGameSetup* lobby, std::int32_t index) {
        return dynamic_cast<WSetupItem*>(lobby->playerList->itemAt(index));
    }
    // Lists the captions in child order; a button without a caption still counts, as an empty
    // label.
    static std::vector<std::string> buttons(WGameSetup* lobby) {
        std::vector<std::string> labels;
        for (WWindow* child = lobby->firstChild(); child != nullptr; child = child->next())
            if (auto* button = dynamic_cast<WQELButton*>(child))
                labels.emplace_back(button->caption() != nullptr ? button->caption()->text().c_str() : "");
        return labels;
    }

    testsupport::TempDir data;
    worldtest::ScopedWorld world;
    Options saved;
    // Declared before the clients and therefore destroyed after them, since their transports are
    // made on it.
    testsupport::MemoryHub hub{NetworkKind::DirectPlay};
    Client hostClient;
    Client guestClient;
    /// Joins only where a test has it join.
    Client secondGuest;
    // The manager owns the lobbies as its children. Once closed and flushed, these pointers are
    // stale until a test sets them again.
    WGameSetup* hostLobby = nullptr;
    WGameSetup* guestLobby = nullptr;
    std::function<std::int32_t(WWindow*)> answer;
    std::vector<std::string> errors;
};

}  // namespace lobbytest
