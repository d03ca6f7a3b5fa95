#pragma once
// The multiplayer entry screen: the player's name, an optional host address,
// the games the network offers (refreshed once a second), Join, Host, Back,
// and the create and edit character loops with the quartermaster. It talks
// to the network only through the client it is given.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/gui/WListBox.h"
#include "engine/gui/WPicture.h"
#include "engine/map/EntityHandle.h"
#include "engine/network/Network.h"
#include "engine/object/Ref.h"
#include "engine/time/TimeManager.h"

class Client;
class Exception;
class Image;
class TextChangedEvent;
class WQELButton;
class WQELEditBox;

/// One row of the session list: its own copy of the session, the lock and
/// running marks, drawn in console green (red for a running game).
class WGameItem : public WListItem {
public:
    static constexpr std::int32_t kHeight = 22;
    static constexpr const char* kLockImage = "gui/misc/lock";
    static constexpr const char* kRunningImage = "gui/misc/running";

    WGameItem(const Network::Session& session, const EventCallback& onSelect, const EventCallback& onActivate);
    ~WGameItem() override;
    void draw(DrawContext& context) override;

    const Network::Session& session() const { return *session_; }
    bool running() const { return (session_->userData[0] & 1u) != 0; }
    /// The game type's name: the game text of "name_" and the type's key.
    String gameTypeName() const;
    /// "3/8", or "3" without a limit.
    String playerCountText() const;
    /// The session's name as the row shows it.
    String shownName() const;
    /// Where the row draws its name, game type and player count.
    Rect nameBox() const;
    Rect gameTypeBox() const;
    Rect playerCountBox() const;

private:
    std::unique_ptr<Network::Session> session_;
    Ref<Image> lockImage_;
    Ref<Image> runningImage_;
};

class WMultiSetup : public WPicture {
public:
    static constexpr const char* kBackground = "gui/back/multi";
    static constexpr std::int32_t kOk = 4;
    static constexpr std::int32_t kCancel = 16;
    static constexpr std::int32_t kRefreshMs = 1000;
    static constexpr std::int32_t kNameLength = 30;
    /// Window flags of the character window's two runs.
    static constexpr std::uint32_t kCreateFlags = 0x51;
    static constexpr std::uint32_t kEditFlags = 0x60;

    /// How the screen runs what it opens, replaceable by tests: every modal
    /// run (password box, host dialog, character window, quartermaster,
    /// character file list) and the error box.
    struct Prompts {
        std::function<std::int32_t(WWindow* window)> runModal;
        std::function<void(WWindow* parent, const String& message)> error;
    };
    static Prompts& prompts();

    WMultiSetup(WWindow* parent, Client& client);
    ~WMultiSetup() override;

    void draw(DrawContext& context) override;
    void onParentResized(const Point& parentSize) override;
    /// Escape leaves the screen as Back does.
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;

    /// Takes the sessions that have arrived; never waits for the network.
    void refreshSessions();
    void onRefreshTimer(TimerTickEvent* event);
    void onSessionSelected(Event* event);
    void onSessionActivated(Event* event);
    void onJoin(Event* event);
    void onHost(Event* event);
    void onBack(Event* event);
    void onCreateCharacter(Event* event);
    void onEditCharacter(Event* event);
    void onNameChanged(TextChangedEvent* event);
    void onAddressChanged(TextChangedEvent* event);

    WListBox* sessionList = nullptr;
    WQELEditBox* addressBox = nullptr;
    WQELEditBox* nameBox = nullptr;
    WQELButton* joinButton = nullptr;
    WQELButton* hostButton = nullptr;
    WQELButton* backButton = nullptr;
    WQELButton* createButton = nullptr;
    WQELButton* editButton = nullptr;
    String address;
    String playerName;
    bool refreshEnabled = false;

private:
    WGameItem* selectedRow() const;
    /// The player's name, at most 31 characters, into the client's own entry.
    void copyNameToClient();
    /// A new transport for the address; any failure is shown, the box
    /// emptied and the local search taken instead.
    void reconnect(const String& to);
    void showNoConnection(const String& failedAddress);
    void showError(const String& message);
    std::int32_t runModal(WWindow* window);
    /// Runs a screen of the character loops over this one, this one hidden
    /// meanwhile: below the shorter character window its buttons would show,
    /// taking no click.
    std::int32_t runScreenOver(WWindow* screen);
    /// The character window, then the quartermaster, until either ends the
    /// loop; the character is removed from the World afterwards.
    void editLoop(EntityHandle character);
    /// Forgets the quartermaster's stock, removing it from the World.
    static void dropQuartermasterStock();

    Client& client_;
    RepeatTimer refreshTimer_;
    /// What the game list searches: the local network (empty) until an address connects.
    String connectedAddress_;
};

/// Registers the entry screen with the client's screen factories: built on
/// the root the function gives, run modally.
void registerMultiSetupScreen(std::function<WWindow*()> root);
