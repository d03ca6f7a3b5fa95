#pragma once
// The lobby where the players of a game meet before it starts: their rows
// with slot, team, colour and ready tick, the own slot, team and colour
// choices, the mission's description and a chat; the host also chooses the
// mission, changes the session, kicks and starts. Closes with 4 when the game
// starts and 16 when the player leaves.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/gui/WListBox.h"
#include "engine/gui/WWindow.h"
#include "engine/object/Ref.h"
#include "game/net/Client.h"
#include "game/world/MPlayerHeader.h"

class CheckBoxChangeEvent;
class Image;
class Recording;
class Server;
class TextChangedEvent;
class WBackground;
class WImageCheckBox;
class WPicture;
class WPullDownColorList;
class WQELButton;
class WQELEditBox;
class WQELMediumText;
class WQELPullDownList;
class WTextList;

/// One player's row: name, ready tick, slot, team and colour swatch, from a
/// copy of the entry taken when the row was built.
class WSetupItem : public WListItem {
public:
    static constexpr std::int32_t kHeight = 22;
    static constexpr const char* kTickImage = "gui/misc/check";
    /// Where the ready tick stands, the room left between it and the name, and where the slot starts.
    static constexpr std::int32_t kTickLeft = 2;
    static constexpr std::int32_t kTickGap = 4;
    static constexpr std::int32_t kSlotLeft = 117;

    WSetupItem(const PlayerInfo& entry, const String& slotText, const String& teamText, const EventCallback& onSelect);
    ~WSetupItem() override;
    void draw(DrawContext& context) override;

    const PlayerInfo& entry() const { return entry_; }
    const String& slotText() const { return slotText_; }
    const String& teamText() const { return teamText_; }

private:
    PlayerInfo entry_;
    String slotText_;
    String teamText_;
    Ref<Image> tick_;
};

class WGameSetup : public WWindow, public ClientWindow {
public:
    static constexpr std::int32_t kStart = 4;
    static constexpr std::int32_t kLeave = 16;
    static constexpr const char* kBackground = "gui/back/game_setup";
    static constexpr const char* kDefaultMission = "missions/assault/uphill battle.mis";
    /// Ctrl+O in the host's lobby opens a replay to play.
    static constexpr std::uint8_t kLetterO = 'O';
    static constexpr std::uint16_t kControlHeld = 0x08;

    /// Tests answer the lobby's dialogs and error boxes here.
    struct Prompts {
        std::function<std::int32_t(WWindow* window)> runModal;
        std::function<void(WWindow* parent, const String& key)> error;
    };
    static Prompts& prompts();

    WGameSetup(WWindow* parent, Client& client, Server* server, bool localGame);
    ~WGameSetup() override;

    void onParentResized(const Point& parentSize) override;
    /// Polls the session: before the game nothing else takes its messages.
    void tick() override;
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;

    // The client's calls.
    void onGameInfo(bool readyReset) override;
    void onGameStarting() override;
    void onChatMessage(std::int32_t playerId, const String& body, const String& line, bool team) override;

    /// Adopts the mission: its header, the own slot and team, and on the host
    /// the session's game type and the remembered map.
    void setMission(const String& path);
    /// Host: a replay file to play instead of a new game.
    void openReplay();

    // The controls' handlers.
    void onLeaveGame(Event* event);
    void onRowSelected(Event* event);
    void onKickPlayer(Event* event);
    void onReadyChanged(CheckBoxChangeEvent* event);
    void onStartGame(Event* event);
    void onChooseMission(Event* event);
    /// Host: the rules of the game in their own window, over the lobby.
    void onServerOptions(Event* event);
    void onHostSettings(Event* event);
    void onChatEntered(TextChangedEvent* event);
    void onTeamChanged(Event* event);
    void onSlotChanged(Event* event);
    void onColourChanged(Event* event);

    bool isLocalGame() const { return localGame_; }
    const MPlayerHeader& missionHeader() const { return missionHeader_; }
    const String& missionPath() const { return missionPath_; }
    std::int32_t ownRow() const { return ownRow_; }
    bool holdsReplay() const { return replay_ != nullptr; }
    /// The word after the points limit for the mission's game type.
    String pointsLimitUnitText() const;

    WListBox* playerList = nullptr;
    WTextList* descriptionList = nullptr;
    WQELPullDownList* teamList = nullptr;
    WQELPullDownList* slotList = nullptr;
    WPullDownColorList* colourList = nullptr;
    WQELButton* startButton = nullptr;
    WQELButton* kickButton = nullptr;
    WQELButton* chooseMissionButton = nullptr;
    WQELButton* optionsButton = nullptr;
    WQELButton* hostButton = nullptr;
    WImageCheckBox* readyCheck = nullptr;
    WQELMediumText* waitText1 = nullptr;
    WQELMediumText* waitText2 = nullptr;
    WPicture* waitPanel = nullptr;
    WQELEditBox* chatEdit = nullptr;
    WTextList* chatLog = nullptr;

private:
    std::int32_t runModal(WWindow* window);
    void showError(const String& key);
    void refreshSlotList();
    void refreshTeamList();
    void refreshColourList();
    void rebuildRows();
    void buildGameDescription();

    Client& client_;
    Server* server_;
    bool localGame_;
    std::unique_ptr<Recording> replay_;
    /// The own row; -1 until the own entry is found.
    std::int32_t ownRow_ = -1;
    MPlayerHeader missionHeader_;
    String missionPath_;
    std::vector<std::int32_t> offeredColours_;
};

/// The lobby as the client's game setup screen, on the root the function gives.
void registerGameSetupScreen(std::function<WWindow*()> root);
