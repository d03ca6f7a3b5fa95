#pragma once
// The transport layer as the game sees it: a transport carries opaque
// messages between one host and its clients and reports what happens to a
// Handler. Transports run no threads: everything, handler calls included,
// happens inside poll on the owner's thread.

#include <cstdint>
#include <vector>

#include "engine/object/Object.h"
#include "engine/string/String.h"

/// A remote player as a transport names it: the transport kind in the top
/// byte and a serial below it, so the value fits the 32-bit slot of a player
/// entry. 0 is nobody: the server in what a client receives, every player in
/// a host's sends.
using NetworkPlayerId = std::uint32_t;

/// Which transport made an identifier or a session. A server hands the same
/// identifier to every transport it owns; each ignores other kinds.
enum class NetworkKind : std::uint8_t {
    None = 0,
    Loopback = 1,
    DirectPlay = 2,
};

/// The identifier of the given kind and serial (the serial keeps its low 24 bits; 0 becomes 1).
NetworkPlayerId makeNetworkPlayerId(NetworkKind kind, std::uint32_t serial);
/// The kind byte of an identifier; None for 0.
NetworkKind networkPlayerKind(NetworkPlayerId id);
/// The serial after serial in the 24-bit range, skipping 0.
std::uint32_t nextNetworkSerial(std::uint32_t serial);

/// The text keys of XNetwork; the catching screen looks them up.
namespace networkErrors {
inline constexpr const char* kParams = "gen_Cparams";
inline constexpr const char* kNoNetwork = "net_CnoNetwork";
inline constexpr const char* kNotConnected = "net_CnotConnected";
inline constexpr const char* kHasLocalServer = "net_ChasLocalServer";
inline constexpr const char* kNoLocalServer = "net_CnoLocalServer";
inline constexpr const char* kHasLocalClient = "net_ChasLocalClient";
inline constexpr const char* kInvalidOpServer = "net_CinvalidOpServer";
inline constexpr const char* kInvalidSession = "net_CinvalidSession";
inline constexpr const char* kIncorrectPassword = "net_incorrectPassword";
}  // namespace networkErrors

class Network : public Object {
public:
    /// Receives what a transport reports, always from inside its poll.
    class Handler {
    public:
        virtual ~Handler();
        /// A remote player entered the hosted session (host side only).
        virtual void playerJoined(NetworkPlayerId player) = 0;
        /// That player left or was removed; the identifier means nobody after the call.
        virtual void playerLeft(NetworkPlayerId player) = 0;
        /// The session ended under this side.
        virtual void sessionLost() = 0;
        /// One message of at least 4 bytes, valid during the call only; the
        /// sender is set on a host and 0 on a client.
        virtual void receiveMessage(const std::uint8_t* data, std::uint32_t size, NetworkPlayerId sender) = 0;
    };

    /// A session found by getSessions.
    class Session {
    public:
        Session() = default;
        Session(const Session&) = default;
        Session& operator=(const Session&) = default;
        virtual ~Session();
        /// A heap copy of the whole session, owned by the caller.
        virtual Session* clone() const = 0;
        /// Whether both describe the same hosted session.
        virtual bool equals(const Session& other) const = 0;

        NetworkKind kind = NetworkKind::None;
        String name;
        bool passwordRequired = false;
        std::int32_t currentPlayers = 0;
        /// 0: no limit.
        std::int32_t maxPlayers = 0;
        /// Set by the host; bit 0 of the first word says a game has started.
        std::uint32_t userData[4] = {0, 0, 0, 0};
    };

    Network() = default;

    /// True when a lobby started the program and left connection settings.
    virtual bool isLobbyLaunched() const = 0;
    /// Opens the session the lobby prepared and sets the handler.
    virtual bool lobbyConnect(Handler* handler) = 0;
    /// The player name the lobby prepared; empty when none.
    virtual String lobbyPlayerName() const = 0;
    /// Makes the transport usable.
    virtual void init(const String& connectArgument) = 0;
    /// Closes, then releases what init made.
    virtual void uninit() = 0;
    /// Opens a new session as its host; the handler hears of players and messages from now on.
    virtual void hostSession(const String& name, std::int32_t maxPlayers, const String& password, Handler* handler) = 0;
    /// Enters an existing session (null: the one the transport finds) as a client.
    virtual void joinSession(const String& password, const Session* session, Handler* handler) = 0;
    /// Leaves or ends the session; this side's handler hears nothing of it.
    virtual void close() = 0;
    /// Fills the list with the sessions now visible; they stay the transport's until its next search.
    virtual void getSessions(std::vector<const Session*>& sessions) = 0;
    /// Changes the hosted session's description; userData is four words or null.
    virtual void setSessionInfo(const String& name, std::int32_t maxPlayers, const String& password,
                                const std::uint32_t* userData) = 0;
    /// Queues one message for the receiver (0: the server on a client, every player on a host).
    /// Outside a session it answers true and sends nothing.
    virtual bool send(const void* data, std::uint32_t size, NetworkPlayerId receiver, bool guaranteed) = 0;
    /// Handles at most one pending event or message; true when it handled one.
    virtual bool poll() = 0;
    /// Estimated latency in milliseconds.
    virtual std::int32_t latency() = 0;
    /// Removes a remote player from the hosted session.
    virtual void kickPlayer(NetworkPlayerId player) = 0;
    /// The kind of the identifiers this transport makes (and the only kind its send accepts).
    virtual NetworkKind kind() const = 0;

    const String& sessionName() const { return sessionName_; }
    const String& password() const { return password_; }
    const String& connectArgument() const { return connectArgument_; }
    bool isInitialised() const { return initialised_; }
    bool isHosting() const { return hosting_; }
    bool isInSession() const { return inSession_; }

protected:
    // A transport's destructor closes and uninitialises through its own
    // operations: the base cannot, its derived part is gone by then.
    ~Network() override;

    String sessionName_;
    String password_;
    String connectArgument_;
    bool initialised_ = false;
    bool hosting_ = false;
    bool inSession_ = false;
    bool lobbyLaunched_ = false;
};
