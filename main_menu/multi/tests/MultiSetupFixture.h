/*
 * Lets the tests drive the real screen and client with the network, the modal windows and the
 * error boxes replaced. The fixture puts one scripted transport into the client, so a test fills
 * its list of sessions, has the screen refresh, join or host, and then reads back what the
 * transport recorded. Modal runs take their result from a function the test may set, and error
 * messages collect in a list. Options, texts, prompts and the dictionary's file opener are
 * process-wide, so the constructor replaces them and the destructor puts them back or resets them.
 */
#pragma once
// The multiplayer entry screen over the headless window manager: the starter
// data's pictures and texts, a World, a client whose network transport is a
// scripted list of sessions, and the screen's modal runs and error boxes
// answered by the test.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/Language.h"
#include "common/Options.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/event/EventManager.h"
#include "engine/exception/Exception.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/tests/ControlFixture.h"
#include "engine/gui/tests/DialogFixture.h"
#include "engine/network/Network.h"
#include "game/gui/screens/WQMScreen.h"
#include "game/net/Client.h"
#include "game/world/tests/WorldFixture.h"
#include "game/gui/setup/WHostBoxes.h"
#include "main_menu/multi/WMultiSetup.h"

namespace multisetuptest {

/// A session told apart by its id, whatever its place in a list.
class ListedSession : public Network::Session {
public:
    Session* clone() const override { return new ListedSession(*this); }
    // Compares ids only: two sessions with id 3 are equal even if their names or player counts
    // differ, so a test can change a listed game and it still counts as the same one. A session of
    // another class is never equal.
    bool equals(const Session& other) const override {
        const auto* same = dynamic_cast<const ListedSession*>(&other);
        return same != nullptr && same->id == id;
    }
    int id = 0;
};

/// A transport that offers the sessions the test lists and records what the
/// screen asks of it; an address of "::bad" cannot be parsed.
class ListedSessionsNetwork : public Network {
public:
    static Ref<ListedSessionsNetwork> create() { return Ref<ListedSessionsNetwork>::adopt(new ListedSessionsNetwork); }
    String className() const override { return String("ListedSessionsNetwork"); }
    bool isLobbyLaunched() const override { return false; }
    bool lobbyConnect(Handler*) override { return false; }
    String lobbyPlayerName() const override { return String(); }
    // The address is recorded before it is checked, so a refused one shows up in addresses too. A
    // throw leaves the earlier argument and the initialised state as they were.
    void init(const String& connectArgument) override {
        addresses.emplace_back(connectArgument.c_str());
        if (connectArgument == "::bad") throw XNetwork(String("net_createAddress"));
        connectArgument_ = connectArgument;
        initialised_ = true;
    }
    void uninit() override {
        close();
        initialised_ = false;
    }
    void hostSession(const String& name, std::int32_t maxPlayers, const String& password, Handler*) override {
        if (failHost) throw XNetwork(String("net_initConnection"));
        hostedName = name.c_str();
        hostedLimit = maxPlayers;
        hostedPassword = password.c_str();
        hosting_ = inSession_ = true;
    }
    void joinSession(const String& password, const Session* session, Handler*) override {
        if (failJoin) throw XNetwork(String("net_incorrectPassword"));
        const auto* listed = dynamic_cast<const ListedSession*>(session);
        // Stays 0 until a join succeeds and becomes -1 for a null session or one of another class.
        // Give offered sessions ids other than 0, or a join cannot be told from none.
        joinedId = listed != nullptr ? listed->id : -1;
        joinedPassword = password.c_str();
        inSession_ = true;
    }
    void close() override { hosting_ = inSession_ = false; }
    void getSessions(std::vector<const Session*>& sessions) override {
        if (!initialised_) throw XNetwork(String("net_getSessions"));
        // Hands out pointers into offered, not copies. They hold only until that vector changes,
        // so a caller that keeps a session must clone it.
        for (const ListedSession& s : offered) sessions.push_back(&s);
    }
    void setSessionInfo(const String&, std::int32_t, const String&, const std::uint32_t*) override {}
    bool send(const void*, std::uint32_t, NetworkPlayerId, bool) override { return true; }
    bool poll() override { return false; }
    std::int32_t latency() override { return 0; }
    void kickPlayer(NetworkPlayerId) override {}
    NetworkKind kind() const override { return NetworkKind::DirectPlay; }

    /// A session of the list: its name, players, limit, running bit and game type.
    ListedSession& offer(int id, const char* name, std::int32_t players = 1, std::int32_t limit = 8,
                         bool running = false, std::uint32_t gameType = 0, bool password = false) {
        ListedSession s;
        s.id = id;
        s.kind = NetworkKind::DirectPlay;
        s.name = name;
        s.currentPlayers = players;
        s.maxPlayers = limit;
        s.passwordRequired = password;
        // Bit 0 is the running mark that WGameItem::running reads, and the game type sits above
        // it: type 2 in a running game gives 1 | 4 = 5.
        s.userData[0] = (running ? 1u : 0u) | (gameType << 1);
        offered.push_back(s);
        // The reference allows further changes to the entry, but the next offer may move the
        // vector's storage and leave it dangling.
        return offered.back();
    }

    std::vector<ListedSession> offered;
    std::vector<std::string> addresses;
    bool failJoin = false;
    bool failHost = false;
    int joinedId = 0;
    std::string joinedPassword;
    std::string hostedName;
    std::int32_t hostedLimit = 0;
    std::string hostedPassword;

private:
    ListedSessionsNetwork() = default;
    ~ListedSessionsNetwork() override { uninit(); }
};

class MultiSetupTest : public dialogtest::DialogTest {
protected:
    MultiSetupTest() {
        fileManager().resetForTests();
        imageFormatManager().resetForTests();
        fileManager().create();
        fileManager().setSearchPath(String(QEL_STARTER_DATA));
        imageFormatManager().create();
        previousOpener = Dictionary::setFileOpener(
            [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
        Language::resetForTests();
        // The starter data's error texts, which errorText reads each time.
        Language::localeFolder = "locale";
        Language::interfaceTexts.insert(String("multiplayerHostNameAppend"), String("'s game"));
        Language::gameTexts.insert(String("name_mm_normal"), String("Free for all"));
        Language::gameTexts.insert(String("name_mm_scavengerHunt"), String("Scavenger hunt"));
        Options& options = Options::instance();
        // Saved before the overwrites below, because the options object is shared with whatever
        // test runs next in the process.
        savedName = options.playerName;
        savedAddress = options.lastIP;
        savedLimit = options.maxClients;
        options.playerName = "Vel";
        options.lastIP = String();
        options.maxClients = 16;
        manager.setSize(Point(800, 600));
        client.windowManager = &manager;
        // Hands out the fixture's own transport each time, so what the test offered and what was
        // recorded carry over when the screen reconnects.
        client.directPlayTransport = [this] { return Ref<Network>::share(transport.get()); };
        client.connectDirectPlay(String());
        WQMScreen::quartermasterStock = EntityHandle();
        WMultiSetup::Prompts& prompts = WMultiSetup::prompts();
        prompts.runModal = [this](WWindow* window) {
            // Looks at answer on each run, not once here, so a test can set or replace it after
            // construction, even between two windows.
            const std::int32_t result = answer ? answer(window) : WMultiSetup::kCancel;
            window->close(result);
            return result;
        };
        prompts.error = [this](WWindow*, const String& message) { errors.emplace_back(message.c_str()); };
    }
    // Windows go first, while the client and transport they may use are still alive. The prompts
    // capture this fixture and must be reset before it is gone.
    ~MultiSetupTest() override {
        while (WWindow* child = manager.firstChild()) delete child;
        WMultiSetup::prompts() = WMultiSetup::Prompts();
        WQMScreen::quartermasterStock = EntityHandle();
        Options& options = Options::instance();
        options.playerName = savedName;
        options.lastIP = savedAddress;
        options.maxClients = savedLimit;
        Language::resetForTests();
        Dictionary::setFileOpener(previousOpener);
        imageFormatManager().resetForTests();
        fileManager().resetForTests();
    }

    WMultiSetup* open() { return new WMultiSetup(&manager, client); }
    static WGameItem* row(WMultiSetup* screen, std::int32_t index) {
        return dynamic_cast<WGameItem*>(screen->sessionList->itemAt(index));
    }
    /// Delivers the deferred events.
    static void flush() {
        // Repeats until nothing is left, so events posted by a handler during one pass are
        // delivered as well.
        while (eventManager()._flushEvents()) {
        }
    }
    /// Types into the box and commits it with Enter.
    void typeInto(WWindow* box, const std::string& text) {
        click(box, Point(2, 2));
        // The first click selects everything: the typing replaces it.
        for (const char c : text)
            key(static_cast<std::uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c), static_cast<std::uint8_t>(c));
        // Enter commits the text, and the flush then delivers any deferred change event before the
        // test looks at the screen.
        key(dialogtest::kEnter);
        flush();
    }

    // Members are destroyed in reverse order, so the client goes before the transport and the
    // World declared above it.
    worldtest::ScopedWorld world;
    Ref<ListedSessionsNetwork> transport = ListedSessionsNetwork::create();
    Client client;
    /// The answer of every modal run; cancel without one.
    std::function<std::int32_t(WWindow*)> answer;
    std::vector<std::string> errors;
    Dictionary::FileOpener previousOpener;
    String savedName, savedAddress;
    std::int32_t savedLimit = 16;
};

}  // namespace multisetuptest
