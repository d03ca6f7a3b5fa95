/*
 * Runs the lobby before a game, where each player picks a slot, team and colour and the host also
 * picks the mission and the rules. A null server_ marks a player who joined, and the host's
 * controls and handlers depend on it being set. The handlers for a player's own choices write into
 * client_.ownPlayer and then call sendPlayerSetup, while the host's handlers write to the server.
 * News comes back through onGameInfo, which reads the mission if its path changed and then
 * rebuilds the rows, the pull-down lists and the description from the client's state. The window
 * ends through tryClose, with kStart when the game begins and kLeave when the player leaves or the
 * session is lost.
 */
#include "game/gui/setup/WGameSetup.h"

#include <algorithm>

#include "common/CommandLine.h"
#include "common/Language.h"
#include "common/Options.h"
#include "common/WImagePullDown.h"
#include "common/WPullDownColorList.h"
#include "common/WQELButton.h"
#include "common/WQELControls.h"
#include "common/WQELMessageBox.h"
#include "common/WQELText.h"
#include "common/colours/PlayerColours.h"
#include "engine/display/DrawContext.h"
#include "engine/exception/Exception.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WDialog.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WFileDialog.h"
#include "engine/gui/WPicture.h"
#include "engine/gui/WText.h"
#include "engine/image/Image.h"
#include "engine/image/Palette.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/style/Style.h"
#include "game/gui/saveload/WLoadMissionScreen.h"
#include "game/gui/setup/LobbyChoices.h"
#include "game/gui/setup/WGameOptionsWindow.h"
#include "game/gui/setup/WHostBoxes.h"
#include "game/net/GameMessages.h"
#include "game/net/Recording.h"
#include "game/net/SafeMissionPath.h"
#include "game/net/Server.h"
#include "game/net/SessionScreens.h"
#include "game/world/World.h"

namespace {

constexpr const char* kSetupSource = "game/gui/wgame_setup";

String setupText(const char* key) { return Language::interfaceTexts.Find(String(key)); }

// Each channel is multiplied, brought to the 0 to 255 range and cut to a whole number: 1.0 at
// factor 0.25 gives 63.75 and so 63, and 1.2 at factor 1 gives 306 and so 255. The limits must
// come before the cast, because converting a float outside the range of uint8_t is undefined.
// Color takes blue first here, so the order of the arguments matters.
Color scaledColour(const ColorVector& colour, float factor) {
    const auto channel = [factor](float c) {
        const float v = c * factor * 255.0f;
        return static_cast<std::uint8_t>(v < 0.0f ? 0.0f : v > 255.0f ? 255.0f : v);
    };
    return Color(channel(colour.b), channel(colour.g), channel(colour.r), 255);
}

/// Whether the player's slot and team are among the mission's and the slot is not another's.
bool choiceFitsMission(const MPlayerHeader& header, const PlayerInfo& own, const std::vector<PlayerInfo>& players) {
    // Slot 0 claims no particular place and fits without a search. Any other slot must be listed
    // and available: with indices 1, 2, 3 and own slot 2, the entry at j = 1 is tested, while slot
    // 5 matches nothing. The search goes on past a matching entry that is not available and stops
    // at the first one that is.
    bool slotFits = own.slot == 0;
    for (std::size_t j = 0; j < header.playerIndices.size() && !slotFits; ++j)
        slotFits = header.playerIndices[j] == own.slot && lobby::isSlotAvailable(header, own, players, j);
    // Team 0 fits every mission, even one that lists no teams. With teams 1 and 2 listed, a player
    // still holding team 3 from another mission fails here, and setMission then resets his choice.
    bool teamFits = own.team == 0;
    for (const std::int32_t team : header.teamNumbers) teamFits = teamFits || team == own.team;
    return slotFits && teamFits;
}

}  // namespace

// ---- WSetupItem ------------------------------------------------------------------------

WSetupItem::WSetupItem(const PlayerInfo& entry, const String& slotText, const String& teamText,
                       const EventCallback& onSelect)
    : WListItem(Point(0, kHeight), onSelect, EventCallback()),
      entry_(entry),
      slotText_(slotText),
      teamText_(teamText),
      tick_(imageFormatManager().getImage(String(kTickImage), true)) {}

WSetupItem::~WSetupItem() = default;

// Paints from back to front: the selection's tint, the line along the bottom edge, the tick, then
// the texts and the colour swatch. The texts stop at h - 1 to stay off that line.
void WSetupItem::draw(DrawContext& context) {
    Style& style = controls::styleOf(*this);
    const std::int32_t w = width();
    const std::int32_t h = height();
    const ColorVector& green = style.color_consoleGreen;
    // The mask keeps the index within 0 to 15 whatever number the entry carries, so 17 is drawn
    // with colour 1.
    const ColourEntry& colour = playerColours(entry_.colourIndex & 15);
    if (isSelected()) context.rect(Rect(0, 0, w, h), scaledColour(green, 0.15f), 1, nullptr);
    context.rect(Rect(0, h - 1, w, h), scaledColour(green, 0.25f), 1, nullptr);
    const ColorVector& text = isSelected() ? style.color_consoleSelect : green;
    PlayerInfo entry = entry_;
    // The width counts for players who are not ready too, so all names start at the same place.
    // Without a tick image it is 0 and the name moves left.
    const std::int32_t tickWidth = tick_ ? tick_->width() : 0;
    if (playerinfo::lobbyReady(entry) != 0 && tick_) {
        // The scale is set just before the image is drawn, so the tick takes this player's colour.
        // The factor of 1.4 brightens it, a channel of 0.5 becoming 0.7.
        if (Palette* palette = tick_->palette())
            palette->setColorScale(ColorVector(colour.color.r * 1.4f, colour.color.g * 1.4f, colour.color.b * 1.4f));
        context.drawImage(tick_.get(), Point(kTickLeft, (h - tick_->height()) / 2), nullptr, nullptr);
    }
    // Name, slot and team on one line under their titles, the name clear of the tick.
    const Rect nameBox(kTickLeft + tickWidth + kTickGap, 0, kSlotLeft - kTickGap, h - 1);
    // A peer's name is drawn as it stands, never read as markup.
    style.drawText(context, style.font_normal, text, nameBox,
                   controls::fittedText(style.font_normal, entry_.nameText(), nameBox.width()), Style::kLeft, false);
    style.drawText(context, style.font_normal, text, Rect(kSlotLeft, 0, 225, h - 1), slotText_, Style::kLeft, false);
    style.drawText(context, style.font_normal, text, Rect(247, 0, w, h - 1), teamText_, Style::kLeft, false);
    // The swatch fills x from 227 to 245, between the slot text, which ends at 225, and the team
    // text, which starts at 247. Moving one of them means moving the others.
    context.rect(Rect(227, 4, 245, h - 5), scaledColour(colour.color, 1.0f), 1, nullptr);
}

// ---- WGameSetup ------------------------------------------------------------------------

WGameSetup::Prompts& WGameSetup::prompts() {
    // One set of hooks serves every lobby and is created on first use. A hook left empty makes
    // runModal and showError fall back to the real windows.
    static Prompts hooks;
    return hooks;
}

// Builds a fixed 800 by 600 layout and then one of two sets of controls. The start, kick, mission,
// options and host buttons are made only with a server; the ready check box and the waiting texts
// only without one. Later code has to test server_ before it touches either set.
WGameSetup::WGameSetup(WWindow* parent, Client& client, Server* server, bool localGame)
    : WWindow(parent, Rect(0, 0, 800, 600)),
      ClientWindow(client),
      client_(client),
      server_(server),
      localGame_(localGame) {
    // A parent that already has its size is used at once, so the window is centred from the start
    // and not only after the next resize.
    if (parent != nullptr) onParentResized(Point(parent->width(), parent->height()));
    Style* style = this->style();
    const ColorVector green = style != nullptr ? style->color_consoleGreen : ColorVector(0.0f, 1.0f, 0.0f);
    Font* console = style != nullptr ? style->font_console : nullptr;

    new WPicture(this, Point(0, 0), String(kBackground));
    new WQELLargeText(this, Rect(0, 12, 800, 46), setupText("gameSetupTitle"), 2);
    new WQELButton(this, Point(508, 538), EventCallback(this, &WGameSetup::onLeaveGame),
                   setupText("gameSetupLeaveGame"), WQELButton::kBig);
    new WQELMediumText(this, Rect(20, 61, 145, 91), setupText("gameSetupSetTeamTitle"), 2);
    new WQELMediumText(this, Rect(20, 103, 145, 133), setupText("gameSetupSetPlayerTitle"), 2);
    playerList = new WListBox(this, Rect(36, 187, 406, 407));
    playerList->drawBackground = false;
    new WQELText(this, Rect(42, 162, 152, 182), setupText("gameSetupNameTitle"), 0);
    new WQELText(this, Rect(157, 162, 267, 182), setupText("gameSetupPlayerTitle"), 0);
    new WQELText(this, Rect(287, 162, 397, 182), setupText("gameSetupTeamTitle"), 0);
    teamList = new WQELPullDownList(this, Rect(160, 62, 397, 90), EventCallback(this, &WGameSetup::onTeamChanged));
    colourList =
        new WPullDownColorList(this, Rect(409, 63, 431, 89), EventCallback(this, &WGameSetup::onColourChanged));
    slotList = new WQELPullDownList(this, Rect(156, 105, 431, 133), EventCallback(this, &WGameSetup::onSlotChanged));
    descriptionList = new WTextList(this, Rect(511, 96, 745, 296), console);

    if (server_ != nullptr) {
        startButton = new WQELButton(this, Point(508, 443), EventCallback(this, &WGameSetup::onStartGame),
                                     setupText("gameSetupStartGame"), WQELButton::kBig);
        kickButton = new WQELButton(this, Point(280, 390), EventCallback(this, &WGameSetup::onKickPlayer),
                                    setupText("gameSetupKickPlayer"), WQELButton::kSmall);
        kickButton->hide();
        Options& options = Options::instance();
        // A remembered mission may have been removed since it was last played. The default then
        // replaces it in the options as well, so the server and the options name the same mission.
        if (options.lastMap.empty() || !fileManager().exists(options.lastMap)) options.lastMap = kDefaultMission;
        server_->missionPath = options.lastMap;
        chooseMissionButton = new WQELButton(this, Point(480, 340), EventCallback(this, &WGameSetup::onChooseMission),
                                             setupText("gameSetupChooseMission"), WQELButton::kSmall);
        optionsButton = new WQELButton(this, Point(480, 370), EventCallback(this, &WGameSetup::onServerOptions),
                                       setupText("optionsNet_options"), WQELButton::kSmall);
        hostButton = new WQELButton(this, Point(620, 370), EventCallback(this, &WGameSetup::onHostSettings),
                                    setupText("gameSetupHost"), WQELButton::kSmall);
    } else {
        new WPicture(this, Point(466, 443), String("gui/btn/ready_txt"));
        new WQELMediumText(this, Rect(484, 459, 698, 480), setupText("gameSetupReady"), 0);
        waitPanel = new WPicture(this, Point(3, 52), String("gui/back/game_setup_panel"));
        waitText1 = new WQELMediumText(this, Rect(25, 70, 435, 91), setupText("gameSetupWait1"), 2);
        waitText2 = new WQELMediumText(this, Rect(25, 94, 435, 115), setupText("gameSetupWait2"), 2);
        // The box starts from the flag the client already holds, so opening the lobby does not
        // change whether the player counts as ready.
        readyCheck = new WImageCheckBox(this, Point(606, 402), EventCallback(this, &WGameSetup::onReadyChanged),
                                        String("gui/btn/ready_up"), String("gui/btn/ready_dn"),
                                        playerinfo::lobbyReady(client_.ownPlayer) != 0);
    }
    new WQELMediumText(this, Rect(44, 440, 135, 474), setupText("gameSetupChatTitle"), 1);
    chatEdit =
        new WQELEditBox(this, Rect(143, 450, 406, 465), String(), EventCallback(this, &WGameSetup::onChatEntered));
    chatLog = new WTextList(this, Rect(30, 500, 415, 585), console);
    chatLog->setColor(green, false);
    chatLog->setVerticalCentre(false);
    // The log starts with what the client has collected so far; later lines arrive through
    // onChatMessage.
    chatLog->setText(client_.chatLog, 2);
    auto* line = new WBackground(this, Rect(33, 182, 405, 183));
    line->setColor(green);
    // This has to follow the creation of the controls, because it fills the player list, the
    // pull-down lists and the description and touches the kick button or the ready box. If the
    // client already knows a mission, it also reads that mission and sends the player's choice.
    onGameInfo(false);
    // The players learn the host's mission from the next settings; the host too.
    if (server_ != nullptr && client_.missionPath != server_->missionPath) server_->sendGameSettings(false, 0);
}

void WGameSetup::tick() {
    // The session is polled before the test below, so a loss found by this poll closes the lobby
    // in the same tick.
    client_.pollSession();
    // The session has gone (the host, the connection): nothing can start here.
    if (client_.isClosing() || !client_.lostSessionKey.empty()) tryClose(kLeave);
}

WGameSetup::~WGameSetup() = default;

void WGameSetup::onParentResized(const Point& parentSize) {
    // Half the spare room goes on each side: in a parent of 1024 by 768 the window moves to 112,
    // 84. A smaller parent gives negative positions, and the window overlaps it evenly.
    moveTo(Point((parentSize.x - width()) / 2, (parentSize.y - height()) / 2));
}

bool WGameSetup::onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) {
    // Control with O opens the recorded game, for the host only. For a joined player the key goes
    // on to the base class like any other.
    if (server_ != nullptr && key == kLetterO && (modifiers & kControlHeld) != 0) {
        openReplay();
        return true;
    }
    // Escape leaves as Leave does; one that dropped a typed chat line does only that.
    if (key == controls::kEscapeKey) {
        if (!controls::escapeDroppedTypedText(*this)) onLeaveGame(nullptr);
        return true;
    }
    return WWindow::onKeyPress(key, character, modifiers);
}

// A hook takes the place of the window's own modal loop, and its return value is treated as the
// window's result. It therefore has to answer with the codes the callers compare against, such as
// kStart or DialogResult::kOpen.
std::int32_t WGameSetup::runModal(WWindow* window) {
    const auto& hook = prompts().runModal;
    return hook ? hook(window) : window->execute();
}

void WGameSetup::showError(const String& key) {
    const auto& hook = prompts().error;
    if (hook)
        hook(this, key);
    else
        qelErrorBox(this, key);
}

// Rows are made in the order of client_.players, one for each entry. onKickPlayer relies on this
// when it uses the selected row as an index into that vector, so sorting or filtering the rows
// here would make it pick the wrong player.
void WGameSetup::rebuildRows() {
    const std::int32_t ownId = playerinfo::playerId(client_.ownPlayer);
    // The selection is read before setItems replaces the rows. It is kept as a position and not as
    // a player: if somebody above leaves, the same index points at the next player down.
    const std::int32_t kept = playerList->getSelectedIndex();
    std::vector<WListItem*> rows;
    // It stays -1 when the client's own id is not in the list, and then no row counts as the
    // player's own.
    ownRow_ = -1;
    for (const PlayerInfo& entry : client_.players) {
        if (playerinfo::playerId(entry) == ownId) ownRow_ = static_cast<std::int32_t>(rows.size());
        rows.push_back(new WSetupItem(entry, lobby::slotText(missionHeader_, entry),
                                      lobby::teamText(missionHeader_, entry),
                                      EventCallback(this, &WGameSetup::onRowSelected)));
    }
    playerList->setItems(rows);
    // The host keeps its selection; a player stays on his own row.
    playerList->clearSelection(false);
    playerList->selectIndex(server_ != nullptr ? kept : ownRow_, false);
}

void WGameSetup::onGameInfo(bool) {
    // The mission first, so that the rows name its slots and teams.
    setMission(client_.missionPath);
    rebuildRows();
    if (server_ != nullptr) {
        server_->setHostPlayer(playerinfo::playerId(client_.ownPlayer));
        // The rows may have shifted under the kept selection, so the button is hidden until the
        // host selects a row again.
        kickButton->hide();
    } else {
        readyCheck->setChecked(playerinfo::lobbyReady(client_.ownPlayer) != 0, false);
        waitText1->hide();
        waitText2->hide();
        waitPanel->hide();
    }
    refreshTeamList();
    refreshSlotList();
    colourList->enabled = true;
    refreshColourList();
    buildGameDescription();
}

// Closing with kStart is what tells the caller of execute that a game follows, as opposed to
// kLeave.
void WGameSetup::onGameStarting() { tryClose(kStart); }

void WGameSetup::onChatMessage(std::int32_t, const String&, const String& line, bool) {
    controls::playSound(String("sound/game/guiChat.wav"));
    chatLog->setText(line, 2);
}

void WGameSetup::setMission(const String& path) {
    // onGameInfo comes here on every update, mostly with an unchanged path. Without this return
    // each update would read the mission again, reset the slot and team and send the setup once
    // more.
    if (path == missionPath_) return;
    const bool opening = missionPath_.empty();
    // The path is stored before it is checked, so a mission that cannot be read reports its error
    // once and not on every update. The header is cleared with it, so nothing of the previous
    // mission remains after a failure.
    missionPath_ = path;
    missionHeader_.clear();
    // No settings have arrived yet: nothing to read.
    if (path.empty()) return;
    // The server names the path: only a mission inside the data is read.
    if (!isSafeMissionPath(path) || !World::readMissionInfo(path, missionHeader_)) {
        showError(String("mission_connect"));
        return;
    }
    if (theWorld != nullptr && !missionHeader_.speechFilePath.empty())
        theWorld->loadSpeechFile(missionHeader_.speechFilePath);
    PlayerInfo& own = client_.ownPlayer;
    // A lobby opened again after a game keeps what the player chose for this
    // mission, as his row in the server's list still shows it: resetting the
    // choice here showed "Automatic" beside a row naming his slot.
    const bool reopened =
        opening && (own.slot != 0 || own.team != 0) && choiceFitsMission(missionHeader_, own, client_.players);
    if (reopened) {
        // The choice stands as the server holds it.
    } else if (!localGame_ || missionHeader_.gameType != 0) {
        playerinfo::missionSlot(own) = 0;
        own.team = 0;
    } else {
        // A local game of type 0 has no need to ask: the player gets slot 1 and the first team the
        // mission lists. If it lists none, his team stays as it was.
        playerinfo::missionSlot(own) = 1;
        if (!missionHeader_.playerTeams.empty())
            own.team = static_cast<std::uint16_t>(missionHeader_.playerTeams.front());
    }
    // Sent once the choice is settled in any of the three ways, so the server hears of the slot
    // and team that the lists below will show.
    client_.sendPlayerSetup();
    if (server_ != nullptr) {
        // Only the low four bits of the type are passed on, so 18 would arrive as 2.
        server_->setGameType(static_cast<std::uint32_t>(missionHeader_.gameType) & 0x0Fu);
        server_->setMissionPlayers(missionHeader_.maxPlayers);
        // Remembered only after the mission has been read, so a path that failed does not become
        // the one the next lobby opens with.
        Options::instance().lastMap = path;
    }
    // onGameInfo refreshes these lists again, but openReplay calls setMission directly and depends
    // on the refresh here.
    refreshSlotList();
    refreshTeamList();
}

// The entries depend on the other players as well as on the mission. onSlotChanged hands the
// chosen position back to the lobby rules together with the same data, so the list must be rebuilt
// whenever the players change.
void WGameSetup::refreshSlotList() {
    const lobby::ChoiceList list = lobby::slotList(missionHeader_, client_.ownPlayer, client_.players);
    slotList->setEntries(list.entries);
    slotList->setSelectedIndex(list.shown);
}

void WGameSetup::refreshTeamList() {
    const lobby::ChoiceList list = lobby::teamList(missionHeader_, client_.ownPlayer);
    teamList->setEntries(list.entries);
    teamList->setSelectedIndex(list.shown);
}

void WGameSetup::refreshColourList() {
    const lobby::ColourChoice choice = lobby::colourList(client_.ownPlayer, client_.players);
    std::vector<ColourEntry> colours;
    for (std::int32_t c : choice.numbers) colours.push_back(playerColours(c));
    // The control holds only colours, so the numbers behind them are kept in the same order. If 0,
    // 3 and 5 are on offer, position 1 stands for colour 3. onColourChanged uses this stored list,
    // so a position keeps the meaning it had when it was shown, even if the players have changed
    // since.
    offeredColours_ = choice.numbers;
    colourList->setColors(colours);
    colourList->setSelected(choice.shown);
}

void WGameSetup::buildGameDescription() {
    descriptionList->setText(String(), 0);
    if (Style* style = this->style()) descriptionList->setColor(style->color_consoleGreen, false);
    String description;
    // A local game chooses no squad: in a mission that brings none of its own the player only watches.
    // Said first: under the settings it lay below the pane, where nobody scrolls before Start.
    if (localGame_ && !missionPath_.empty() && missionHeader_.gameType != 0) {
        description += setupText("gameSetupLocalWatch");
        description += "\n\n";
    }
    description += lobby::gameDescription(missionHeader_, client_.settings);
    descriptionList->setText(description, 0);
}

void WGameSetup::onLeaveGame(Event*) { tryClose(kLeave); }

// For a joined player the list is only a display: any click is undone by selecting his own row
// again. For the host the selection decides whether the kick button shows.
void WGameSetup::onRowSelected(Event*) {
    const std::int32_t selected = playerList->getSelectedIndex();
    if (server_ == nullptr) {
        playerList->clearSelection(false);
        playerList->selectIndex(ownRow_, false);
        return;
    }
    // Never offered on the own row: the host cannot kick itself.
    if (selected >= 0 && selected != ownRow_)
        kickButton->show();
    else
        kickButton->hide();
}

void WGameSetup::onKickPlayer(Event*) {
    if (server_ == nullptr) {
        reportWarning(kSetupSource, 387, "Client trying to kick player");
        return;
    }
    const std::int32_t selected = playerList->getSelectedIndex();
    // The index is -1 with nothing selected, and the client's list can have become shorter than
    // the rows on screen.
    if (selected < 0 || static_cast<std::size_t>(selected) >= client_.players.size()) return;
    const PlayerInfo& entry = client_.players[static_cast<std::size_t>(selected)];
    if (playerinfo::playerId(entry) == playerinfo::playerId(client_.ownPlayer)) return;
    // The comparison above goes by player id, but the server is given the transport id, so the two
    // must not be swapped.
    server_->kickPlayer(playerinfo::transportId(entry));
}

void WGameSetup::onReadyChanged(CheckBoxChangeEvent* event) {
    const bool ready = event != nullptr ? event->checked : readyCheck->isChecked();
    controls::playSound(String(ready ? "sound/game/BUTN_ReadyOn.wav" : "sound/game/BUTN_ReadyOff.wav"));
    // sendPlayerSetup takes no arguments, so the flag has to be in the client's own entry before
    // the call. The handlers for team, slot and colour keep the same order.
    playerinfo::lobbyReady(client_.ownPlayer) = ready ? 1 : 0;
    client_.sendPlayerSetup();
}

void WGameSetup::onStartGame(Event*) {
    if (server_ == nullptr) return;
    // A loaded recording takes over the button: it plays without asking whether anyone is ready
    // and without touching the world's settings or the server.
    if (replay_ != nullptr) {
        client_.playReplay(*replay_);
        return;
    }
    // One player who is not ready is enough to stop the start, and the host's own entry is tested
    // like the others.
    for (PlayerInfo& entry : client_.players) {
        if (playerinfo::lobbyReady(entry) == 0) {
            showError(String("net_playersReady"));
            return;
        }
    }
    if (theWorld != nullptr) {
        // The overrides for a local game are applied to the world's settings after the assignment,
        // so the server keeps the rules as the host set them.
        theWorld->gameSettings = server_->settings;
        if (localGame_) theWorld->gameSettings.applySinglePlayerOverrides();
    }
    try {
        // A start that fails with XRuntime shows its message and leaves the lobby open, so the
        // host can change something and try again.
        server_->startGame(false);
    } catch (const XRuntime& error) {
        showError(error.getMessage());
    }
}

void WGameSetup::onChooseMission(Event*) {
    if (server_ == nullptr) return;
    const String start = server_->missionPath.empty() ? String("missions/") : server_->missionPath;
    String chosen;
    if (startState().unrestrictedMissionPaths) {
        // The developer's switch: any file, through the file dialog.
        auto* dialog = new WFileDialog(this, String("Choose mission"), start, false);
        // Cancelling returns before anything is changed, so the old mission and a loaded recording
        // both stay. The dialog must still exist after its modal run, because its result is read
        // from it; the mission browser and the host's box are used in the same way.
        if (runModal(dialog) != DialogResult::kOpen) return;
        chosen = dialog->resultPath();
    } else {
        auto* browser = new WLoadMissionScreen(this, start);
        if (runModal(browser) != kStart) return;
        chosen = browser->path;
    }
    // A recording left in place would make Start play it instead of the mission just chosen.
    replay_.reset();
    // setMission is not called here: the host's own screen follows when the settings reach its
    // client, as it does for the other players.
    server_->missionPath = chosen;
    server_->sendGameSettings(true, 0);
}

void WGameSetup::onServerOptions(Event*) {
    if (server_ == nullptr) return;
    WGameOptionsWindow::LobbyGame game;
    game.hasPointsLimit = missionHeader_.hasPointsLimit();
    game.pointsLimitUnit = pointsLimitUnitText();
    game.localGame = localGame_;
    runModal(new WGameOptionsWindow(this, *server_, game));
}

String WGameSetup::pointsLimitUnitText() const { return lobby::pointsLimitUnitText(missionHeader_); }

void WGameSetup::onHostSettings(Event*) {
    if (server_ == nullptr) return;
    auto* box = new WCreateServerBox(this, server_->sessionName());
    if (runModal(box) != kStart) return;
    // The limit shown to others is the one a join is held to: no more than the mission has places for.
    server_->playerLimit = box->maxClientsBox->getValue();
    // The player limit is stored before sessionLimit is asked, so the announced limit can take the
    // new number into account.
    server_->setSessionInfo(box->nameBox->text(), server_->sessionLimit(), box->passwordBox->text());
}

void WGameSetup::onChatEntered(TextChangedEvent* event) {
    // The text is taken before the box is emptied. Without an event it is read from the box
    // itself, and clearing first would lose the line. An empty line clears the box but sends
    // nothing.
    const String text = event != nullptr ? event->text : chatEdit->text();
    chatEdit->setText(String());
    if (event != nullptr && event->commitKey == 1) chatEdit->focus();
    if (!text.empty()) client_.sendChat(text, 0, EntityHandle());
}

void WGameSetup::onTeamChanged(Event*) {
    lobby::chooseTeam(missionHeader_, client_.ownPlayer, teamList->getSelectedIndex());
    client_.sendPlayerSetup();
}

void WGameSetup::onSlotChanged(Event*) {
    lobby::chooseSlot(missionHeader_, client_.ownPlayer, client_.players, slotList->getSelectedIndex());
    client_.sendPlayerSetup();
}

void WGameSetup::onColourChanged(Event*) {
    lobby::ColourChoice offered;
    offered.numbers = offeredColours_;
    lobby::chooseColour(offered, client_.ownPlayer, colourList->getSelected());
    client_.sendPlayerSetup();
}

// Prepares a recording and leaves the playing to onStartGame. Each check returns before replay_ is
// assigned, so a file that does not load, cannot be parsed or names a refused path leaves the
// current mission and any earlier recording as they were.
void WGameSetup::openReplay() {
    if (server_ == nullptr) return;
    const String path("replays/last.rep");
    auto recording = std::make_unique<Recording>();
    if (!recording->load(path)) return;
    gamemessages::GameInfoMessage info;
    if (!gamemessages::parseGameInfo(recording->gameInfo.data(), static_cast<std::uint32_t>(recording->gameInfo.size()),
                                     info))
        return;
    // The recording names the mission: a path from a file, held to the same rule as the server's.
    if (!isSafeMissionPath(info.missionPath)) {
        showError(String("mission_connect"));
        return;
    }
    replay_ = std::move(recording);
    // Shows the recorded mission in the lobby. The path lives in info and not in the recording, so
    // it is still valid after the move above.
    setMission(info.missionPath);
}

// Stores a factory that opens the lobby and returns its result once it closes. The root is asked
// for at each opening and not at registration, so the main window may be created later. With no
// root window the answer is kLeave, as if the player had left at once.
void registerGameSetupScreen(std::function<WWindow*()> root) {
    clientScreenFactories().gameSetup = [root = std::move(root)](Client& client, Server* server,
                                                                 bool localGame) -> std::int32_t {
        WWindow* parent = root ? root() : nullptr;
        if (parent == nullptr) return WGameSetup::kLeave;
        return (new WGameSetup(parent, client, server, localGame))->execute();
    };
}
