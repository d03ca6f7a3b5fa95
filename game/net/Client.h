#pragma once
// The game-side end of a session. Every game runs through a client and a
// server, even a local one: the client's tick polls the transports and runs
// the World's frame, and it is the tick gate: a tick from the next-frame
// bound on runs only once the command frame for it has arrived. Orders
// become 27-byte commands queued here and sent to the server in batches once
// the game has started; every 16 ticks each machine keeps a checksum record
// and compares it with the host's. The session modes (ClientSession.cpp) run
// the setup screens and the games they start.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common/FrontEndState.h"
#include "engine/event/EventCallback.h"
#include "engine/image/Color.h"
#include "engine/network/NetworkClient.h"
#include "engine/object/Ref.h"
#include "game/net/CommandFrame.h"
#include "game/net/NetCommand.h"
#include "game/net/PlayerInfo.h"
#include "game/net/RecordedInput.h"
#include "game/net/Recording.h"
#include "game/net/Server.h"
#include "game/world/World.h"

class BIStream;
class BOStream;
class CharacterDelta;
class Client;
class Display;
class File;
class Player;
class Status;
class Exception;
class GameWindowRecord;
class InGameWindow;
class WWindow;
class Network;
class WWindowManager;

/// The checksums of one tick: element i belongs to entity-table index i (a
/// host's header request carries one element standing for the whole record).
struct ChecksumRecord {
    std::int32_t tick = 0;
    std::vector<std::int32_t> checksums;
};

/// A screen of a running game that hears of the session's events. It tells
/// its client when it comes and goes, so the client never holds a gone one.
class ClientWindow {
public:
    explicit ClientWindow(Client& client);
    virtual ~ClientWindow();
    ClientWindow(const ClientWindow&) = delete;
    ClientWindow& operator=(const ClientWindow&) = delete;

    virtual void onPlayerLeft(std::int32_t playerId) { (void)playerId; }
    /// A GameInfo arrived; readyReset: it cleared every lobby ready flag.
    virtual void onGameInfo(bool readyReset) { (void)readyReset; }
    /// The start seed arrived: the game is about to be entered.
    virtual void onGameStarting() {}
    /// A chat line: body is the quoted text alone, line the whole shown line.
    virtual void onChatMessage(std::int32_t playerId, const String& body, const String& line, bool team) {
        (void)playerId, (void)body, (void)line, (void)team;
    }
    /// A chat text spoken by a live entity of the World.
    virtual void onEntityChatMessage(std::int32_t playerId, EntityHandle speaker, const String& text) {
        (void)playerId, (void)speaker, (void)text;
    }

    /// The session the window shows; null once the client has ended.
    Client* sessionClient() const { return client_; }

private:
    friend class Client;
    /// Null once the client has ended: a window closed by the client's last
    /// run may be deleted after it.
    Client* client_;
};

class Client : public NetworkClient {
public:
    /// Ticks t with t - 1 a multiple of this keep a checksum record.
    static constexpr std::int32_t kChecksumInterval = 16;
    /// Records kept on each side; older ones are dropped.
    static constexpr std::size_t kMaxChecksumRecords = 32;

    /// Loads the recorded input named by "-playInput", when one was.
    Client();
    ~Client() override;

    // ---- Lockstep ---------------------------------------------------------------
    /// Once per displayed frame: polls the hosted server and the transport,
    /// records or plays input, runs the World's frame at the clock's time and
    /// writes the replay screenshot. The only place the World's frame runs.
    void tick();
    /// Whether the World's current tick may run: ticks below nextFrameTick
    /// need no frame, later ones wait for theirs. Sends queued commands at
    /// most every third tick and compares checksums on the way.
    virtual bool isTickReady();
    /// Executes the frame of the World's current tick (commands, character
    /// changes, the next bound and the seed) and hands it to the recording;
    /// false when the tick has no frame.
    virtual bool executeFrame();
    /// Before each game of a session: the first tick runs without a frame
    /// again, commands may leave at once and nothing of the last game's
    /// orders and checksums is left (forgetLastGameOrders).
    void resetSession();
    /// Drops the frames, checksum records, out-of-sync report and unsent
    /// orders of the last game. Also when the next game's start seed
    /// arrives: frames the host sent before its game ended may arrive after
    /// this player left it, and ticks of the next game count from 1 again.
    void forgetLastGameOrders();
    /// Every screen and wait of a session, each frame: the hosted server's
    /// messages and its wait for silent players, then this client's. A
    /// transport nobody polls loses its peers after its time-out.
    void pollSession();
    /// A frame received from the server, queued in arrival order.
    void receiveFrame(const CommandFrame& frame) { frames_.push_back(frame); }
    std::size_t queuedFrames() const { return frames_.size(); }
    /// Whether a frame of the tick is queued.
    bool hasFrameFor(std::int32_t tick) const;
    /// Command 36: the player leaves the World; the screen hears of it, and a
    /// player still in the list gets a chat line.
    void playerLeft(std::int32_t playerId);
    /// One character change of a frame (a whole CharacterData message),
    /// applied on the same tick on every machine.
    void applyCharacterDelta(const CommandFrame::Block& block);
    /// A frame's data block by its type word: a character change, the match
    /// settings a single-player game's options window sent, a right click on
    /// a squad tab for the mission's triggers, a player's selection or speech
    /// partner, the games won earlier in the session; any other is skipped
    /// with a warning.
    void applyFrameBlock(const CommandFrame::Block& block);
    /// A selection block: the members' selection as the tick reads it.
    void applySelection(const CommandFrame::Block& block);
    /// A speech partner block: the player's partner as the tick reads it.
    void applySpeechPartner(const CommandFrame::Block& block);
    /// A games-won block: each named player's games won before this game.
    void applyGamesWon(const CommandFrame::Block& block);
    /// Formats the text as a chat line of the player (with the player's
    /// colour and name when listed), logs it and hands it to the screen.
    void showChatLine(std::int32_t playerId, const String& text, bool team);
    /// The first open game screen, or null.
    ClientWindow* findClientWindow() const { return windows_.empty() ? nullptr : windows_.front(); }

    /// The engine clock in milliseconds; a headless run injects a simulated one.
    std::function<std::int64_t()> clock;
    /// The display whose screen the replay screenshots take; null: none taken.
    Display* display = nullptr;
    /// The window manager whose input is recorded or played; null: none.
    WWindowManager* windowManager = nullptr;
    /// A screenshot "screenshots/replay/replay%04d.bmp" on every frame.
    bool screenshotEachFrame = false;
    bool replayMode = false;
    RecordedInput recordedInput;
    /// The setup messages of the last game and the frames executed, in
    /// order: what a replay keeps.
    Recording recording;
    /// This game's recording was given up (the World asked for it): no more
    /// frames go in and no replay of it is saved.
    bool recordingStopped = false;
    /// The recording reached what a replay may hold: the game goes on
    /// unrecorded and the replay keeps what came before.
    bool recordingFull = false;
    /// The campaign loop is entering a mission: its squad comes from the
    /// campaign record and the working files, which no recording holds.
    bool campaignMission = false;
    /// The players as the server last sent them.
    std::vector<PlayerInfo> players;
    /// Every chat line shown so far, one per line.
    String chatLog;
    /// The names of the players who left the game being played, in order:
    /// its end screen says so, where a win alone would not tell why.
    std::vector<String> departedPlayers;
    /// Control+T: no floating texts, screen lines or hover labels over the world.
    bool worldViewToggle = false;
    /// Control+M in a game: a developer's switch that nothing reads yet.
    bool developerToggle = false;

    /// Set by the server's start message; no tick runs and no order is queued before it.
    bool started = false;
    /// One tick per frame while set.
    bool singleStep = false;
    /// Frames waiting when more than one, else 0 (and 0 in a replay).
    std::int32_t framesWaiting = 0;
    /// The hosted server, or null.
    Server* server = nullptr;
    /// Ticks below it need no frame: the tick the last frame named as the next one.
    std::int32_t nextFrameTick = 1;

    // ---- Messages ---------------------------------------------------------------
    /// Every server message, by its type word; each is checked against its
    /// size before it is read, and a bad one is dropped with a warning
    /// (ClientReceive.cpp).
    void receiveMessage(const std::uint8_t* data, std::uint32_t size, NetworkPlayerId sender) override;
    void receiveVersion(const std::uint8_t* data, std::uint32_t size);
    void receiveGameSettings(const std::uint8_t* data, std::uint32_t size);
    void receiveKicked();
    void receiveStartSeed(const std::uint8_t* data, std::uint32_t size);
    void receiveStart();
    void receiveOutOfSync(const std::uint8_t* data, std::uint32_t size);
    void receiveChat(const std::uint8_t* data, std::uint32_t size);
    /// Chat to everybody (recipient 0) or to a team.
    void sendChat(const String& text, std::uint16_t recipient, EntityHandle speaker);
    /// Sends the character's collected changes as CharacterData, only when there are any.
    void sendCharacter(CharacterDelta& delta, EntityHandle character);
    /// A right click on the member's squad tab: the mission's triggers hear it
    /// in the tick of the frame that carries it, on every machine and in replays.
    void sendRightClickOnTab(EntityHandle member);
    /// The colour word of chat markup: alpha 255, each channel trunc(c * 255) clamped.
    static std::uint32_t colourWord(float r, float g, float b);
    /// A player colour as chat shows it: a dark one lightened by 0.3 per channel.
    static ColorVector chatColour(const ColorVector& colour);
    /// The chat colours of the client window's style.
    ColorVector consoleSelectColour{1.0f, 1.0f, 1.0f};
    ColorVector consoleGreenColour{0.0f, 1.0f, 0.0f};
    /// Shows a message box with an OK button without waiting; unset: reported.
    std::function<void(const String& text)> messageBox;
    /// The result the client window closed with (16 after an error).
    std::int32_t closeResult = 0;
    /// Detaches the transport, shows "net_lostSession" and closes the in-game
    /// main window (else the client window) with cancel.
    void sessionLost() override;
    /// A frame message; a damaged one ends the session as lost.
    void queueFrame(const std::uint8_t* packet, std::uint32_t size);
    /// The error key of a lost session ("net_lostSession"), empty while the session holds.
    String lostSessionKey;

    // ---- Checksums --------------------------------------------------------------
    /// Message 3: the host's record of a tick; a damaged one is dropped with a warning.
    void queueChecksumFrame(const std::uint8_t* packet, std::uint32_t size);
    /// Compares the first received record that has a local one of its tick,
    /// reports a difference once (OutOfSync, and under "-netcheck" the
    /// differing entities), then drops both sides' records up to that tick.
    void compareChecksums();
    /// One value per entity-table index: the entity's sync state summed from
    /// seed 0, 0 for an empty slot.
    static ChecksumRecord makeChecksumRecord(std::int32_t tick);
    /// The one value that stands for a record in a frame header.
    static std::int32_t wholeStateValue(const ChecksumRecord& record);
    /// Message 207 with the own player's id.
    void sendOutOfSync();
    std::deque<ChecksumRecord> receivedChecksums;
    std::deque<ChecksumRecord> localChecksums;
    bool outOfSyncReported = false;
    /// The server's id of this client's player.
    std::int32_t ownPlayerId = 0;

    // ---- Replays -----------------------------------------------------------------
    /// Makes the folder "replays" and writes "last.inp" when input is being
    /// recorded, else "last.rep"; each replaces its file only once written
    /// whole. False when the write failed.
    bool saveLastReplay();
    /// Sets up a played replay: drops the frames and setup data of an earlier
    /// game, enters the recording's mission as joined and started, and queues
    /// a copy of every recorded frame. The game window, run afterwards, plays
    /// them one tick per frame; the recording may be the client's own.
    void playReplay(const Recording& played);

    // ---- Session modes (ClientSession.cpp) ----------------------------------------
    enum Mode : std::int32_t { SinglePlayerMode = 0, MultiplayerMode = 1, EditorMode = 2, CampaignMode = 3 };
    /// Runs a session of the mode and returns when the player leaves it.
    void start(std::int32_t mode);
    void startSinglePlayer();
    void joinMultiplayer();
    void startEditor();
    void playCampaign();
    /// One mission started directly (the tutorial, the mission named at start-up).
    void playMission(const String& path);
    /// A game a lobby program started, over its transport.
    void runLobbyLaunch(Network* transport);
    void setupLobbySession(Network* transport);
    /// A local server on a loopback session that this client joins.
    void hostLocalServer();
    void prepareDirectPlay();
    /// Attaches a network transport made by directPlayTransport; none without it.
    void connectDirectPlay(const String& connectArgument);
    // ---- Games between machines (ClientNetworkGame.cpp) -----------------------------
    /// Hosts a game on a transport made by directPlayTransport beside the
    /// loopback one of this client, and joins it; the server's remote
    /// players arrive through the transport. Throws XNetwork when it cannot host.
    void hostNetworkGame(const String& name, std::int32_t maxPlayers, const String& password);
    /// Joins the game hosted at the address ("host[:port]") through a
    /// transport made by directPlayTransport and sends this player's setup.
    void joinNetworkGame(const String& address, const String& password);
    /// The transport of the hosted game's remote players, or null.
    Network* hostedTransport() const { return hostedTransport_.get(); }
    /// Deletes the server held so far and keeps the new one.
    void setServer(std::unique_ptr<Server> hosted);
    /// Drops frames, checksum records and setup data, detaches the transport
    /// and deletes the hosted server; the command queue stays.
    void shutdownSession();
    /// Squad selection, then the mission; in a network game also without a
    /// squad, watching.
    void runGame();
    // ---- Mission entry and spawning (ClientMission.cpp) ----------------------------
    /// Squad selection: true when the player went on; a local game chooses none.
    bool prepareSquad();
    /// Loads the mission, applies the settings, has the World accept every
    /// player, sends the squad and runs the in-game main window.
    void enterMission();
    /// Appends the blob of a live character to the squad to send.
    void addCharacterBlob(EntityHandle character);
    /// Kind 1 with the ".chr" path of a ready-made character, else kind 0
    /// with the character file written into memory.
    static void writeCharacterBlob(EntityHandle character, std::vector<std::uint8_t>& blob);
    /// The file a received blob stands for; null for a blob that names no
    /// ready-made character, a missing file or bytes that are no character file.
    static Ref<File> openCharacterBlob(const std::uint8_t* blob, std::size_t size);
    /// Message 204 with the own player's id and the squad; empties the squad.
    void sendSetupStrings();
    void receiveSetupStrings(const std::uint8_t* data, std::uint32_t size);
    /// The three spawning passes, then the World's own spawning.
    void spawnPlayers();
    /// A character file the squad selection offers, loaded into the World; 0:0 when none.
    virtual EntityHandle loadSquadCandidate(const String& path);
    /// One spawning attempt of a pass: the World's.
    virtual bool spawnPlayer(const PlayerInfo& entry, World::SquadList& squad, bool exactSlot, bool requireTeam);
    /// Builds the in-game main window and runs it until the game ends.
    std::int32_t runGameWindow();
    /// The observer's player list and the triggers before the first tick,
    /// then a replay's squads, then the window's modal run.
    std::int32_t runGameWindowOn(InGameWindow& window);
    /// The in-game main window while it runs, else null.
    InGameWindow* gameMainWindow() const { return gameWindow_; }
    /// The in-game main window tells the client when it comes (itself) and
    /// when it goes (null).
    void setGameMainWindow(InGameWindow* window) { gameWindow_ = window; }
    /// Creates (true) or closes (false) the player list on the window
    /// manager through the screen factories; a list before the start
    /// message is the connect list. Without a factory nothing is shown.
    void showPlayerList(bool show);
    /// The open player list, or null.
    WWindow* playerList() const;
    /// The view timer's callback: the view onto the viewing player's leader.
    void centreOnLeader();
    /// Sends Ready once the view has settled after spawning.
    void checkViewSettled();
    void sendReady();
    bool isLocalPlayer(const Player* player) const;
    PlayerInfo* findPlayerById(std::int32_t playerId);
    /// Where the mission load reports its progress; null: nowhere.
    Status* loadStatus = nullptr;
    /// The characters the squad selection offers, rebuilt by prepareSquad.
    std::vector<EntityHandle> availableCharacters;
    /// The blobs of the chosen squad, in choice order.
    std::vector<std::vector<std::uint8_t>> outgoingSetup;
    /// Per player of the last SetupStrings: its id and the files of its squad.
    struct SetupElement {
        std::int32_t playerId = 0;
        std::vector<Ref<File>> files;
    };
    std::vector<SetupElement> receivedSetup;
    /// A replay's setup strings, spawned once the triggers before the first
    /// tick have run, in the order a live game takes.
    std::optional<std::vector<std::uint8_t>> replaySetupStrings_;
    /// Ready sent for this game.
    bool readySent = false;
    /// Members in the squad this player sent for this game.
    std::size_t sentSquadSize = 0;
    /// The server played that squad as none: the player is told at the next frame.
    bool squadRefused = false;
    /// When the view timer fires (engine milliseconds); -1 while unarmed.
    std::int64_t viewTimerDue = -1;
    void sendPlayerSetup();
    /// Asked to close: unless a mission is loading the title menu opens.
    void tryClose();
    /// The player leaves the running game through its menu. A network game's
    /// session ends here at once, so the others hear of it as of a closed
    /// process (a host's players lose the session; a joiner's entry passes to
    /// the computer and the game goes on), and the session loop ends instead
    /// of going back to a lobby nobody is in. A local game has nobody to tell.
    void leaveGame();
    /// The client window closes; the session loops end.
    void close() { closing_ = true; }
    bool isClosing() const { return closing_; }
    /// Shows an error over the client window.
    void showError(const Exception& error);

    String missionPath;
    /// The server's game settings; their first word holds the start seed.
    GameSettings settings;
    PlayerInfo ownPlayer;
    bool staySession = false;
    bool spawned = false;
    bool setupReceived = false;
    bool joined = false;
    bool localGame = false;
    bool loading = false;
    std::uint8_t serverStartingAtJoin = 255;
    /// The calendar clock whose seconds pick the random death picture.
    CalendarClock calendar = systemCalendarSeconds;
    /// What the front end installs: the title menu (the front end's own by
    /// default), the error box over its screen, the network transport of a join.
    std::function<void()> openTitleMenu = [] { ::openTitleMenu(); };
    std::function<void(const Exception&)> errorBox;
    std::function<Ref<Network>()> directPlayTransport;

    // ---- Outgoing commands ------------------------------------------------------
    /// Puts the actor's index into the command and queues it; false (nothing
    /// queued) before the start message.
    bool queueCommand(EntityHandle actor, NetCommand command);
    /// Sends every queued command to the server (batches of at most a frame's
    /// worth), then the waiting selection and speech partner, and empties them.
    void sendCommands();
    const std::vector<NetCommand>& commandQueue() const { return commandQueue_; }
    std::int32_t lastSendTick = 0;
    /// The orders no tick has run yet (the queued commands and blocks, the
    /// received frames, the hosted server's pending frame once it has taken
    /// what this client sent), for a saved game to go on with them.
    void writeOrdersInFlight(BOStream& out);
    /// Puts them back in place of this client's and its server's; false
    /// (nothing changed) when the record is damaged.
    bool readOrdersInFlight(BIStream& in);
    /// The player's squad as the interface has it selected, sent with the next
    /// commands and applied at the start of a tick on every machine; a later
    /// call replaces an unsent one. False (nothing queued) before the start
    /// message and in a replay.
    bool queueSelection(const Player& player);
    /// The selection block the next send carries; empty when none waits.
    const std::vector<std::uint8_t>& pendingSelection() const { return pendingSelection_; }
    /// The player's speech partner (null: none), sent and applied as the
    /// selection is; false (nothing queued) before the start message, in a
    /// replay, or for a player outside the World.
    bool queueSpeechPartner(const Player& player, EntityHandle partner);
    /// The speech partner block the next send carries; empty when none waits.
    const std::vector<std::uint8_t>& pendingSpeechPartner() const { return pendingSpeechPartner_; }

    // ---- Command builders: one per order; none validates its arguments -----
    bool queueSimpleCommand(EntityHandle actor, std::uint8_t opcode);
    bool queueItemValueCommand(EntityHandle actor, EntityHandle secondary, std::uint32_t value, std::uint8_t opcode);
    /// modifiers: the input modifier word; bits 11, 3 and 6 become flags 0, 1 and 2.
    bool queueMoveTo(EntityHandle actor, const Vector3& position, std::uint16_t modifiers);
    bool queueAttack(EntityHandle actor, EntityHandle target, bool flagA, std::uint32_t value, bool flagB);
    bool queueUseEntity(EntityHandle actor, EntityHandle entity, std::uint32_t value, bool flag);
    bool queueUseItemOn(EntityHandle actor, EntityHandle item, EntityHandle target, bool flag);
    bool queueDropItem(EntityHandle actor, EntityHandle item, std::uint32_t count);
    bool queueEquipItem(EntityHandle actor, EntityHandle item, std::uint32_t slot);
    bool queueUnequipItem(EntityHandle actor, EntityHandle item);
    bool queueSetActiveHand(EntityHandle actor, std::uint32_t hand);
    bool queueCycleWeaponMode(EntityHandle actor, EntityHandle weapon, bool flag);
    bool queueSetSentryMode(EntityHandle actor, std::uint32_t mode);
    bool queueSetSentryAccuracy(EntityHandle actor, std::uint32_t value);
    bool queueSetSentryLocation(EntityHandle actor, std::uint32_t value);
    bool queueAttackPosition(EntityHandle actor, const Vector3& position, bool flag);
    bool queueReload(EntityHandle actor, EntityHandle weapon);
    bool queueGiveItemTo(EntityHandle actor, EntityHandle target, EntityHandle item, std::uint32_t count);
    bool queueTakeItemFrom(EntityHandle actor, EntityHandle target, EntityHandle item, std::uint32_t count);
    /// Queues only when the target's inventory holds an item.
    bool queueTakeAllFrom(EntityHandle actor, EntityHandle target);
    bool queueUseSkillOn(EntityHandle actor, EntityHandle target, std::uint32_t skill, bool flag);
    bool queueTalkTo(EntityHandle actor, EntityHandle target, bool flag);
    bool queueTransferItemWith(EntityHandle actor, EntityHandle target, EntityHandle item, std::uint32_t count);
    bool queueStealItem(EntityHandle actor, EntityHandle target, EntityHandle item, std::uint32_t count);
    bool queueSetTrapTimer(EntityHandle trap, EntityHandle actor, std::uint32_t seconds);
    bool queueSetTrapCounter(EntityHandle trap, EntityHandle actor, std::uint32_t count);
    /// value: its low 8 bits are sent.
    bool queueSetTargetedShot(EntityHandle actor, EntityHandle weapon, std::uint32_t value);
    bool queueOverwatch(EntityHandle actor);
    bool queueDisembark(EntityHandle actor, const Vector3& position);

private:
    friend class ClientWindow;

    /// Writes the display's screen for the World's frame counter.
    void writeReplayScreenshot();
    /// The local record of a checksum tick; a host also hands it to its server.
    void recordChecksums(std::int32_t tick);

    /// A command with a target and an item, queued only for a count above 0.
    bool queueItemCount(std::uint8_t opcode, EntityHandle actor, EntityHandle target, EntityHandle item,
                        std::uint32_t count);

    /// The end-of-game picture of the outcome; a lobby launch never draws the death picture.
    String endPicture(bool randomDeath) const;
    /// Shows the end-of-game screen when the mission has an outcome; false when none.
    bool showOutcome(bool randomDeath);

    std::deque<CommandFrame> frames_;
    /// A saved game gave back this game's orders and frames: the start seed
    /// that follows the load must keep them.
    bool ordersRestored_ = false;
    std::vector<ClientWindow*> windows_;
    std::unique_ptr<Server> hostedServer_;
    Ref<Network> hostedTransport_;
    /// The in-game main window while it runs; it clears this as it goes.
    InGameWindow* gameWindow_ = nullptr;
    /// The stand-in record while it is the game window: the client fires its timers.
    GameWindowRecord* gameRecord_ = nullptr;
    /// Names the open player list; the window manager owns it, and the
    /// record empties itself when the list is deleted.
    EventCallback playerListWatch_;
    bool closing_ = false;
    std::vector<NetCommand> commandQueue_;
    std::vector<std::uint8_t> pendingSelection_;
    std::vector<std::uint8_t> pendingSpeechPartner_;
};
