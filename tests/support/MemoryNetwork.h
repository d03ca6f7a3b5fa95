#pragma once
// A multi-peer in-memory transport for tests: transports that share a
// MemoryHub meet there, one as host and any number as clients. It behaves
// like a remote transport seen from the adapters: each client gets its own
// identifier of the hub's kind, the host hears joins, leaves and messages,
// and everything is delivered only when a side polls.

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "engine/network/Network.h"
#include "engine/object/Ref.h"

namespace testsupport {

class MemoryNetwork;

/// The kind a hub uses unless told otherwise: one no real transport has.
inline constexpr NetworkKind kMemoryNetworkKind = static_cast<NetworkKind>(0x7E);

class MemoryHub {
public:
    class MemorySession : public Network::Session {
    public:
        Session* clone() const override { return new MemorySession(*this); }
        bool equals(const Session& other) const override;

        const MemoryHub* hub = nullptr;
    };

    explicit MemoryHub(NetworkKind kind = kMemoryNetworkKind) : kind_(kind) {}
    MemoryHub(const MemoryHub&) = delete;
    MemoryHub& operator=(const MemoryHub&) = delete;
    ~MemoryHub();

    NetworkKind kind() const { return kind_; }
    const MemoryNetwork* host() const { return host_; }
    /// The identifiers of the clients now in the session, in joining order.
    std::vector<NetworkPlayerId> clientIds() const;

private:
    friend class MemoryNetwork;

    NetworkKind kind_;
    MemoryNetwork* host_ = nullptr;
    std::map<NetworkPlayerId, MemoryNetwork*> clients_;
    std::uint32_t serial_ = 0;
    MemorySession session_;
};

class MemoryNetwork : public Network {
public:
    static Ref<MemoryNetwork> create(MemoryHub& hub);

    String className() const override { return String("MemoryNetwork"); }

    bool isLobbyLaunched() const override { return false; }
    bool lobbyConnect(Handler*) override { return false; }
    String lobbyPlayerName() const override { return String(); }
    void init(const String& connectArgument) override;
    void uninit() override;
    void hostSession(const String& name, std::int32_t maxPlayers, const String& password, Handler* handler) override;
    void joinSession(const String& password, const Session* session, Handler* handler) override;
    void close() override;
    void getSessions(std::vector<const Session*>& sessions) override;
    void setSessionInfo(const String& name, std::int32_t maxPlayers, const String& password,
                        const std::uint32_t* userData) override;
    bool send(const void* data, std::uint32_t size, NetworkPlayerId receiver, bool guaranteed) override;
    bool poll() override;
    std::int32_t latency() override { return 0; }
    void kickPlayer(NetworkPlayerId player) override;
    NetworkKind kind() const override { return NetworkKind::DirectPlay; }

    /// A client's own identifier while it is in the session; 0 otherwise.
    NetworkPlayerId id() const { return id_; }
    std::size_t pendingCount() const { return queue_.size(); }
    /// How many init, close and kickPlayer calls this transport has had.
    int initCount() const { return initCount_; }
    int closeCount() const { return closeCount_; }
    int kickCount() const { return kickCount_; }
    /// Makes the next hostSession throw XNetwork with this key (empty: none).
    void failNextHost(const String& key) { failHostKey_ = key; }

protected:
    explicit MemoryNetwork(MemoryHub& hub) : hub_(&hub) {}
    ~MemoryNetwork() override;

private:
    friend class MemoryHub;

    enum class EntryKind { Data, Joined, Left, Lost };
    struct Entry {
        EntryKind kind;
        NetworkPlayerId player;
        std::vector<std::uint8_t> bytes;
    };

    void leaveHub();

    MemoryHub* hub_;
    std::deque<Entry> queue_;
    Handler* handler_ = nullptr;
    NetworkPlayerId id_ = 0;
    std::int32_t maxPlayers_ = 0;
    std::uint32_t userData_[4] = {0, 0, 0, 0};
    String failHostKey_;
    int initCount_ = 0;
    int closeCount_ = 0;
    int kickCount_ = 0;
};

}  // namespace testsupport
