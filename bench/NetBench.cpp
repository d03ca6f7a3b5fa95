// Command traffic against a plain copy of the same bytes: parsing a frame
// message of 1,000 commands and walking its commands, as a client does for
// every frame, and the server accepting a batch of 1,000 commands with the
// ownership check of each. Each benchmark runs after its reference and
// reports ratio_to_memcpy.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/BenchRatio.h"
#include "game/entity/Entity.h"
#include "game/net/CommandFrame.h"
#include "game/net/Server.h"
#include "game/world/Player.h"
#include "game/world/World.h"
#include "game/world/tests/ScopedWorld.h"

namespace {

constexpr std::uint32_t kCommands = 1000;
constexpr const char* kFrameWork = "frame";
constexpr const char* kBatchWork = "batch";
constexpr NetworkPlayerId kSender = 0x02000001;

// Builds the same message on each call, so the memcpy reference and the parse work on equal bytes.
// Opcodes cycle through 0 to 37, and the actors 0 to 999 fit their 16 bits.
std::vector<std::uint8_t> frameMessage() {
    CommandFrame frame;
    for (std::uint32_t i = 0; i < kCommands; ++i) {
        NetCommand c;
        c.opcode = static_cast<std::uint8_t>(i % 38);
        c.actor = static_cast<std::uint16_t>(i);
        c.position = Vector3(static_cast<float>(i), 1.0f, 2.0f);
        c.flagsValue = i << 3;
        frame.addCommand(c);
    }
    return frame.stampMessage(1, 5, 3);
}

void BM_FrameMemcpyReference(benchmark::State& state) {
    benchratio::recordReference(kFrameWork, benchratio::timeMemcpy(state, frameMessage()), state.iterations());
}

void BM_FrameParseAndWalk(benchmark::State& state) {
    const std::vector<std::uint8_t> message = frameMessage();
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        // A new frame for each pass, so every parse starts from an empty one; its construction and
        // destruction are timed too.
        CommandFrame frame;
        if (!frame.setFromPacket(message.data(), message.size())) state.SkipWithError("refused");
        std::uint32_t sum = 0;
        // Reading each command's actor is the walk being measured. The sum, 499,500 for actors 0
        // to 999, is handed to DoNotOptimize so that the compiler can't drop the loop.
        for (std::uint32_t i = 0; i < frame.count(); ++i) sum += frame.command(i).actor;
        benchmark::DoNotOptimize(sum);
    }
    benchratio::reportRatio(state, kFrameWork, "ratio_to_memcpy", timer);
}

/// A World whose one player, known by kSender, owns one character.
struct OwnedCharacter {
    OwnedCharacter() {
        auto* character = new Entity();
        character->initDefaults();
        world.registerEntity(character);
        Player& player = world.players.emplace_back();
        // The index is the player's place in world.players. Ownership runs from the character's
        // playerIndex to this player, and from its leaveWord to kSender, so both links must be set
        // for the batch to be accepted.
        player.index = static_cast<std::int32_t>(world.players.size() - 1);
        player.info.leaveWord = static_cast<std::int32_t>(kSender);
        character->playerIndex = player.index;
        index = EntityHandle::of(character).index;
    }
    // The body runs before the members are destroyed, so the World is still there when the
    // character is removed and flushed. It is found again through its slot, as only the index was
    // kept.
    ~OwnedCharacter() {
        world.lookup(world.handleOfSlot(index))->remove();
        world.flushDeletedEntities();
    }
    // Must be declared before world, which is bound to the object it holds.
    worldtest::ScopedWorld scoped;
    World& world = *scoped;
    std::uint16_t index = 0;
};

// All 1,000 commands name the same actor, so one owned character is enough for the whole batch.
// Opcodes cycle through 0 to 35.
std::vector<std::uint8_t> batchMessage(std::uint16_t actor) {
    std::vector<NetCommand> commands(kCommands);
    for (std::uint32_t i = 0; i < kCommands; ++i) {
        commands[i].opcode = static_cast<std::uint8_t>(i % 36);
        commands[i].actor = actor;
    }
    return gamemessages::commandBatch(commands.data(), static_cast<std::uint16_t>(kCommands));
}

void BM_BatchMemcpyReference(benchmark::State& state) {
    // The copy never looks into the commands, so any actor number will do and no World is needed.
    benchratio::recordReference(kBatchWork, benchratio::timeMemcpy(state, batchMessage(1)), state.iterations());
}

void BM_ServerAcceptBatch(benchmark::State& state) {
    OwnedCharacter owned;
    Server server;
    const std::vector<std::uint8_t> message = batchMessage(owned.index);
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        server.receiveMessage(message.data(), static_cast<std::uint32_t>(message.size()), kSender);
        // The whole batch has to get through; otherwise the time would be that of refusing
        // commands.
        if (server.pendingFrame.count() != kCommands) state.SkipWithError("commands refused");
        // Emptied so that the next pass counts its own batch alone: two batches together would be
        // 2,000 commands and fail the check above.
        server.pendingFrame = CommandFrame();
    }
    benchratio::reportRatio(state, kBatchWork, "ratio_to_memcpy", timer);
}

}  // namespace

// Each reference is registered just above the benchmark that reports against it, and they run in
// this order.
BENCHMARK(BM_FrameMemcpyReference);
BENCHMARK(BM_FrameParseAndWalk);
BENCHMARK(BM_BatchMemcpyReference);
BENCHMARK(BM_ServerAcceptBatch);
