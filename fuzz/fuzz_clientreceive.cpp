// Server messages from outside bytes as a client receives them. The first
// byte sets the client's state (joined, a local game, a listed character to
// change); the rest is a list of messages, each a u16 length and its bytes,
// handed to Client::receiveMessage as an exact-size copy. Whatever arrives,
// the client ends with its frames and records bounded, and a frame's
// character changes are applied through the checked delta reader, its other
// blocks (settings, tab clicks, selections, speech partners, games won) by
// their type.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/exception/Exception.h"
#include "engine/network/NullNetwork.h"
#include "fuzz/EntityFuzzWorld.h"
#include "fuzz/FuzzInput.h"
#include "game/net/Client.h"
#include "game/net/SessionScreens.h"
#include "game/net/WireBytes.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

/// A client that never spawns into the fuzz World: the passes are recorded only.
class FuzzClient : public Client {
public:
    bool spawnPlayer(const PlayerInfo&, World::SquadList& squad, bool, bool) override {
        for (File* file : squad) check(file != nullptr);
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    fuzzinput::silenceWarnings();
    NullNetwork::resetForTests();
    StandInScreen::resetForTests();
    entityfuzz::ScopedWorld world;
    auto* character = new entityfuzz::PlainEntity();
    character->initDefaults();
    if (!theWorld->registerEntity(character)) {
        delete character;
        return 0;
    }
    {
        FuzzClient client;
        client.errorBox = [](const Exception&) {};
        client.messageBox = [](const String&) {};
        const std::uint8_t mode = data[0];
        client.joined = (mode & 1) != 0;
        client.localGame = (mode & 2) != 0;
        if ((mode & 4) != 0) {
            PlayerInfo listed;
            playerinfo::setPlayerId(listed, 1);
            listed.setName(String("listed"));
            client.players.push_back(listed);
        }
        std::size_t at = 1;
        while (at + 2 <= size) {
            const std::size_t length = std::min<std::size_t>(wire::getU16(data + at), size - at - 2);
            at += 2;
            // An exact-size copy, so a read past the message is caught.
            const std::unique_ptr<std::uint8_t[]> message(new std::uint8_t[length == 0 ? 1 : length]);
            std::copy(data + at, data + at + length, message.get());
            at += length;
            try {
                client.receiveMessage(message.get(), static_cast<std::uint32_t>(length), 0);
            } catch (const XRuntime&) {
                // A spawning failure is the game's error box, not a fault.
            }
            check(client.receivedChecksums.size() <= Client::kMaxChecksumRecords);
        }
        // The character changes a frame carries, as a frame would apply them,
        // and the frame's blocks of any other type as the tick dispatches them.
        CommandFrame::Block block(data + 1, data + size);
        client.applyCharacterDelta(block);
        if (block.size() < 4 || wire::getU32(block.data()) != gamemessages::CharacterData)
            client.applyFrameBlock(block);
    }
    character->remove();
    world->flushDeletedEntities();
    StandInScreen::resetForTests();
    NullNetwork::resetForTests();
    return 0;
}
