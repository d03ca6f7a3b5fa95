#pragma once
// The transport between machines. The host listens, every client talks only
// to it, and the host sends to one player or to all. A client proves itself
// with a greeting (magic, protocol version, application id, password) before
// the host hears that it joined; a refusal reaches the client as the error
// key it would have thrown itself. Hosts answer session searches on a
// separate UDP port. Everything happens inside poll; nothing runs on a thread.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/network/Network.h"
#include "engine/object/Ref.h"
#include "platform/net/Net.h"

/// The error keys this transport adds to the interface's table.
namespace networkErrors {
inline constexpr const char* kCreateAddress = "net_createAddress";
inline constexpr const char* kLobbyConnect = "net_lobbyConnect";
inline constexpr const char* kNoConnection = "net_noConnection";
inline constexpr const char* kNoNewPlayers = "net_noNewPlayers";
inline constexpr const char* kConnectFail = "net_connectFail";
inline constexpr const char* kInitConnection = "net_initConnection";
inline constexpr const char* kGetSessions = "net_getSessions";
}  // namespace networkErrors

class DPNetwork : public Network {
public:
    /// Messages are never larger; a peer that sends more is dropped.
    static constexpr std::uint32_t kMaxMessageBytes = 4u << 20;
    static constexpr std::uint32_t kProtocolVersion = 1;
    /// The game port when QEL_NET_PORT does not name one.
    static constexpr std::uint16_t kDefaultPort = 27814;
    /// The search port when QEL_NET_DISCOVERY_PORT does not name one.
    static constexpr std::uint16_t kDefaultDiscoveryPort = 27815;
    /// Longest wait of a join for the connection and for the host's answer.
    static constexpr std::uint32_t kJoinTimeoutMs = 5000;

    using ApplicationId = std::array<std::uint8_t, 16>;
    /// The id every copy of the program puts on its sessions.
    static const ApplicationId& programApplicationId();

    /// Why a host dropped a peer, the word its disconnect carries.
    enum Refusal : std::uint32_t {
        RefusedPassword = 1,
        RefusedFull = 2,
        RefusedProtocol = 3,
        RefusedViolation = 4,
    };

    /// Where the transport listens and searches: from QEL_NET_BIND,
    /// QEL_NET_PORT and QEL_NET_DISCOVERY_PORT at init; port 0 is any free
    /// port (the host reports the one it got).
    struct Settings {
        platform::net::Address bind{platform::net::kAnyHost, kDefaultPort};
        std::uint16_t discoveryPort = kDefaultDiscoveryPort;
        /// A peer that answers nothing for this long is lost.
        std::uint32_t timeoutMs = 8000;
        /// A connected peer that has not greeted after this long is dropped.
        std::uint32_t greetingTimeoutMs = kJoinTimeoutMs;
    };

    /// A session a search found: the common fields, the host's instance and address.
    class DPSession : public Network::Session {
    public:
        Session* clone() const override;
        /// The same hosted session: the same instance.
        bool equals(const Session& other) const override;

        std::uint64_t instance = 0;
        platform::net::Address address;
        /// When the last answer came (steady milliseconds).
        std::int64_t heardAt = 0;
    };

    /// A transport with the given application id, not initialised.
    static Ref<DPNetwork> create(const ApplicationId& application = programApplicationId());

    String className() const override;

    bool isLobbyLaunched() const override;
    bool lobbyConnect(Handler* handler) override;
    String lobbyPlayerName() const override;
    void init(const String& connectArgument) override;
    void uninit() override;
    void hostSession(const String& name, std::int32_t maxPlayers, const String& password, Handler* handler) override;
    /// A null session joins the host the connect argument names.
    void joinSession(const String& password, const Session* session, Handler* handler) override;
    void close() override;
    void getSessions(std::vector<const Session*>& sessions) override;
    void setSessionInfo(const String& name, std::int32_t maxPlayers, const String& password,
                        const std::uint32_t* userData) override;
    bool send(const void* data, std::uint32_t size, NetworkPlayerId receiver, bool guaranteed) override;
    bool poll() override;
    std::int32_t latency() override;
    void kickPlayer(NetworkPlayerId player) override;
    NetworkKind kind() const override { return NetworkKind::DirectPlay; }

    /// The listening and search settings; init reads them from the environment.
    Settings& settings() { return settings_; }
    /// The address the host's game port is bound to (its real port), or none.
    platform::net::Address hostAddress() const;
    /// The port the host answers searches on, 0 when it does not.
    std::uint16_t discoveryPort() const;
    /// Joined remote players on a host.
    std::size_t playerCount() const;

    /// Hosts on a ready endpoint instead of a listening one: what a test or
    /// the fuzz target scripts. Needs no init.
    void hostSessionOn(std::unique_ptr<platform::net::Endpoint> endpoint, const String& name,
                       std::int32_t maxPlayers, const String& password, Handler* handler);

    /// Reads a host's answer to a search; false for anything else.
    static bool readSessionAnswer(const std::uint8_t* data, std::size_t size, const ApplicationId& application,
                                  DPSession& out);
    /// The greeting a client sends: what a test or the fuzz target forges.
    static std::vector<std::uint8_t> greeting(const ApplicationId& application, std::uint32_t version,
                                              const String& password);
    /// The error key a refusal word stands for on the refused side.
    static const char* refusalKey(std::uint32_t refusal);

protected:
    explicit DPNetwork(const ApplicationId& application);
    ~DPNetwork() override;

    /// Channel 0 carries the greeting and its answer, channel 1 the game's messages.
    static constexpr std::uint8_t kControlChannel = 0;
    static constexpr std::uint8_t kDataChannel = 1;

    /// The host a join without a session reaches: the connect argument's; none when empty.
    platform::net::Address target_;
    bool hasTarget_ = false;

private:
    struct Link {
        NetworkPlayerId id = 0;
        platform::net::PeerId peer = 0;
        /// Left (its departure is queued): sends to it go nowhere.
        bool gone = false;
    };
    struct Item {
        enum Kind : std::uint8_t { Data, Joined, Left, Lost };
        Kind kind = Data;
        NetworkPlayerId player = 0;
        std::vector<std::uint8_t> bytes;
    };

    void beginHosting(const String& name, std::int32_t maxPlayers, const String& password, Handler* handler);
    void connectAndGreet(const platform::net::Address& address, const String& password);
    /// Takes every event the endpoint has into the queue, answering greetings on the way.
    void pump();
    void hostEvent(platform::net::Event& event);
    void clientEvent(platform::net::Event& event);
    void greet(platform::net::PeerId peer, const std::vector<std::uint8_t>& bytes);
    Link* linkOfPeer(platform::net::PeerId peer);
    Link* linkOfId(NetworkPlayerId id);
    void dropPeer(platform::net::PeerId peer, Refusal reason);
    void answerSearches();
    void readSearchAnswers();
    bool passwordMatches(const std::vector<std::uint8_t>& given) const;

    ApplicationId application_;
    Settings settings_;
    Handler* handler_ = nullptr;
    std::int32_t maxPlayers_ = 0;
    std::uint32_t userData_[4] = {0, 0, 0, 0};
    std::uint64_t instance_ = 0;
    std::unique_ptr<platform::net::Endpoint> endpoint_;
    /// The host, on a client.
    platform::net::PeerId server_ = 0;
    /// Connected peers that have not greeted yet, with when they connected (host).
    struct Pending {
        platform::net::PeerId peer = 0;
        std::int64_t since = 0;
    };
    std::vector<Pending> pending_;
    bool isPending(platform::net::PeerId peer) const;
    void forgetPending(platform::net::PeerId peer);
    /// Drops peers that connected but never greeted: they hold a slot of the host.
    void dropSilentPeers();
    std::vector<Link> links_;
    std::deque<Item> queue_;
    platform::net::UdpSocket discovery_;
    platform::net::UdpSocket search_;
    std::vector<std::unique_ptr<DPSession>> sessions_;
};

/// The transport the program creates: the connect argument is "host[:port]"
/// of the game to reach, or empty to search the local network.
class DPTCPNetwork : public DPNetwork {
public:
    static Ref<DPTCPNetwork> create();
    String className() const override;
    /// A connect argument that is no address throws "net_createAddress".
    void init(const String& connectArgument) override;
    /// The host the connect argument named; none when it was empty.
    const platform::net::Address& target() const { return target_; }

private:
    DPTCPNetwork() : DPNetwork(programApplicationId()) {}
};
