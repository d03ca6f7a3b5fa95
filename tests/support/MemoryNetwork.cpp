/*
 * Connects transports through a shared hub by letting each side push entries into the other's
 * queue, which poll then hands to the handler one at a time. The hub keeps plain pointers to its
 * host and clients, so a transport has to leave through close before it dies, and its destructor
 * sees to that. init must come before hosting, joining or listing sessions. A client that loses
 * its place stays in session until it closes, so that it can still poll the news.
 */
#include "tests/support/MemoryNetwork.h"

#include <algorithm>
#include <utility>

#include "engine/exception/Exception.h"

namespace testsupport {

// Two sessions are equal when they come from the same hub; name, password flag and player counts
// play no part.
bool MemoryHub::MemorySession::equals(const Session& other) const {
    const auto* same = dynamic_cast<const MemorySession*>(&other);
    return same != nullptr && same->hub == hub;
}

MemoryHub::~MemoryHub() {
    // Transports that outlive their hub act as if nobody hosts.
    if (host_ != nullptr) host_->hub_ = nullptr;
    for (const auto& [id, client] : clients_) client->hub_ = nullptr;
}

std::vector<NetworkPlayerId> MemoryHub::clientIds() const {
    std::vector<NetworkPlayerId> ids;
    for (const auto& [id, client] : clients_) ids.push_back(id);
    return ids;
}

Ref<MemoryNetwork> MemoryNetwork::create(MemoryHub& hub) { return Ref<MemoryNetwork>::adopt(new MemoryNetwork(hub)); }

MemoryNetwork::~MemoryNetwork() { uninit(); }

void MemoryNetwork::init(const String& connectArgument) {
    // Initialising again ends any current session first, which also raises the close count.
    close();
    ++initCount_;
    connectArgument_ = connectArgument;
    initialised_ = true;
}

void MemoryNetwork::uninit() {
    close();
    initialised_ = false;
}

void MemoryNetwork::hostSession(const String& name, std::int32_t maxPlayers, const String& password, Handler* handler) {
    if (!initialised_) throw XNetwork(networkErrors::kNotConnected);
    // The exchange empties the key as it throws, so just one hostSession call fails.
    if (!failHostKey_.empty()) throw XNetwork(std::exchange(failHostKey_, String()));
    if (hub_ == nullptr || hub_->host_ != nullptr) throw XNetwork(networkErrors::kHasLocalServer);
    // Reached only once every check has passed, so a refused call leaves the current state alone.
    // A client whose host has gone can get here still marked as in session, and this clears that
    // mark and its unread entries.
    close();
    sessionName_ = name;
    password_ = password;
    maxPlayers_ = maxPlayers;
    handler_ = handler;
    hub_->host_ = this;
    inSession_ = true;
    hosting_ = true;
}

void MemoryNetwork::joinSession(const String& password, const Session* session, Handler* handler) {
    if (!initialised_) throw XNetwork(networkErrors::kNotConnected);
    if (hub_ == nullptr || hub_->host_ == nullptr) throw XNetwork(networkErrors::kNoLocalServer);
    if (hosting_) throw XNetwork(networkErrors::kInvalidOpServer);
    // A kicked client, or one whose host closed, still has this flag set and must call close
    // before it can join again.
    if (inSession_) throw XNetwork(networkErrors::kHasLocalClient);
    if (session != nullptr && session->kind != hub_->kind_) throw XNetwork(networkErrors::kInvalidSession);
    MemoryNetwork& host = *hub_->host_;
    if (password.compareNoCase(host.password_) != 0) throw XNetwork(networkErrors::kIncorrectPassword);
    // The host takes one place. With a limit of 4, a third client passes (2 + 1 < 4) and a fourth
    // is refused (3 + 1 >= 4). A limit of zero or less means no limit.
    if (host.maxPlayers_ > 0 && static_cast<std::int32_t>(hub_->clients_.size()) + 1 >= host.maxPlayers_)
        throw XNetwork("net_noNewPlayers");
    hub_->serial_ = nextNetworkSerial(hub_->serial_);
    id_ = makeNetworkPlayerId(hub_->kind_, hub_->serial_);
    hub_->clients_[id_] = this;
    handler_ = handler;
    inSession_ = true;
    host.queue_.push_back(Entry{EntryKind::Joined, id_, {}});
}

void MemoryNetwork::close() {
    ++closeCount_;
    // Must run before the resets below, because it reads inSession_, hosting_ and id_ to find out
    // what to undo.
    leaveHub();
    inSession_ = false;
    hosting_ = false;
    handler_ = nullptr;
    id_ = 0;
    queue_.clear();
}

void MemoryNetwork::leaveHub() {
    if (hub_ == nullptr || !inSession_) return;
    if (hosting_) {
        // Clients are told through their queues and keep their own session flags, since poll
        // delivers nothing to a transport that is out of session.
        for (const auto& [id, client] : hub_->clients_) client->queue_.push_back(Entry{EntryKind::Lost, 0, {}});
        hub_->clients_.clear();
        hub_->host_ = nullptr;
        return;
    }
    const auto it = hub_->clients_.find(id_);
    // A kicked client is already out of the map, so closing it later does not report a second
    // leave to the host.
    if (it == hub_->clients_.end() || it->second != this) return;
    hub_->clients_.erase(it);
    if (hub_->host_ != nullptr) hub_->host_->queue_.push_back(Entry{EntryKind::Left, id_, {}});
}

void MemoryNetwork::getSessions(std::vector<const Session*>& sessions) {
    sessions.clear();
    if (!initialised_) throw XNetwork(networkErrors::kNotConnected);
    if (hub_ == nullptr || hub_->host_ == nullptr || hosting_) return;
    const MemoryNetwork& host = *hub_->host_;
    // The result points at the hub's single session object, which the next call overwrites; a
    // caller that wants to keep it needs a clone.
    MemoryHub::MemorySession& session = hub_->session_;
    session.kind = hub_->kind_;
    session.hub = hub_;
    session.name = host.sessionName_;
    session.passwordRequired = !host.password_.empty();
    session.currentPlayers = static_cast<std::int32_t>(hub_->clients_.size()) + 1;
    session.maxPlayers = host.maxPlayers_;
    std::copy(host.userData_, host.userData_ + 4, session.userData);
    sessions.push_back(&session);
}

void MemoryNetwork::setSessionInfo(const String& name, std::int32_t maxPlayers, const String& password,
                                   const std::uint32_t* userData) {
    // Ignored unless hosting. A null userData keeps the earlier four values, and a lower player
    // limit affects later joins without removing anyone.
    if (!inSession_ || !hosting_) return;
    sessionName_ = name;
    maxPlayers_ = maxPlayers;
    password_ = password;
    if (userData != nullptr) std::copy(userData, userData + 4, userData_);
}

bool MemoryNetwork::send(const void* data, std::uint32_t size, NetworkPlayerId receiver, bool) {
    // Outside a session the data is dropped and the call still counts as a success.
    if (!inSession_) return true;
    if (hub_ == nullptr || (data == nullptr && size != 0)) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // The queue gets its own copy, so the caller may reuse the buffer before the receiver polls.
    const std::vector<std::uint8_t> copy =
        size != 0 ? std::vector<std::uint8_t>(bytes, bytes + size) : std::vector<std::uint8_t>();
    // A client's data goes to the host whatever receiver it names. A client no longer in the map
    // gets false.
    if (!hosting_) {
        if (hub_->host_ == nullptr || hub_->clients_.count(id_) == 0) return false;
        hub_->host_->queue_.push_back(Entry{EntryKind::Data, id_, copy});
        return true;
    }
    // Receiver 0 reaches every client and succeeds even when there are none. Data from the host
    // carries sender 0.
    if (receiver == 0) {
        for (const auto& [id, client] : hub_->clients_) client->queue_.push_back(Entry{EntryKind::Data, 0, copy});
        return true;
    }
    const auto it = hub_->clients_.find(receiver);
    if (it == hub_->clients_.end()) return false;
    it->second->queue_.push_back(Entry{EntryKind::Data, 0, copy});
    return true;
}

bool MemoryNetwork::poll() {
    if (!inSession_ || queue_.empty()) return false;
    // Taken off the queue before the handler runs, because a handler that calls close clears the
    // queue.
    const Entry entry = std::move(queue_.front());
    queue_.pop_front();
    Handler* handler = handler_;
    if (handler == nullptr) return true;
    switch (entry.kind) {
        case EntryKind::Joined:
            handler->playerJoined(entry.player);
            break;
        case EntryKind::Left:
            handler->playerLeft(entry.player);
            break;
        case EntryKind::Lost:
            handler->sessionLost();
            break;
        case EntryKind::Data:
            // Messages shorter than 4 bytes are swallowed: the handler hears nothing, yet poll
            // returns true because an entry was used up.
            if (entry.bytes.size() >= 4)
                handler->receiveMessage(entry.bytes.data(), static_cast<std::uint32_t>(entry.bytes.size()),
                                        entry.player);
            break;
    }
    return true;
}

void MemoryNetwork::kickPlayer(NetworkPlayerId player) {
    ++kickCount_;
    if (!inSession_ || !hosting_ || hub_ == nullptr) return;
    const auto it = hub_->clients_.find(player);
    if (it == hub_->clients_.end()) return;
    // The kicked client learns of it at its next poll, and the host gets the matching leave
    // through its own queue.
    it->second->queue_.push_back(Entry{EntryKind::Lost, 0, {}});
    hub_->clients_.erase(it);
    queue_.push_back(Entry{EntryKind::Left, player, {}});
}

}  // namespace testsupport
