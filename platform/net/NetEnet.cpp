// The endpoint and socket over ENet. The library is started once per
// process; its hosts and sockets are owned by the objects here.
#include <enet/enet.h>

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/net/Net.h"

namespace platform::net {

namespace {

// The static is set by the first caller and keeps its result, so a failed start is not tried again
// and later calls only read the answer. Everything that creates a host or socket or resolves a
// name goes through here first.
bool startLibrary() {
    static const bool started = [] {
        if (enet_initialize() != 0) return false;
        std::atexit(enet_deinitialize);
        return true;
    }();
    return started;
}

// Both sides hold the host in network byte order and the port in host order, so the fields are
// copied without swapping.
ENetAddress toEnet(const Address& address) {
    ENetAddress out{};
    out.host = address.host;
    out.port = address.port;
    return out;
}

Address fromEnet(const ENetAddress& address) { return Address{address.host, address.port}; }

// Destroying the host also frees its peer slots, so no ENetPeer pointer may be used afterwards.
struct HostDeleter {
    void operator()(ENetHost* host) const { enet_host_destroy(host); }
};

// Links PeerId and ENetPeer both ways: peers_ leads from id to peer, and the peer's data field
// carries the id back for events. Whatever ends a peer must clear both, because ENet reuses its
// peer slots.
class EnetEndpoint : public Endpoint {
public:
    EnetEndpoint(ENetHost* host, const EndpointSettings& settings) : host_(host), settings_(settings) {
        // ENet applies this limit to outgoing packets too, so send fails for a larger message.
        host_->maximumPacketSize = settings.maxMessageBytes;
    }

    /// Passes of one service call over datagrams that gave no event.
    static constexpr int kEmptyPassBudget = 4096;

    // Polls with a zero timeout; ENet overwrites condition with what is ready, so the flag has to
    // be tested again after the call.
    bool datagramWaits() const {
        enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
        return enet_socket_wait(host_->socket, &condition, 0) == 0 && (condition & ENET_SOCKET_WAIT_RECEIVE) != 0;
    }

    // Incrementing first makes the first id 1 and leaves 0 free to mean no peer.
    PeerId adopt(ENetPeer* peer) {
        const PeerId id = ++lastId_;
        peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
        peers_[id] = peer;
        // The arguments are retry limit, minimum and maximum; a zero picks ENet's default. With
        // timeoutMs 8000, a peer can be dropped from 4000 ms once its retries reach the limit, and
        // at 8000 ms regardless.
        enet_peer_timeout(peer, 0, settings_.timeoutMs / 2, settings_.timeoutMs);
        return id;
    }

    bool service(Event& event, std::uint32_t timeoutMs) override {
        ENetEvent raw{};
        int result = enet_host_service(host_.get(), &raw, timeoutMs);
        // The library stops reading at a zero-length datagram as if nothing
        // waited; a flood of them would starve real traffic, so go on while
        // datagrams wait, within a bounded number of passes.
        for (int pass = 0; result == 0 && pass < kEmptyPassBudget && datagramWaits(); ++pass)
            result = enet_host_service(host_.get(), &raw, 0);
        // A negative result is a library error; callers see it as no event.
        if (result <= 0) return false;
        event = Event{};
        const auto known = static_cast<PeerId>(reinterpret_cast<std::uintptr_t>(raw.peer->data));
        switch (raw.type) {
            case ENET_EVENT_TYPE_CONNECT:
                event.kind = Event::Connected;
                // An outgoing peer was adopted in connect and keeps the id given there; an
                // incoming one has no id yet and gets it here.
                event.peer = known != 0 ? known : adopt(raw.peer);
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                event.kind = Event::Disconnected;
                event.peer = known;
                event.reason = raw.data;
                peers_.erase(known);
                // Without this, the next connection in the same slot would arrive with the old id
                // and never be entered in peers_.
                raw.peer->data = nullptr;
                break;
            case ENET_EVENT_TYPE_RECEIVE:
                event.kind = Event::Received;
                event.peer = known;
                event.channel = raw.channelID;
                // The bytes are copied out because a received packet belongs to the receiver and
                // is destroyed on the next line.
                event.data.assign(raw.packet->data, raw.packet->data + raw.packet->dataLength);
                enet_packet_destroy(raw.packet);
                break;
            default:
                return false;
        }
        // A peer that was never adopted (a late event of a dropped one) is nobody.
        return event.peer != 0;
    }

    bool send(PeerId peer, std::uint8_t channel, const void* data, std::size_t size, bool reliable) override {
        ENetPeer* target = find(peer);
        if (target == nullptr || channel >= settings_.channels) return false;
        // ENet copies the data, so the caller may reuse its buffer on return. Flag 0 still keeps
        // order within the channel, but lost packets are not sent again.
        ENetPacket* packet = enet_packet_create(data, size, reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        if (packet == nullptr) return false;
        if (enet_peer_send(target, channel, packet) != 0) {
            // Refused packets stay ours.
            if (packet->referenceCount == 0) enet_packet_destroy(packet);
            return false;
        }
        // True means queued, not delivered; the packet leaves with the next service or flush.
        return true;
    }

    // A connected peer stays in peers_ until service reports Disconnected, so the endpoint must go
    // on being serviced. Unknown ids are ignored.
    void disconnect(PeerId peer, std::uint32_t reason) override {
        if (ENetPeer* target = find(peer)) enet_peer_disconnect_later(target, reason);
    }

    void disconnectNow(PeerId peer, std::uint32_t reason) override {
        ENetPeer* target = find(peer);
        if (target == nullptr) return;
        // No event follows a disconnect at once: the peer is forgotten here.
        enet_peer_disconnect_now(target, reason);
        target->data = nullptr;
        peers_.erase(peer);
    }

    void flush() override { enet_host_flush(host_.get()); }

    // Before the first measurement ENet supplies its own starting estimate, so 0 comes back only
    // for an unknown id or a true zero.
    std::uint32_t roundTripMs(PeerId peer) const override {
        const auto found = peers_.find(peer);
        return found == peers_.end() ? 0 : found->second->roundTripTime;
    }

    Address localAddress() const override { return fromEnet(host_->address); }

    ~EnetEndpoint() override {
        // The other sides hear of the end at once instead of timing out.
        for (auto& [id, peer] : peers_) {
            // disconnectNow is not used here because it erases from peers_, which would invalidate
            // this loop's iterator. The host still exists, as members are destroyed after this
            // body.
            peer->data = nullptr;
            enet_peer_disconnect_now(peer, 0);
        }
    }

private:
    ENetPeer* find(PeerId peer) const {
        const auto found = peers_.find(peer);
        return found == peers_.end() ? nullptr : found->second;
    }

    std::unique_ptr<ENetHost, HostDeleter> host_;
    EndpointSettings settings_;
    // Borrowed pointers into the memory of host_.
    std::unordered_map<PeerId, ENetPeer*> peers_;
    PeerId lastId_ = 0;
};

}  // namespace

Endpoint::~Endpoint() = default;

bool parseAddress(const std::string& text, std::uint16_t defaultPort, Address& out) {
    std::string host = text;
    std::uint16_t port = defaultPort;
    const std::size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        host = text.substr(0, colon);
        const std::string digits = text.substr(colon + 1);
        // strtoul would accept signs and leading blanks, so only digits pass; five at most keep
        // the value within 99999.
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const unsigned long value = std::strtoul(digits.c_str(), nullptr, 10);
        // "70000" passes the digit test and is stopped here; port 0 is accepted.
        if (value > 65535) return false;
        port = static_cast<std::uint16_t>(value);
    }
    if (host.empty() || !startLibrary()) return false;
    ENetAddress address{};
    if (enet_address_set_host(&address, host.c_str()) != 0) return false;
    out = Address{address.host, port};
    return true;
}

std::string formatAddress(const Address& address) {
    char text[INET_ADDRSTRLEN] = {};
    in_addr raw{};
    // inet_ntop prints the bytes in memory order, which is why host must stay in network byte
    // order.
    raw.s_addr = address.host;
    inet_ntop(AF_INET, &raw, text, sizeof text);
    return std::string(text) + ":" + std::to_string(address.port);
}

std::unique_ptr<Endpoint> listen(const Address& bind, const EndpointSettings& settings, std::string& error) {
    if (!startLibrary()) {
        error = "the network library did not start";
        return nullptr;
    }
    const ENetAddress address = toEnet(bind);
    // ENet allocates maxPeers slots up front; the two zeros mean no bandwidth limit either way.
    ENetHost* host = enet_host_create(&address, settings.maxPeers, settings.channels, 0, 0);
    if (host == nullptr) {
        error = "cannot listen on " + formatAddress(bind);
        return nullptr;
    }
    return std::make_unique<EnetEndpoint>(host, settings);
}

std::unique_ptr<Endpoint> connect(const Address& remote, const EndpointSettings& settings, PeerId& server,
                                  std::string& error) {
    server = 0;
    if (!startLibrary()) {
        error = "the network library did not start";
        return nullptr;
    }
    // A null address makes a client host that accepts no incoming connections; its one slot is for
    // the server.
    ENetHost* host = enet_host_create(nullptr, 1, settings.channels, 0, 0);
    if (host == nullptr) {
        error = "cannot open a socket";
        return nullptr;
    }
    // The endpoint owns the host from here, so the failure return below also destroys it.
    auto endpoint = std::make_unique<EnetEndpoint>(host, settings);
    const ENetAddress address = toEnet(remote);
    ENetPeer* peer = enet_host_connect(host, &address, settings.channels, 0);
    if (peer == nullptr) {
        error = "cannot connect to " + formatAddress(remote);
        return nullptr;
    }
    // Adopting before any service lets the caller know the id, always 1 here, before Connected or
    // a failed attempt's Disconnected arrives with it.
    server = endpoint->adopt(peer);
    return endpoint;
}

struct UdpSocket::State {
    ENetSocket socket = ENET_SOCKET_NULL;
};

UdpSocket::UdpSocket() : state_(std::make_unique<State>()) {}

UdpSocket::~UdpSocket() { close(); }

// Closes an earlier socket first and stores the new one only after every step succeeded, so a
// failed open leaves the object closed.
bool UdpSocket::open(const Address& bind, bool broadcast) {
    close();
    if (!startLibrary()) return false;
    ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (socket == ENET_SOCKET_NULL) return false;
    const ENetAddress address = toEnet(bind);
    if (enet_socket_set_option(socket, ENET_SOCKOPT_NONBLOCK, 1) != 0 ||
        (broadcast && enet_socket_set_option(socket, ENET_SOCKOPT_BROADCAST, 1) != 0) ||
        enet_socket_bind(socket, &address) != 0) {
        enet_socket_destroy(socket);
        return false;
    }
    state_->socket = socket;
    return true;
}

void UdpSocket::close() {
    if (state_->socket == ENET_SOCKET_NULL) return;
    enet_socket_destroy(state_->socket);
    // The null mark lets close run again, as it does when the destructor follows an explicit
    // close.
    state_->socket = ENET_SOCKET_NULL;
}

bool UdpSocket::isOpen() const { return state_->socket != ENET_SOCKET_NULL; }

Address UdpSocket::localAddress() const {
    ENetAddress address{};
    if (!isOpen() || enet_socket_get_address(state_->socket, &address) != 0) return Address{};
    return fromEnet(address);
}

bool UdpSocket::sendTo(const Address& to, const void* data, std::size_t size) {
    if (!isOpen()) return false;
    const ENetAddress address = toEnet(to);
    ENetBuffer buffer{};
    // ENetBuffer serves both directions and so has no const pointer; sending only reads the data.
    buffer.data = const_cast<void*>(data);
    buffer.dataLength = size;
    return enet_socket_send(state_->socket, &address, &buffer, 1) == static_cast<int>(size);
}

bool UdpSocket::receiveFrom(Address& from, std::vector<std::uint8_t>& buffer, std::size_t maxBytes) {
    if (!isOpen()) return false;
    buffer.resize(maxBytes);
    ENetAddress address{};
    ENetBuffer raw{};
    raw.data = buffer.data();
    raw.dataLength = buffer.size();
    const int received = enet_socket_receive(state_->socket, &address, &raw, 1);
    // Zero covers both nothing waiting and an empty datagram, so an empty one is consumed and
    // reported as false.
    if (received <= 0) {
        buffer.clear();
        return false;
    }
    buffer.resize(static_cast<std::size_t>(received));
    from = fromEnet(address);
    return true;
}

}  // namespace platform::net
