#pragma once
// The network layer under the game's transports: a message endpoint over
// ENet (reliable and unreliable ordered delivery over UDP, connect,
// disconnect and time-out events) and a bare UDP socket for session search.
// Nothing runs on a thread of its own: an endpoint does its work when it is
// serviced. Addresses are IPv4; no ENet or socket type leaves this layer.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::net {

/// An IPv4 address in network byte order and a port in host order.
struct Address {
    std::uint32_t host = 0;
    std::uint16_t port = 0;
    friend bool operator==(const Address&, const Address&) = default;
};

/// The address of every interface (0.0.0.0).
inline constexpr std::uint32_t kAnyHost = 0;
/// The limited broadcast address (255.255.255.255).
inline constexpr std::uint32_t kBroadcastHost = 0xFFFFFFFFu;

/// Parses "host[:port]" (a dotted address or a name to resolve); a missing
/// port gives defaultPort. False for an empty host, a bad port or a name that
/// does not resolve.
bool parseAddress(const std::string& text, std::uint16_t defaultPort, Address& out);
/// "a.b.c.d:port".
std::string formatAddress(const Address& address);

/// A connected peer of an endpoint; 0 is none. Identifiers are not reused
/// within an endpoint.
using PeerId = std::uint32_t;

struct Event {
    enum Kind : std::uint8_t { None, Connected, Disconnected, Received };
    Kind kind = None;
    PeerId peer = 0;
    std::uint8_t channel = 0;
    /// The word the other side gave its disconnect (0 for a time-out).
    std::uint32_t reason = 0;
    std::vector<std::uint8_t> data;
};

/// Settings of an endpoint.
struct EndpointSettings {
    /// Connected peers at most (a listening endpoint).
    std::size_t maxPeers = 1;
    /// Channels per connection.
    std::uint8_t channels = 2;
    /// Larger incoming messages are refused by the library before they are
    /// assembled; the caller checks its own cap below it.
    std::size_t maxMessageBytes = 1 << 20;
    /// A peer that acknowledges nothing for this long is lost.
    std::uint32_t timeoutMs = 8000;
};

/// One end of the message service: a listening host or a connecting client.
class Endpoint {
public:
    virtual ~Endpoint();
    /// Takes the next event, waiting at most timeoutMs for one; false when none came.
    virtual bool service(Event& event, std::uint32_t timeoutMs) = 0;
    /// Queues one message; false when the peer is unknown or the library refuses it.
    virtual bool send(PeerId peer, std::uint8_t channel, const void* data, std::size_t size, bool reliable) = 0;
    /// Starts a disconnect that tells the other side the reason once queued sends went out.
    virtual void disconnect(PeerId peer, std::uint32_t reason) = 0;
    /// Drops the peer at once after one notice to the other side.
    virtual void disconnectNow(PeerId peer, std::uint32_t reason) = 0;
    /// Sends what is queued without waiting for the next service.
    virtual void flush() = 0;
    /// The smoothed round-trip time to the peer in milliseconds; 0 when unknown.
    virtual std::uint32_t roundTripMs(PeerId peer) const = 0;
    /// The address the endpoint is bound to (its port is the real one when 0 was asked).
    virtual Address localAddress() const = 0;
};

/// A host listening on the address; null with the reason when it cannot bind.
std::unique_ptr<Endpoint> listen(const Address& bind, const EndpointSettings& settings, std::string& error);
/// A client endpoint that starts connecting to the address; the peer it
/// connects to is answered in server. Null with the reason on failure.
std::unique_ptr<Endpoint> connect(const Address& remote, const EndpointSettings& settings, PeerId& server,
                                  std::string& error);

/// A non-blocking UDP socket.
class UdpSocket {
public:
    UdpSocket();
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    /// Binds the address (port 0: any free port); broadcast allows sends to broadcast addresses.
    bool open(const Address& bind, bool broadcast);
    void close();
    bool isOpen() const;
    /// The bound address.
    Address localAddress() const;
    /// Sends one datagram; false when it was not sent.
    bool sendTo(const Address& to, const void* data, std::size_t size);
    /// Takes one waiting datagram into buffer (cut to its size); false when none waits.
    bool receiveFrom(Address& from, std::vector<std::uint8_t>& buffer, std::size_t maxBytes);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform::net
