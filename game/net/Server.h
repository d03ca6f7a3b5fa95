#pragma once
// The authority of a game session, run by the hosting player's program. It
// walks players through the lobby handshake, then runs the lockstep clock:
// it keeps only the commands and character changes each sender owns and
// sends one command frame to every player each frame interval. It relays
// chat and out-of-sync reports. Every received message is checked against
// its size before anything is read from it.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "common/Options.h"
#include "engine/network/NetworkServer.h"
#include "game/net/CommandFrame.h"
#include "game/net/FrameSeed.h"
#include "game/net/GameMessages.h"
#include "game/net/PlayerInfo.h"

class BIStream;
class BOStream;
class World;

class Server : public NetworkServer {
public:
    /// The highest team number: teams index the nine team records.
    static constexpr std::uint16_t kMaxTeam = 8;

    Server();
    ~Server() override;

    // ---- Transport events -------------------------------------------------------
    void playerJoined(NetworkPlayerId transportId) override;
    void playerLeft(NetworkPlayerId transportId) override;
    void sessionLost() override {}
    void receiveMessage(const std::uint8_t* data, std::uint32_t size, NetworkPlayerId transportId) override;
    /// Sends Kicked to the player, handles it as gone and has the transports
    /// drop its connection. 0 (everybody) and the host's own entry are refused.
    void kickPlayer(NetworkPlayerId transportId) override;

    // ---- The lobby's calls ----------------------------------------------------------
    /// Appends the entry with the next player identifier and colour 2; 0 when the list is full.
    std::int32_t addPlayer(const PlayerInfo& entry);
    /// Sends GameInfo (201) to the player, or to everybody for 0; resetReady
    /// first makes only the host ready.
    void sendGameSettings(bool resetReady, NetworkPlayerId recipient);
    void setHostPlayer(std::int32_t playerId);
    /// Starts the game; unless forced, throws XNetwork "net_playersReady"
    /// while a human player is not ready. Every Ready but the host's is
    /// cleared: the next game wants each joiner's tick again.
    void startGame(bool force);
    /// Back to the lobby for the next game of the session.
    void resetLobby();
    /// Keeps the games won that each player of the World reached in the game
    /// just played, for the session's next games. A game that never ran its
    /// first tick (where the earlier count arrived) changes nothing.
    void keepGamesWon(const World& world);
    void broadcastStart();
    /// Seconds a starting game waits for every player's setup string, and
    /// then again for every Ready, before it goes on without the silent ones.
    static constexpr std::int64_t kStartWaitSeconds = 60;
    /// That wait in wall-clock milliseconds; a test's host may wait less.
    std::int64_t startWaitMs = kStartWaitSeconds * 1000;
    /// Called every frame with the wall clock in milliseconds: a player who
    /// keeps a starting game waiting past startWaitMs is dropped as a player
    /// who left, and the others go on.
    void dropSilentPlayers(std::int64_t nowMs);
    /// Publishes the four session words to every transport.
    void publishSessionInfo();
    /// Stores the game type in bits 1-4 of the first session word and publishes it.
    void setGameType(std::uint32_t type);
    /// One checksum becomes the pending frame's checksum request; otherwise
    /// message 3 goes to everybody.
    void sendChecksumFrame(const std::vector<std::int32_t>& checksums, std::int32_t tick);

    // ---- Lockstep ---------------------------------------------------------------------
    /// Called by the World's frame every frame; sends the pending frame every
    /// frameInterval ticks while the game runs. The third argument is not used.
    virtual void tick(float elapsedSeconds, bool singleStep, std::int32_t worldTick);

    /// "<SSG>" version 1: time, tickLength, nextTickTime, tick, nextFrameTick.
    void writeSaveState(BOStream& out) const;
    /// Reads "<SSG>" of any version into the clock; answers the nextFrameTick
    /// read, 0 (nothing more read) when the tag differs.
    std::int32_t readSaveState(BIStream& in);

    // ---- State ---------------------------------------------------------------------------
    String missionPath;
    GameSettings settings;
    float time = 0.0f;
    float tickLength = 0.07f;
    float nextTickTime = 0.0f;
    std::int32_t serverTick = 0;
    /// The tick of the next command frame the server sends.
    std::int32_t nextFrameTick = 1;
    /// Ticks between two frames: 2, 4, 8 or 16.
    std::int32_t frameInterval = 4;
    std::int32_t hostPlayerId = 0;
    bool starting = false;
    bool running = false;
    CommandFrame pendingFrame;
    /// The options window's match settings for the next frame, as a data block
    /// (its type word, then the 88 stored bytes).
    void queueGameSettings(const GameSettings& settings);
    /// One per player's message 204, without the type word, in arrival order.
    std::vector<gamemessages::Bytes> setupStrings;
    /// SetupStrings went out for this game: it goes out once per game.
    bool setupStringsSent = false;
    /// The points of the squad a setup string (without its type word) would
    /// spawn, counted as the squad selection counts them. The characters are
    /// read into a World of the server's own: the game's World gets no
    /// entity, serial or random draw from it.
    std::int64_t squadPoints(const std::uint8_t* setupString, std::size_t size);
    std::vector<PlayerInfo> players;
    /// The games each player of the session has won, by player identifier:
    /// every game's first frame carries them to every machine alike.
    std::map<std::int32_t, std::int32_t> gamesWon;
    std::int32_t nextPlayerId = 1;
    /// 0: no limit.
    std::int32_t playerLimit = 0;
    /// The places of the lobby's mission (0: none chosen yet).
    std::int32_t missionPlayers = 0;
    /// The smaller of playerLimit and the mission's places (0: no limit):
    /// what the session shows in the game lists and holds joins to.
    std::int32_t sessionLimit() const;
    /// The lobby chose a mission with this many places; the session's shown
    /// limit follows.
    void setMissionPlayers(std::int32_t places);
    /// Bit 0 of the first word: the game has started; bits 1-4: the game type.
    std::uint32_t sessionInfo[4] = {0, 0, 0, 0};

    /// The seconds of the calendar the start message's seed comes from.
    CalendarClock clock = systemCalendarSeconds;
    /// The seed of the frame sent at a tick. It depends on the tick alone,
    /// as in a local game: a network game, its replay and a game continued
    /// from a save draw the same numbers however fast the clock ran.
    static std::int32_t seedFor(std::int32_t tick);

    /// The entry of the connection, or null.
    PlayerInfo* findByTransport(NetworkPlayerId transportId);
    PlayerInfo* findByPlayerId(std::int32_t playerId);

protected:
    /// A fresh 15-bit seed from the clock, for the start message.
    std::int32_t freshSeed() const { return seedFromTime(clock ? clock() : 0); }
    /// Sends the pending frame for the tick and resets it.
    void sendPendingFrame(std::int32_t tick, std::int32_t nextTick);

private:
    void acceptCommandBatch(const std::uint8_t* data, std::uint32_t size, NetworkPlayerId transportId);
    void receiveCharacterData(const std::uint8_t* data, std::uint32_t size, NetworkPlayerId transportId);
    /// A client's right click on a member's tab, into the next frame when the member is the sender's.
    void receiveRightClickOnTab(const std::uint8_t* data, std::uint32_t size, NetworkPlayerId transportId);
    /// Passes a selection on in the next frame, naming only the sender's own members.
    void receiveSelection(const std::uint8_t* data, std::uint32_t size, NetworkPlayerId transportId);
    /// Passes a speech partner on in the next frame when it names the sender's own player.
    void receiveSpeechPartner(const std::uint8_t* data, std::uint32_t size, NetworkPlayerId transportId);
    void receivePlayerSetup(const std::uint8_t* data, std::uint32_t size, NetworkPlayerId transportId);
    void receiveSetupString(const std::uint8_t* data, std::uint32_t size, NetworkPlayerId transportId);
    void receiveReady(std::uint32_t size, NetworkPlayerId transportId);
    void receiveOutOfSync(std::uint32_t size, NetworkPlayerId transportId);
    void relayChat(const std::uint8_t* data, std::uint32_t size, NetworkPlayerId transportId);
    /// Whether the World's entity at the index is a live entity of the sender's player.
    bool ownsEntity(std::uint32_t index, NetworkPlayerId transportId) const;
    void normalisePlayer(PlayerInfo& entry);
    bool checkSetupStrings();
    bool checkAllReady();
    void sendTo(const gamemessages::Bytes& message, NetworkPlayerId recipient);
    /// The player of the entry leaves a game that has started: its entry stays,
    /// held by the computer; the World hears of it in the first frame.
    void leaveStartedGame(PlayerInfo& entry);
    /// Queues PlayerLeft for the player's first member into the pending frame, or
    /// for its id (flag 0, the id as value) when it has no squad.
    void queueLeaving(std::int32_t playerId);
    /// Queues the games won so far by the players of the starting game into its first frame.
    void queueGamesWon();

    /// Players who left after their squads spawned and before the start,
    /// whose leaving goes into the first frame.
    std::vector<std::int32_t> leftBeforeStart_;
    /// What the starting game waits for (0: setup strings, 1: Ready; -1:
    /// nothing) and since when.
    int waitStage_ = -1;
    std::int64_t waitSinceMs_ = 0;

    /// Where squadPoints reads the characters; made on first use.
    std::unique_ptr<World> countingWorld_;
};
