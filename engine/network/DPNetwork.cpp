/*
 * Links one host and its guests over a platform network endpoint, and admits a guest only after a
 * greeting that proves protocol, application and password. Endpoint events become items on queue_,
 * and poll hands the handler one item per call, while sends go straight to the endpoint. Two
 * separate sockets serve the session search: a host answers queries on one, a searcher asks and
 * collects answers on the other. init must come before hostSession, joinSession and getSessions,
 * which throw without it. A host has to keep polling, because greetings, greeting timeouts and
 * search queries are handled there.
 */
#include "engine/network/DPNetwork.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>

#include "engine/exception/Exception.h"
#include "engine/file/LogStream.h"
#include "engine/report/ErrorReporter.h"

namespace {

constexpr const char* kDPNetworkSource = "network/dp_network";
// put32 sends the low byte first, so this goes out as 51 45 4C 4E, which are the letters in
// reading order. The other magic words work the same way.
constexpr std::uint32_t kGreetingMagic = 0x4E4C4551;  // "QELN"
constexpr std::uint32_t kWelcomeMagic = 0x574C4551;   // "QELW"
/// The most host messages a join holds while it waits for the welcome.
constexpr std::size_t kMaxEarlyMessages = 1024;
constexpr std::uint32_t kQueryMagic = 0x514C4551;   // "QELQ"
constexpr std::uint32_t kAnswerMagic = 0x534C4551;  // "QELS"
// Both sides hold to this cap: a joiner throws on a longer password before connecting, and a host
// refuses a greeting that announces one.
constexpr std::size_t kMaxPasswordBytes = 255;
constexpr std::size_t kMaxDatagram = 1024;
/// Datagrams taken per poll: a flood of searches cannot stall the game.
constexpr int kSearchesPerPoll = 16;
/// A found session that has not answered for this long is dropped from the list.
constexpr std::int64_t kSessionStaleMs = 6000;
/// Resend-layer words: such messages are consumed unseen.
constexpr std::int32_t kResendData = -100;
constexpr std::int32_t kResendAck = -101;

// Shared by every DPNetwork in the process and left alone by close, so a new session carries on
// from the last serial and a stale player id is not handed out again at once.
std::uint32_t gLinkSerial = 0;

// A steady clock, so timeouts and session ages are not upset when the system time is changed.
std::int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The low byte goes first whatever the machine's own order, which is what Reader expects.
void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
void put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

/// Reads little-endian fields and remembers when one ran past the end.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint32_t u32() { return static_cast<std::uint32_t>(take(4)); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(take(2)); }
    std::uint8_t u8() { return static_cast<std::uint8_t>(take(1)); }
    std::uint64_t u64() { return take(8); }
    // Returns a pointer into the caller's buffer, not a copy. at_ never exceeds size_, so the
    // subtraction cannot wrap. One failure sticks: every later read fails too, even one that would
    // have fitted.
    const std::uint8_t* bytes(std::size_t count) {
        if (!ok_ || size_ - at_ < count) {
            ok_ = false;
            return nullptr;
        }
        const std::uint8_t* start = data_ + at_;
        at_ += count;
        return start;
    }
    bool ok() const { return ok_; }
    // True only for an exact fit, so a message with bytes left over is refused just like a short
    // one.
    bool atEnd() const { return ok_ && at_ == size_; }

private:
    // A read past the end gives 0 and clears ok_. Callers can therefore read all fields in a row
    // and test once at the end.
    std::uint64_t take(std::size_t count) {
        const std::uint8_t* start = bytes(count);
        std::uint64_t value = 0;
        for (std::size_t i = 0; start != nullptr && i < count; ++i) value |= std::uint64_t{start[i]} << (8 * i);
        return value;
    }
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// Unset and empty values give the fallback silently, and bad ones such as 70000 or 47x with a
// warning. 0 is accepted and leaves the choice of port to the system.
std::uint16_t portFromEnvironment(const char* name, std::uint16_t fallback) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return fallback;
    char* end = nullptr;
    const unsigned long port = std::strtoul(value, &end, 10);
    if (*end != '\0' || port > 65535) {
        reportWarning(kDPNetworkSource, __LINE__, "%s is no port: %s", name, value);
        return fallback;
    }
    return static_cast<std::uint16_t>(port);
}

std::uint64_t newInstance() {
    std::random_device device;
    return (std::uint64_t{device()} << 32) | device();
}

}  // namespace

// ---- Sessions ------------------------------------------------------------------

Network::Session* DPNetwork::DPSession::clone() const { return new DPSession(*this); }

// Only the instance number counts, so a session whose name or player count has changed is still
// the same one. A session of another kind fails the cast and is never equal.
bool DPNetwork::DPSession::equals(const Session& other) const {
    const auto* same = dynamic_cast<const DPSession*>(&other);
    return same != nullptr && same->instance == instance;
}

// ---- Construction ----------------------------------------------------------------

const DPNetwork::ApplicationId& DPNetwork::programApplicationId() {
    // Host and joiner must have the same bytes: greetings and searches that carry other ones are
    // turned away.
    static const ApplicationId id = {0x5b, 0x1e, 0x8c, 0x42, 0x93, 0x0d, 0x4f, 0x61,
                                     0xa7, 0x2c, 0x3e, 0x90, 0xd4, 0x15, 0x6b, 0xf8};
    return id;
}

Ref<DPNetwork> DPNetwork::create(const ApplicationId& application) {
    return Ref<DPNetwork>::adopt(new DPNetwork(application));
}

DPNetwork::DPNetwork(const ApplicationId& application) : application_(application) {}

// Closing here still reports the remaining players to the handler, so the handler must outlive
// this object unless the session was closed before. The qualified name makes plain that no
// override runs from a destructor.
DPNetwork::~DPNetwork() { DPNetwork::uninit(); }

String DPNetwork::className() const { return String("DPNetwork"); }

// Not started by a lobby program on this system: the start-up path asks and goes on.
bool DPNetwork::isLobbyLaunched() const { return false; }

bool DPNetwork::lobbyConnect(Handler*) { throw XNetwork(networkErrors::kLobbyConnect); }

String DPNetwork::lobbyPlayerName() const { return String(); }

void DPNetwork::init(const String& connectArgument) {
    // Starts from nothing, and initialised_ is set last, so a bad bind address leaves the object
    // uninitialised. This call also forgets any join target, which a derived init must therefore
    // set afterwards.
    uninit();
    settings_.bind.host = platform::net::kAnyHost;
    if (const char* bind = std::getenv("QEL_NET_BIND"); bind != nullptr && *bind != '\0') {
        platform::net::Address address;
        if (!platform::net::parseAddress(bind, 0, address)) throw XNetwork(networkErrors::kInitConnection);
        // Only the host is taken over. A port written in QEL_NET_BIND has no effect, since the
        // port comes from its own variable.
        settings_.bind.host = address.host;
    }
    settings_.bind.port = portFromEnvironment("QEL_NET_PORT", kDefaultPort);
    settings_.discoveryPort = portFromEnvironment("QEL_NET_DISCOVERY_PORT", kDefaultDiscoveryPort);
    connectArgument_ = connectArgument;
    initialised_ = true;
}

void DPNetwork::uninit() {
    close();
    search_.close();
    // Frees the sessions that getSessions handed out, so pointers from it are dead after this.
    sessions_.clear();
    initialised_ = false;
    lobbyLaunched_ = false;
    connectArgument_ = String();
    hasTarget_ = false;
}

// ---- Hosting and joining ------------------------------------------------------------

void DPNetwork::hostSession(const String& name, std::int32_t maxPlayers, const String& password, Handler* handler) {
    if (!initialised_) throw XNetwork(networkErrors::kNotConnected);
    close();
    platform::net::EndpointSettings endpoint;
    // The four spare places let peers connect to a full game and be told so by greet, instead of
    // getting no connection. A limit of 8 gives 12 places, and no limit gives 64.
    endpoint.maxPeers = maxPlayers > 0 ? static_cast<std::size_t>(maxPlayers) + 4 : 64;
    endpoint.channels = 2;
    // One byte over the cap still arrives, so the peer that sent it is dropped.
    endpoint.maxMessageBytes = kMaxMessageBytes + 1;
    endpoint.timeoutMs = settings_.timeoutMs;
    std::string error;
    endpoint_ = platform::net::listen(settings_.bind, endpoint, error);
    if (!endpoint_) {
        reportWarning(kDPNetworkSource, __LINE__, "%s", error.c_str());
        throw XNetwork(networkErrors::kInitConnection);
    }
    // With port 0 the system has picked one, and the log is where a user can read it.
    if (settings_.bind.port == 0)
        getLogStream()->printf("Network: hosting on %s\n",
                               platform::net::formatAddress(endpoint_->localAddress()).c_str());
    // Searches are a convenience: a taken search port leaves the game hostable.
    platform::net::Address searchBind{settings_.bind.host, settings_.discoveryPort};
    if (!discovery_.open(searchBind, false))
        reportWarning(kDPNetworkSource, __LINE__, "sessions cannot be searched: port %u is taken",
                      static_cast<unsigned>(settings_.discoveryPort));
    beginHosting(name, maxPlayers, password, handler);
}

void DPNetwork::hostSessionOn(std::unique_ptr<platform::net::Endpoint> endpoint, const String& name,
                              std::int32_t maxPlayers, const String& password, Handler* handler) {
    // Takes over an endpoint made by the caller and needs no init. No search socket is opened, so
    // searches do not find this session. The old session must end first, because close would reset
    // the new endpoint.
    close();
    endpoint_ = std::move(endpoint);
    beginHosting(name, maxPlayers, password, handler);
}

void DPNetwork::beginHosting(const String& name, std::int32_t maxPlayers, const String& password, Handler* handler) {
    sessionName_ = name;
    password_ = password;
    // A negative limit becomes 0, which means no limit here.
    maxPlayers_ = std::max(maxPlayers, 0);
    // A new number for each hosting, so searchers list a session hosted again as a new one.
    instance_ = newInstance();
    handler_ = handler;
    inSession_ = true;
    hosting_ = true;
}

// Blocks until the host has answered or the join timeout is over. The address comes from the given
// session, or else from the target named at init. The handler is set only after success, so a
// failed join never calls it.
void DPNetwork::joinSession(const String& password, const Session* session, Handler* handler) {
    if (!initialised_) throw XNetwork(networkErrors::kNotConnected);
    // sessions_ is not touched by this, so a session pointer obtained from getSessions is still
    // good below.
    close();
    platform::net::Address address;
    if (session != nullptr) {
        const auto* found = dynamic_cast<const DPSession*>(session);
        if (found == nullptr || session->kind != NetworkKind::DirectPlay)
            throw XNetwork(networkErrors::kInvalidSession);
        address = found->address;
    } else if (hasTarget_) {
        address = target_;
    } else {
        throw XNetwork(networkErrors::kConnectFail);
    }
    // Whatever goes wrong, the half-made connection is taken down before the same exception goes
    // on to the caller.
    try {
        connectAndGreet(address, password);
    } catch (...) {
        close();
        throw;
    }
    handler_ = handler;
    inSession_ = true;
    hosting_ = false;
}

void DPNetwork::connectAndGreet(const platform::net::Address& address, const String& password) {
    // greeting would cut the password to the cap, so a longer one is refused here rather than sent
    // in part.
    if (password.length() > kMaxPasswordBytes) throw XNetwork(networkErrors::kIncorrectPassword);
    platform::net::EndpointSettings endpoint;
    endpoint.channels = 2;
    endpoint.maxMessageBytes = kMaxMessageBytes;
    endpoint.timeoutMs = settings_.timeoutMs;
    std::string error;
    endpoint_ = platform::net::connect(address, endpoint, server_, error);
    if (!endpoint_) {
        reportWarning(kDPNetworkSource, __LINE__, "%s", error.c_str());
        throw XNetwork(networkErrors::kNoConnection);
    }
    bool connected = false;
    // Delivery is ordered within a channel only: when the welcome is lost and
    // sent again, the host's first messages may come before it. They are held
    // and handed on once the welcome is in.
    std::vector<platform::net::Event> early;
    const std::int64_t deadline = steadyMs() + kJoinTimeoutMs;
    while (steadyMs() < deadline) {
        platform::net::Event event;
        if (!endpoint_->service(event, 20)) continue;
        // The greeting can go out only now, and from here on a disconnect is read as the host's
        // answer, not as a failure to reach it.
        if (event.kind == platform::net::Event::Connected && event.peer == server_) {
            connected = true;
            const std::vector<std::uint8_t> hello = greeting(application_, kProtocolVersion, password);
            endpoint_->send(server_, kControlChannel, hello.data(), hello.size(), true);
            endpoint_->flush();
        } else if (event.kind == platform::net::Event::Disconnected) {
            // A host that refuses closes the connection with its reason. RefusedPassword, for one,
            // comes out as kIncorrectPassword, while a disconnect before the connection stood is
            // simply no connection.
            throw XNetwork(connected ? refusalKey(event.reason) : networkErrors::kNoConnection);
        } else if (event.kind == platform::net::Event::Received && event.channel == kControlChannel) {
            Reader reader(event.data.data(), event.data.size());
            // The welcome is the bare magic word of four bytes. Anything else on the control
            // channel ends the join.
            if (!(reader.u32() == kWelcomeMagic && reader.atEnd())) throw XNetwork(networkErrors::kConnectFail);
            // They pass through clientEvent in the order they came, and so sit in queue_ ahead of
            // whatever later polls receive.
            for (platform::net::Event& held : early) clientEvent(held);
            return;
        } else if (event.kind == platform::net::Event::Received && event.channel == kDataChannel && connected &&
                   early.size() < kMaxEarlyMessages) {
            // Reached for at most 1024 messages; one more falls through to the next branch and
            // fails the join, which bounds the memory a host can make this side hold.
            early.push_back(std::move(event));
        } else if (event.kind == platform::net::Event::Received) {
            throw XNetwork(networkErrors::kConnectFail);
        }
    }
    throw XNetwork(connected ? networkErrors::kConnectFail : networkErrors::kNoConnection);
}

void DPNetwork::close() {
    if (lobbyLaunched_) return;
    // The Part's close tells the handler of every player it still has, in join order.
    Handler* handler = handler_;
    // The handler is forgotten and the links moved out before anyone is called, so a handler that
    // calls close again from playerLeft finds nothing left to report.
    handler_ = nullptr;
    std::vector<Link> links;
    links.swap(links_);
    // Links marked gone are reported as well: their Left items, if still queued, are thrown away
    // below.
    for (const Link& link : links)
        if (handler != nullptr) handler->playerLeft(link.id);
    endpoint_.reset();
    discovery_.close();
    server_ = 0;
    pending_.clear();
    queue_.clear();
    inSession_ = false;
    hosting_ = false;
    sessionName_ = String();
    password_ = String();
    maxPlayers_ = 0;
    std::fill(std::begin(userData_), std::end(userData_), 0u);
}

// ---- Greeting ------------------------------------------------------------------

std::vector<std::uint8_t> DPNetwork::greeting(const ApplicationId& application, std::uint32_t version,
                                              const String& password) {
    // Layout: magic 4 bytes, version 4, application id 16, password length 2, then the password
    // without a final zero. A password of three letters makes 29 bytes. greet reads the fields in
    // this order, so both must change together.
    std::vector<std::uint8_t> out;
    put32(out, kGreetingMagic);
    put32(out, version);
    out.insert(out.end(), application.begin(), application.end());
    const std::size_t length = std::min<std::size_t>(password.length(), kMaxPasswordBytes);
    put16(out, static_cast<std::uint16_t>(length));
    out.insert(out.end(), password.c_str(), password.c_str() + length);
    return out;
}

const char* DPNetwork::refusalKey(std::uint32_t refusal) {
    switch (refusal) {
        case RefusedPassword:
            return networkErrors::kIncorrectPassword;
        case RefusedFull:
            return networkErrors::kNoNewPlayers;
        case RefusedProtocol:
            return networkErrors::kConnectFail;
        // Reached for RefusedViolation and for any code not named above, such as a plain timeout.
        default:
            return networkErrors::kNoConnection;
    }
}

bool DPNetwork::passwordMatches(const std::vector<std::uint8_t>& given) const {
    // Every byte is compared whatever differs first: the time says nothing of the password.
    const std::size_t expectedLength = static_cast<std::size_t>(password_.length());
    const auto* expected = reinterpret_cast<const std::uint8_t*>(password_.c_str());
    // Unequal lengths count as a difference from the start. Otherwise the zero padding below would
    // let "ab" followed by a zero byte match "ab".
    std::uint32_t difference = given.size() == expectedLength ? 0u : 1u;
    const std::size_t longest = std::max(given.size(), expectedLength);
    for (std::size_t i = 0; i < longest; ++i) {
        const std::uint8_t a = i < given.size() ? given[i] : 0;
        const std::uint8_t b = i < expectedLength ? expected[i] : 0;
        difference |= static_cast<std::uint32_t>(a ^ b);
    }
    return difference == 0;
}

void DPNetwork::greet(platform::net::PeerId peer, const std::vector<std::uint8_t>& bytes) {
    // The peer stops waiting whatever the outcome, so a second message on the control channel is
    // treated as a breach and not as another try.
    forgetPending(peer);
    Reader reader(bytes.data(), bytes.size());
    const std::uint32_t magic = reader.u32();
    const std::uint32_t version = reader.u32();
    const std::uint8_t* application = reader.bytes(application_.size());
    const std::uint16_t length = reader.u16();
    // An overlong length gives null and is refused as a protocol error. An empty password still
    // gives a pointer, to zero bytes, so null always means a bad message.
    const std::uint8_t* password = length <= kMaxPasswordBytes ? reader.bytes(length) : nullptr;
    if (magic != kGreetingMagic || version != kProtocolVersion || application == nullptr || password == nullptr ||
        !reader.atEnd() || !std::equal(application_.begin(), application_.end(), application)) {
        dropPeer(peer, RefusedProtocol);
        return;
    }
    if (!passwordMatches(std::vector<std::uint8_t>(password, password + length))) {
        dropPeer(peer, RefusedPassword);
        return;
    }
    // The host's own player counts against the limit.
    if (maxPlayers_ > 0 && static_cast<std::int32_t>(playerCount()) + 1 >= maxPlayers_) {
        // With a limit of 4, three guests give 3 + 1 >= 4 and the next one is turned away.
        dropPeer(peer, RefusedFull);
        return;
    }
    std::vector<std::uint8_t> welcome;
    put32(welcome, kWelcomeMagic);
    // The peer gets its link only after the welcome is on its way, so no game message can be sent
    // to it earlier. If the send fails there is no link yet, and the handler never hears of the
    // peer.
    if (!endpoint_->send(peer, kControlChannel, welcome.data(), welcome.size(), true)) {
        dropPeer(peer, RefusedViolation);
        return;
    }
    endpoint_->flush();
    gLinkSerial = nextNetworkSerial(gLinkSerial);
    const Link link{makeNetworkPlayerId(NetworkKind::DirectPlay, gLinkSerial), peer, false};
    links_.push_back(link);
    // The handler learns of the player from a later poll, but the link already counts in
    // playerCount and receives messages sent to everyone.
    queue_.push_back(Item{Item::Joined, link.id, {}});
}

void DPNetwork::dropPeer(platform::net::PeerId peer, Refusal reason) {
    forgetPending(peer);
    // The link is only marked here; poll removes it when it hands out the Left item. The mark also
    // keeps a second Left from being queued. A peer refused at its greeting has no link, so
    // nothing is reported.
    if (Link* link = linkOfPeer(peer); link != nullptr && !link->gone) {
        link->gone = true;
        queue_.push_back(Item{Item::Left, link->id, {}});
    }
    // Refusals go out in order after the greeting's answer; a peer breaking the rules goes at once.
    if (reason == RefusedViolation) {
        endpoint_->disconnectNow(peer, reason);
    } else {
        endpoint_->disconnect(peer, reason);
        endpoint_->flush();
    }
}

// ---- Receiving ------------------------------------------------------------------

DPNetwork::Link* DPNetwork::linkOfPeer(platform::net::PeerId peer) {
    // Finds links marked gone too, so callers must test the mark. The pointer is good only until
    // links_ grows or shrinks.
    for (Link& link : links_)
        if (link.peer == peer) return &link;
    return nullptr;
}

DPNetwork::Link* DPNetwork::linkOfId(NetworkPlayerId id) {
    for (Link& link : links_)
        if (link.id == id) return &link;
    return nullptr;
}

bool DPNetwork::isPending(platform::net::PeerId peer) const {
    return std::any_of(pending_.begin(), pending_.end(), [peer](const Pending& p) { return p.peer == peer; });
}

void DPNetwork::forgetPending(platform::net::PeerId peer) {
    pending_.erase(
        std::remove_if(pending_.begin(), pending_.end(), [peer](const Pending& p) { return p.peer == peer; }),
        pending_.end());
}

void DPNetwork::dropSilentPeers() {
    const std::int64_t now = steadyMs();
    // Collected first, because dropPeer erases from pending_ and would break a loop running over
    // it.
    std::vector<platform::net::PeerId> silent;
    for (const Pending& p : pending_)
        if (now - p.since > static_cast<std::int64_t>(settings_.greetingTimeoutMs)) silent.push_back(p.peer);
    for (platform::net::PeerId peer : silent) dropPeer(peer, RefusedViolation);
}

void DPNetwork::pump() {
    if (!endpoint_) return;
    if (hosting_) {
        answerSearches();
        dropSilentPeers();
    }
    platform::net::Event event;
    // A handful of events per pass: each poll hands out one item anyway.
    for (int taken = 0; taken < 64 && endpoint_ && endpoint_->service(event, 0); ++taken) {
        if (hosting_)
            hostEvent(event);
        else
            clientEvent(event);
    }
}

void DPNetwork::hostEvent(platform::net::Event& event) {
    using platform::net::Event;
    const bool waiting = isPending(event.peer);
    // Not to be used after greet, which adds to links_ and may move them.
    Link* link = linkOfPeer(event.peer);
    switch (event.kind) {
        case Event::Connected:
            // The peer is no player yet. The time starts its greeting timeout, after which
            // dropSilentPeers cuts it off.
            pending_.push_back(Pending{event.peer, steadyMs()});
            break;
        case Event::Disconnected:
            forgetPending(event.peer);
            if (link != nullptr && !link->gone) {
                // A kicked player leaves this way. A link that dropPeer has already marked is
                // skipped, as its Left is queued.
                link->gone = true;
                queue_.push_back(Item{Item::Left, link->id, {}});
            }
            break;
        case Event::Received:
            if (waiting && event.channel == kControlChannel) {
                greet(event.peer, event.data);
            } else if (link == nullptr || link->gone || event.channel != kDataChannel) {
                // Data before the greeting, or a second greeting: the peer breaks the protocol.
                if (link == nullptr || !link->gone) dropPeer(event.peer, RefusedViolation);
            } else if (event.data.size() > kMaxMessageBytes) {
                dropPeer(event.peer, RefusedViolation);
            } else {
                queue_.push_back(Item{Item::Data, link->id, std::move(event.data)});
            }
            break;
        default:
            break;
    }
}

void DPNetwork::clientEvent(platform::net::Event& event) {
    using platform::net::Event;
    // server_ is 0 once the host is lost, so late events from the old connection are ignored and
    // no second Lost is queued.
    if (event.peer != server_) return;
    if (event.kind == Event::Disconnected) {
        server_ = 0;
        queue_.push_back(Item{Item::Lost, 0, {}});
    } else if (event.kind == Event::Received && event.channel == kDataChannel) {
        if (event.data.size() > kMaxMessageBytes) {
            endpoint_->disconnectNow(server_, RefusedViolation);
            server_ = 0;
            // Queued behind the messages already received, so the handler gets those before it
            // hears of the loss.
            queue_.push_back(Item{Item::Lost, 0, {}});
            return;
        }
        // The sender is 0, which on a joined side stands for the host.
        queue_.push_back(Item{Item::Data, 0, std::move(event.data)});
    }
}

// True means an item was taken, even if it was dropped without a call to the handler, so a caller
// can repeat until false.
bool DPNetwork::poll() {
    if (!inSession_ || !endpoint_) return false;
    // New events are read only when the queue is empty. A host with items waiting therefore
    // answers searches and checks greeting timeouts only after they are handed out.
    if (queue_.empty()) pump();
    if (queue_.empty()) return false;
    const Item item = std::move(queue_.front());
    // Taken off before the handler runs, since a handler that closes the session empties the
    // queue.
    queue_.pop_front();
    // The handler may close this transport or drop the last reference to it.
    const Ref<DPNetwork> keep = Ref<DPNetwork>::share(this);
    Handler* handler = handler_;
    switch (item.kind) {
        case Item::Joined:
            if (handler != nullptr) handler->playerJoined(item.player);
            break;
        case Item::Left:
            if (handler != nullptr) handler->playerLeft(item.player);
            // Removed only after the handler has been told, so during playerLeft the id can still
            // be looked up, though playerCount no longer includes it. If the handler closed the
            // session, there is nothing to erase.
            links_.erase(
                std::remove_if(links_.begin(), links_.end(), [&](const Link& link) { return link.id == item.player; }),
                links_.end());
            break;
        case Item::Lost:
            if (handler != nullptr) handler->sessionLost();
            break;
        case Item::Data: {
            // Every game message begins with a four-byte word, and a shorter one is dropped before
            // that word is read.
            if (item.bytes.size() < 4) break;
            std::int32_t word = 0;
            std::memcpy(&word, item.bytes.data(), 4);
            if (word == kResendData || word == kResendAck) break;
            if (handler != nullptr)
                handler->receiveMessage(item.bytes.data(), static_cast<std::uint32_t>(item.bytes.size()), item.player);
            break;
        }
    }
    return true;
}

// ---- Sending ------------------------------------------------------------------

bool DPNetwork::send(const void* data, std::uint32_t size, NetworkPlayerId receiver, bool guaranteed) {
    // Without a session the message vanishes and still counts as sent, so callers need not check
    // for a session first.
    if (!inSession_ || !endpoint_) return true;
    if (receiver != 0 && networkPlayerKind(receiver) != NetworkKind::DirectPlay) return false;
    if ((data == nullptr && size != 0) || size > kMaxMessageBytes) return false;
    bool sent = true;
    if (!hosting_) {
        // A joined side can reach only the host, so the receiver is not looked at.
        sent = server_ != 0 && endpoint_->send(server_, kDataChannel, data, size, guaranteed);
    } else if (receiver == 0) {
        // The send stands before "&& sent", so every guest is tried even after one has failed. The
        // result is true only if all went well.
        for (const Link& link : links_)
            if (!link.gone) sent = endpoint_->send(link.peer, kDataChannel, data, size, guaranteed) && sent;
    } else {
        const Link* link = linkOfId(receiver);
        sent = link != nullptr && !link->gone && endpoint_->send(link->peer, kDataChannel, data, size, guaranteed);
    }
    endpoint_->flush();
    return sent;
}

std::int32_t DPNetwork::latency() {
    if (!inSession_ || !endpoint_) return 1;
    std::uint32_t roundTrip = 0;
    if (!hosting_) {
        roundTrip = endpoint_->roundTripMs(server_);
    } else {
        // A host reports its slowest guest.
        for (const Link& link : links_) roundTrip = std::max(roundTrip, endpoint_->roundTripMs(link.peer));
    }
    // Half the round trip, but at least 10: a round trip of 90 gives 45, and one of 12 gives 10
    // instead of 6.
    return std::max<std::int32_t>(10, static_cast<std::int32_t>(roundTrip / 2));
}

void DPNetwork::kickPlayer(NetworkPlayerId player) {
    // Only a host can kick; on a joined side the call does nothing.
    if (!inSession_ || !endpoint_ || !hosting_) return;
    if (player == 0 || networkPlayerKind(player) != NetworkKind::DirectPlay) return;
    const Link* link = linkOfId(player);
    // The link goes when the disconnect comes back, as any departure.
    if (link != nullptr && !link->gone) endpoint_->disconnect(link->peer, RefusedViolation);
}

// Counts welcomed guests that have not left. The host and peers still to greet are not included,
// hence the + 1 where the whole game is meant.
std::size_t DPNetwork::playerCount() const {
    return static_cast<std::size_t>(
        std::count_if(links_.begin(), links_.end(), [](const Link& link) { return !link.gone; }));
}

platform::net::Address DPNetwork::hostAddress() const {
    return hosting_ && endpoint_ ? endpoint_->localAddress() : platform::net::Address{};
}

std::uint16_t DPNetwork::discoveryPort() const { return discovery_.isOpen() ? discovery_.localAddress().port : 0; }

// ---- Session description and search ------------------------------------------------

void DPNetwork::setSessionInfo(const String& name, std::int32_t maxPlayers, const String& password,
                               const std::uint32_t* userData) {
    sessionName_ = name;
    password_ = password;
    if (!hosting_ || !inSession_) return;
    // Lowering the limit removes nobody; it only turns away later greetings.
    maxPlayers_ = std::max(maxPlayers, 0);
    // userData must point to at least four words, and null keeps the present ones.
    if (userData != nullptr) std::copy(userData, userData + 4, userData_);
}

void DPNetwork::answerSearches() {
    if (!discovery_.isOpen()) return;
    std::vector<std::uint8_t> query;
    platform::net::Address from;
    for (int i = 0; i < kSearchesPerPoll && discovery_.receiveFrom(from, query, kMaxDatagram); ++i) {
        Reader reader(query.data(), query.size());
        const std::uint32_t magic = reader.u32();
        const std::uint8_t* application = reader.bytes(application_.size());
        // The query has to be exactly the magic and this application's id. Others get no answer
        // but still use up one of the turns of this poll.
        if (magic != kQueryMagic || application == nullptr || !reader.atEnd() ||
            !std::equal(application_.begin(), application_.end(), application))
            continue;
        // readSessionAnswer reads these fields in the same order. With 56 bytes before the name
        // and at most 255 for it, an answer is 311 bytes at most and fits kMaxDatagram.
        std::vector<std::uint8_t> answer;
        put32(answer, kAnswerMagic);
        answer.insert(answer.end(), application_.begin(), application_.end());
        for (int shift = 0; shift < 64; shift += 8) answer.push_back(static_cast<std::uint8_t>(instance_ >> shift));
        // The port of the game, not of the search. The host part is left out because the searcher
        // takes it from the datagram's sender.
        put16(answer, endpoint_->localAddress().port);
        answer.push_back(password_.empty() ? 0 : 1);
        put32(answer, static_cast<std::uint32_t>(playerCount() + 1));
        put32(answer, static_cast<std::uint32_t>(maxPlayers_));
        for (std::uint32_t word : userData_) put32(answer, word);
        // The length travels in a single byte, so longer names are cut to 255.
        const std::size_t length = std::min<std::size_t>(sessionName_.length(), 255);
        answer.push_back(static_cast<std::uint8_t>(length));
        answer.insert(answer.end(), sessionName_.c_str(), sessionName_.c_str() + length);
        discovery_.sendTo(from, answer.data(), answer.size());
    }
}

// Fills out only when the whole answer is valid; on false it is unchanged. The host address and
// heardAt are left for the caller to set.
bool DPNetwork::readSessionAnswer(const std::uint8_t* data, std::size_t size, const ApplicationId& application,
                                  DPSession& out) {
    Reader reader(data, size);
    const std::uint32_t magic = reader.u32();
    const std::uint8_t* id = reader.bytes(application.size());
    const std::uint64_t instance = reader.u64();
    const std::uint16_t port = reader.u16();
    const std::uint8_t passwordRequired = reader.u8();
    // A count above 0x7FFFFFFF turns negative here and is refused below.
    const auto current = static_cast<std::int32_t>(reader.u32());
    const auto maximum = static_cast<std::int32_t>(reader.u32());
    std::uint32_t user[4];
    for (std::uint32_t& word : user) word = reader.u32();
    const std::uint8_t length = reader.u8();
    const std::uint8_t* name = reader.bytes(length);
    if (magic != kAnswerMagic || id == nullptr || name == nullptr || !reader.atEnd() ||
        !std::equal(application.begin(), application.end(), id) || port == 0 || passwordRequired > 1 || current < 0 ||
        maximum < 0)
        return false;
    out.kind = NetworkKind::DirectPlay;
    // The name ends at its first zero byte, if it holds one, because it passes through c_str.
    out.name = String(std::string(reinterpret_cast<const char*>(name), length).c_str());
    out.passwordRequired = passwordRequired != 0;
    out.currentPlayers = current;
    out.maxPlayers = maximum;
    std::copy(user, user + 4, out.userData);
    out.instance = instance;
    out.address.port = port;
    return true;
}

void DPNetwork::readSearchAnswers() {
    std::vector<std::uint8_t> answer;
    platform::net::Address from;
    while (search_.receiveFrom(from, answer, kMaxDatagram)) {
        DPSession found;
        if (!readSessionAnswer(answer.data(), answer.size(), application_, found)) continue;
        found.address.host = from.host;
        found.heardAt = steadyMs();
        auto same = std::find_if(sessions_.begin(), sessions_.end(),
                                 [&](const std::unique_ptr<DPSession>& s) { return s->instance == found.instance; });
        // A known session is overwritten in place, so a pointer handed out earlier stays good and
        // shows the new numbers. The unique_ptr keeps that address fixed when the vector grows.
        if (same != sessions_.end())
            **same = found;
        else
            sessions_.push_back(std::make_unique<DPSession>(found));
    }
}

// The pointers belong to this object and may die at the next call, which drops stale sessions, or
// at uninit. The first call usually finds nothing, because its query goes out after the answers
// are read.
void DPNetwork::getSessions(std::vector<const Session*>& sessions) {
    sessions.clear();
    if (!initialised_) throw XNetwork(networkErrors::kNotConnected);
    if (!search_.isOpen() && !search_.open(platform::net::Address{settings_.bind.host, 0}, true))
        throw XNetwork(networkErrors::kGetSessions);
    readSearchAnswers();
    // A session last heard at 10000 is still listed at 16000 and gone at 16001.
    const std::int64_t now = steadyMs();
    sessions_.erase(
        std::remove_if(sessions_.begin(), sessions_.end(),
                       [&](const std::unique_ptr<DPSession>& s) { return now - s->heardAt > kSessionStaleMs; }),
        sessions_.end());
    // Asked again on every call; the answers come in later calls.
    std::vector<std::uint8_t> query;
    put32(query, kQueryMagic);
    query.insert(query.end(), application_.begin(), application_.end());
    // A named target is asked directly; otherwise the query is broadcast. Either way it goes to
    // this side's own discovery port setting, so the host must use the same one.
    const platform::net::Address to{hasTarget_ ? target_.host : platform::net::kBroadcastHost, settings_.discoveryPort};
    search_.sendTo(to, query.data(), query.size());
    for (const auto& session : sessions_) sessions.push_back(session.get());
}

// ---- TCP/IP form ------------------------------------------------------------------

Ref<DPTCPNetwork> DPTCPNetwork::create() { return Ref<DPTCPNetwork>::adopt(new DPTCPNetwork()); }

String DPTCPNetwork::className() const { return String("DPTCPNetwork"); }

void DPTCPNetwork::init(const String& connectArgument) {
    platform::net::Address address;
    const bool named = !connectArgument.empty();
    if (named && !platform::net::parseAddress(connectArgument.c_str(), 0, address)) {
        // A name that cannot be parsed also ends whatever was set up before, so no older target is
        // left to join by mistake.
        uninit();
        throw XNetwork(networkErrors::kCreateAddress);
    }
    // This clears the target through uninit, so the target can be stored only afterwards.
    DPNetwork::init(connectArgument);
    if (named) {
        // A join without a port goes to the port this side would host on.
        if (address.port == 0) address.port = settings().bind.port != 0 ? settings().bind.port : kDefaultPort;
        // joinSession falls back on this when it is given no session, and getSessions sends its
        // query to this host.
        target_ = address;
        hasTarget_ = true;
    }
}
