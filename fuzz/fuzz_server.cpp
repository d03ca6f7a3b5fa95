// Messages from outside bytes as the game server receives them. The first
// byte chooses the sender (the joined player, a stranger, nobody) and
// whether the game runs; the rest is a list of messages, each a u16 length
// and its bytes. Whatever arrives, the pending frame holds only commands,
// character changes, tab clicks and selections of the sender's own character
// and speech partners of the sender's own player, every entry keeps a
// terminated name and a team the team records can index, and the game's World
// gets no entity from what the server reads (a squad's characters are counted
// in a World of the server's own).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/network/NetworkClient.h"
#include "engine/network/NullNetwork.h"
#include "fuzz/EntityFuzzWorld.h"
#include "fuzz/FuzzInput.h"
#include "game/net/GameMessages.h"
#include "game/net/Server.h"
#include "game/net/WireBytes.h"
#include "game/world/Player.h"

namespace {

void setUpOnce() {
    static const bool done = [] {
        fuzzinput::silenceWarnings();
        return true;
    }();
    (void)done;
}

/// The joined player's side: drains what the server sends.
class Sink : public NetworkClient {};

void check(bool condition) {
    if (!condition) __builtin_trap();
}

void checkInvariants(Server& server, std::uint16_t ownIndex, std::int32_t ownPlayer) {
    const CommandFrame& frame = server.pendingFrame;
    check(frame.count() <= CommandFrame::kMaxCommands);
    for (std::uint32_t i = 0; i < frame.count(); ++i) {
        const NetCommand c = frame.command(i);
        check(c.actor == ownIndex || c.opcode == NetCommand::PlayerLeft);
    }
    // Each block names only the sender's own character or player, in its own form.
    for (const CommandFrame::Block& block : frame.blocks()) {
        check(block.size() >= 4);
        switch (wire::getU32(block.data())) {
            case gamemessages::RightClickOnTabBlock:
                check(block.size() == 8 && wire::getU16(block.data() + 4) == ownIndex);
                break;
            case gamemessages::SelectionBlock: {
                std::vector<gamemessages::SelectionEntry> entries;
                check(gamemessages::parseSelectionBlock(block.data(), block.size(), entries) && !entries.empty());
                for (const gamemessages::SelectionEntry& entry : entries) check(entry.member.index == ownIndex);
                break;
            }
            case gamemessages::SpeechPartnerBlock: {
                std::int32_t player = -1;
                EntityHandle partner;
                check(gamemessages::parseSpeechPartnerBlock(block.data(), block.size(), player, partner));
                check(player == ownPlayer);
                break;
            }
            default:
                check(block.size() >= 10 && block.size() <= CommandFrame::kMaxBlockBytes);
                check(wire::getU16(block.data() + 4) == ownIndex);
                break;
        }
    }
    for (const PlayerInfo& p : server.players) {
        check(p.name[PlayerInfo::kNameBytes - 1] == '\0');
        check(p.team <= Server::kMaxTeam);
        check(p.colourIndex >= 0 && p.colourIndex < 16);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    setUpOnce();
    NullNetwork::resetForTests();
    entityfuzz::ScopedWorld world;
    auto* character = new entityfuzz::PlainEntity();
    character->initDefaults();
    if (!theWorld->registerEntity(character)) {
        delete character;
        return 0;
    }
    {
        Server server;
        server.clock = [] { return std::int64_t{0}; };
        server.addNullNetwork();
        server.hostSession(String("fuzz"), 0, String());
        Sink sink;
        sink.attachNullNetwork();
        sink.joinSession(String(), nullptr);
        server.poll();
        const NetworkPlayerId known = NullNetwork::localServer()->peer();
        check(known != 0 && server.findByTransport(known) != nullptr);

        Player& player = world->players.emplace_back();
        player.index = static_cast<std::int32_t>(world->players.size() - 1);
        player.info = *server.findByTransport(known);
        character->playerIndex = player.index;
        player.squad.push_back(EntityHandle::of(character));
        const std::uint16_t ownIndex = EntityHandle::of(character).index;

        const std::uint8_t mode = data[0];
        const NetworkPlayerId senders[] = {known, 0x01000777u, 0u, known};
        const NetworkPlayerId sender = senders[mode & 3];
        if ((mode & 4) != 0) {
            server.startGame(true);
            server.running = true;
        }
        if ((mode & 8) != 0) world->multiplayer = 1;
        const std::int32_t gameEntities = world->countEntities();
        const std::size_t gameSlots = world->table().size();
        World* const gameWorld = theWorld;
        std::size_t at = 1;
        while (at + 2 <= size) {
            const std::size_t length = std::min<std::size_t>(wire::getU16(data + at), size - at - 2);
            at += 2;
            // An exact-size copy, so a read past the message is caught.
            const std::unique_ptr<std::uint8_t[]> message(new std::uint8_t[length == 0 ? 1 : length]);
            std::copy(data + at, data + at + length, message.get());
            at += length;
            server.receiveMessage(message.get(), static_cast<std::uint32_t>(length), sender);
            checkInvariants(server, ownIndex, player.index);
            check(theWorld == gameWorld && world->countEntities() == gameEntities &&
                  world->table().size() == gameSlots);
            server.tick(0.07f, (mode & 16) != 0, 0);
            sink.poll();
        }
    }
    character->remove();
    world->flushDeletedEntities();
    NullNetwork::resetForTests();
    return 0;
}
