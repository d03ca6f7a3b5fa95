#pragma once
// The in-process loopback transport: joins one local host and one local
// client inside the program. Sending appends a copy of the message to the
// other side's queue; each side handles its queue when its owner polls. At
// most one loopback transport hosts and at most one is the local client.

#include <cstdint>
#include <deque>
#include <vector>

#include "engine/network/Network.h"
#include "engine/object/Ref.h"

class NullNetwork : public Network {
public:
    /// The one loopback session every search answers.
    class NullSession : public Network::Session {
    public:
        Session* clone() const override;
        /// Every loopback session is the same one.
        bool equals(const Session& other) const override;

        /// The hosting loopback transport.
        const NullNetwork* server = nullptr;
    };

    /// The queued item kinds, in the order they are numbered.
    enum EntryKind : std::uint16_t { Data = 0, PeerJoined = 1, PeerLeft = 2, SessionLost = 3 };

    /// A new transport, owned by the answered Ref.
    static Ref<NullNetwork> create();

    /// The loopback transport that hosts, or null.
    static const NullNetwork* localServer();
    /// The loopback transport that joined (or was refused and is not closed yet), or null.
    static const NullNetwork* localClient();
    /// Forgets the local host and client and restarts the peer serials.
    static void resetForTests();

    String className() const override;

    bool isLobbyLaunched() const override;
    bool lobbyConnect(Handler* handler) override;
    String lobbyPlayerName() const override;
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
    std::int32_t latency() override;
    void kickPlayer(NetworkPlayerId player) override;
    NetworkKind kind() const override { return NetworkKind::Loopback; }

    /// Items waiting for this side's poll.
    std::size_t pendingCount() const { return queue_.size(); }
    /// On a host, the joined client's identifier once its arrival was handled; else 0.
    NetworkPlayerId peer() const { return peer_; }

protected:
    NullNetwork() = default;
    ~NullNetwork() override;

private:
    struct Entry {
        std::uint16_t kind = Data;
        std::vector<std::uint8_t> bytes;
    };

    void append(Entry entry);
    /// Hands one taken entry to the handler; touches nothing of this transport.
    static void dispatch(const Entry& entry, Handler* handler, bool hosting, NetworkPlayerId peer);

    std::deque<Entry> queue_;
    Handler* handler_ = nullptr;
    NetworkPlayerId peer_ = 0;
    /// The host this client joined; only that host's closing ends its session.
    const NullNetwork* host_ = nullptr;
};
