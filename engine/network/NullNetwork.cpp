/*
 * Carries messages between a host and a client in the same program, without sockets. Two file-wide
 * pointers name the hosting transport and the local client; hosting and joining set them, closing
 * clears them, and sending uses them to find the other side. Messages and session events become
 * entries in the other side's queue, and its handler hears of them when that side polls, one entry
 * per call. A transport must be initialised before it hosts or joins. Nothing here locks, so both
 * sides must run on one thread or be kept apart by their callers.
 */
#include "engine/network/NullNetwork.h"

#include <utility>

#include "engine/exception/Exception.h"
#include "engine/report/ErrorReporter.h"

namespace {

constexpr const char* kNullNetworkSource = "network/null_network";
constexpr long kKickLine = 343;

// These pointers own nothing. close clears them when they name the closing transport, and the
// destructor gets there through uninit, so neither outlives its object.
NullNetwork* gLocalServer = nullptr;
NullNetwork* gLocalClient = nullptr;
// Runs on across sessions, so a client that leaves and joins again gets a new identifier.
std::uint32_t gPeerSerial = 0;

NullNetwork::NullSession& loopbackSession() {
    static NullNetwork::NullSession session;
    return session;
}

void refreshLoopbackSession(const NullNetwork* server) {
    NullNetwork::NullSession& session = loopbackSession();
    session.kind = NetworkKind::Loopback;
    session.name = server->sessionName();
    session.server = server;
}

}  // namespace

Network::Session* NullNetwork::NullSession::clone() const { return new NullSession(*this); }

bool NullNetwork::NullSession::equals(const Session& other) const { return other.kind == NetworkKind::Loopback; }

Ref<NullNetwork> NullNetwork::create() { return Ref<NullNetwork>::adopt(new NullNetwork()); }

const NullNetwork* NullNetwork::localServer() { return gLocalServer; }

const NullNetwork* NullNetwork::localClient() { return gLocalClient; }

void NullNetwork::resetForTests() {
    gLocalServer = nullptr;
    gLocalClient = nullptr;
    gPeerSerial = 0;
    loopbackSession() = NullSession();
}

NullNetwork::~NullNetwork() { uninit(); }

String NullNetwork::className() const { return String("NullNetwork"); }

bool NullNetwork::isLobbyLaunched() const { return false; }

bool NullNetwork::lobbyConnect(Handler*) { return true; }

String NullNetwork::lobbyPlayerName() const { return String(); }

void NullNetwork::init(const String&) {
    // Initialising a transport that is in a session ends that session first.
    close();
    initialised_ = true;
}

void NullNetwork::uninit() {
    close();
    initialised_ = false;
}

void NullNetwork::hostSession(const String& name, std::int32_t, const String& password, Handler* handler) {
    if (!initialised_) throw XNetwork(networkErrors::kNotConnected);
    if (gLocalServer != nullptr) throw XNetwork(networkErrors::kHasLocalServer);
    // Comes after the checks, so a refused call changes nothing, and before the fields are set,
    // since it clears them. It also drops what an earlier time as client left behind, such as an
    // unread SessionLost entry.
    close();
    sessionName_ = name;
    password_ = password;
    handler_ = handler;
    refreshLoopbackSession(this);
    gLocalServer = this;
    inSession_ = true;
    hosting_ = true;
}

void NullNetwork::joinSession(const String& password, const Session* session, Handler* handler) {
    if (!initialised_) throw XNetwork(networkErrors::kNotConnected);
    if (gLocalServer == nullptr) throw XNetwork(networkErrors::kNoLocalServer);
    if (gLocalClient != nullptr) throw XNetwork(networkErrors::kHasLocalClient);
    if (hosting_) throw XNetwork(networkErrors::kInvalidOpServer);
    if (session != nullptr && session->kind != NetworkKind::Loopback) throw XNetwork(networkErrors::kInvalidSession);
    // A refused client stays the local client until it closes.
    gLocalClient = this;
    // Case does not count: "Secret" opens a session whose password is "secret".
    if (password.compareNoCase(gLocalServer->password_) != 0) throw XNetwork(networkErrors::kIncorrectPassword);
    inSession_ = true;
    handler_ = handler;
    hosting_ = false;
    host_ = gLocalServer;
    // The client is in the session from here on, but the host learns of it, and gives it an
    // identifier, when it polls this entry.
    gLocalServer->append(Entry{PeerJoined, {}});
}

void NullNetwork::close() {
    if (hosting_) {
        // Only the client in this host's session loses it, and only once: a
        // client left over from an earlier host has nothing to lose here.
        if (gLocalClient != nullptr && gLocalClient->host_ == this) {
            gLocalClient->host_ = nullptr;
            // Goes behind the messages already queued, so the client still reads those before it
            // hears of the loss. Its in-session flag stays set until it closes, which is what lets
            // it poll them.
            gLocalClient->append(Entry{SessionLost, {}});
        }
    } else if (gLocalClient == this && gLocalServer != nullptr) {
        // Only the local client announces its leaving: a transport that never
        // joined must not make the host drop the client it has.
        gLocalServer->append(Entry{PeerLeft, {}});
    }
    inSession_ = false;
    hosting_ = false;
    if (gLocalServer == this) gLocalServer = nullptr;
    if (gLocalClient == this) gLocalClient = nullptr;
    if (loopbackSession().server == this) loopbackSession().server = nullptr;
    // Entries this side has not polled are lost; those it sent stay in the other side's queue.
    queue_.clear();
    peer_ = 0;
    host_ = nullptr;
    handler_ = nullptr;
}

void NullNetwork::getSessions(std::vector<const Session*>& sessions) {
    // Cleared before the check, so a search that throws also leaves an empty list.
    sessions.clear();
    if (hosting_ || gLocalServer == nullptr) throw XNetwork(networkErrors::kInvalidOpServer);
    refreshLoopbackSession(gLocalServer);
    // Every search answers this same shared object. The pointer stays valid, but the next host or
    // search rewrites what it points to.
    sessions.push_back(&loopbackSession());
}

void NullNetwork::setSessionInfo(const String& name, std::int32_t, const String& password, const std::uint32_t*) {
    if (!inSession_ || !hosting_) return;
    sessionName_ = name;
    password_ = password;
}

bool NullNetwork::send(const void* data, std::uint32_t size, NetworkPlayerId receiver, bool) {
    if (!inSession_) return true;
    if (receiver != 0 && networkPlayerKind(receiver) != NetworkKind::Loopback) return false;
    // The receiver does not choose the target: zero and any loopback identifier both lead to the
    // one other side.
    NullNetwork* peer = hosting_ ? gLocalClient : gLocalServer;
    if (peer == nullptr) return false;
    if (data == nullptr && size != 0) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    Entry entry{Data, {}};
    // Null data with size 0 is accepted and queued as an empty entry, which the other side
    // consumes without a handler call.
    if (size != 0) entry.bytes.assign(bytes, bytes + size);
    peer->append(std::move(entry));
    return true;
}

bool NullNetwork::poll() {
    if (!inSession_ || queue_.empty()) return false;
    // The entry leaves the queue before the handler runs: the handler may
    // close this transport or even release its last reference.
    const Entry entry = std::move(queue_.front());
    queue_.pop_front();
    Handler* handler = handler_;
    if (entry.kind == PeerJoined && hosting_ && peer_ == 0) {
        gPeerSerial = nextNetworkSerial(gPeerSerial);
        peer_ = makeNetworkPlayerId(NetworkKind::Loopback, gPeerSerial);
    }
    // Copied before the field is cleared, so playerLeft can still name the player while peer()
    // already answers 0.
    NetworkPlayerId peer = peer_;
    if (entry.kind == PeerLeft && hosting_) peer_ = 0;
    dispatch(entry, handler, hosting_, peer);
    return true;
}

void NullNetwork::dispatch(const Entry& entry, Handler* handler, bool hosting, NetworkPlayerId peer) {
    if (handler == nullptr) return;
    switch (entry.kind) {
        case PeerJoined:
            if (hosting) handler->playerJoined(peer);
            break;
        case PeerLeft:
            if (hosting && peer != 0) handler->playerLeft(peer);
            break;
        case SessionLost:
            handler->sessionLost();
            break;
        default:
            // Messages under four bytes are consumed unseen: three bytes make poll answer true but
            // reach no handler, four bytes are delivered.
            if (entry.bytes.size() < 4) break;
            // A host only takes messages from a client it has seen join.
            if (hosting && peer == 0) break;
            handler->receiveMessage(entry.bytes.data(), static_cast<std::uint32_t>(entry.bytes.size()),
                                    hosting ? peer : 0);
            break;
    }
}

std::int32_t NullNetwork::latency() { return 0; }

void NullNetwork::kickPlayer(NetworkPlayerId player) {
    if (!inSession_) return;
    if (player != 0 && networkPlayerKind(player) != NetworkKind::Loopback) return;
    reportWarning(kNullNetworkSource, kKickLine, "Unimplemented kickplayer for null network");
}

void NullNetwork::append(Entry entry) { queue_.push_back(std::move(entry)); }
