#pragma once
// What netpeer's scripted players (the guest and the rogue) hear from the
// host and how they spell a squad's setup string on the wire.

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/exception/Exception.h"
#include "engine/network/DPNetwork.h"
#include "game/net/GameMessages.h"

namespace peerwire {

/// The messages of the host a scripted player waits on.
struct Hearing : Network::Handler {
    void playerJoined(NetworkPlayerId) override {}
    void playerLeft(NetworkPlayerId) override {}
    void sessionLost() override { lost = true; }
    void receiveMessage(const std::uint8_t* data, std::uint32_t size, NetworkPlayerId) override {
        switch (gamemessages::typeOf(data, size)) {
            case gamemessages::StartSeed:
                startSeed = true;
                break;
            case gamemessages::SetupStrings:
                setupStrings = true;
                break;
            case gamemessages::Kicked:
                kicked = true;
                break;
            default:
                break;
        }
    }
    /// The session is over for this player: lost or kicked.
    bool ended() const { return lost || kicked; }

    bool lost = false;
    bool kicked = false;
    bool startSeed = false;
    bool setupStrings = false;
};

inline void putWord(gamemessages::Bytes& bytes, std::int32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i)));
}

/// A setup string in the player's name with one ready-made character file.
inline gamemessages::Bytes squadSetupString(std::int32_t playerId, const std::string& character) {
    return gamemessages::playerSetupString(
        playerId, {gamemessages::characterBlob(gamemessages::kReadyMadeBlob, character.data(), character.size())});
}

/// Joins the session at the address, hearing it; says on stderr why not and
/// answers false when it could not, or says on stdout that the player joined.
inline bool join(DPTCPNetwork& transport, const std::string& address, Hearing& hearing, const char* who) {
    try {
        transport.init(String(address.c_str()));
        transport.joinSession(String(), nullptr, &hearing);
    } catch (const XRuntime& error) {
        std::fprintf(stderr, "netpeer: the %s could not join: %s\n", who, error.getMessage().c_str());
        return false;
    }
    std::printf("%s joined %s\n", who, address.c_str());
    std::fflush(stdout);
    return true;
}

}  // namespace peerwire
