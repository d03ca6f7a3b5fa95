// Orders from peers, as the lockstep frames hand them to a character: any
// 27-byte command, every opcode, any handles and values. A handle whose index
// is small and serial 0 names one of the scene's entities, so the orders
// reach real targets as well as stale ones. No order may crash or leave an
// item with two holders.
#include <cstddef>
#include <cstdint>

#include "fuzz/ActorCommandWorld.h"
#include "fuzz/FuzzInput.h"
#include "game/net/NetCommand.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    fuzzinput::silenceWarnings();
    entityfuzz::SpriteTree::install();
    entityfuzz::registerClasses();
    commandfuzz::Scene scene;
    if (!scene.ready) return 0;
    // The first byte chooses real-time or turn-based play.
    theWorld->turnMode = data[0] % 3;
    scene.actor->setHavingTurn(true);
    constexpr std::size_t kMaxCommands = 64;
    std::size_t at = 1;
    for (std::size_t n = 0; n < kMaxCommands && at + NetCommand::kSize <= size; ++n, at += NetCommand::kSize) {
        NetCommand command = NetCommand::fromBytes(data + at);
        command.actor = scene.actor->getHandle().index;
        command.target = scene.map(command.target);
        command.secondary = scene.map(command.secondary);
        scene.actor->executeCommand(command);
        // What the animation would finish: the pick-up event, the end of the manipulation, the queue.
        scene.actor->completePickUp();
        for (int step = 0; step < 4 && !scene.actor->actionQueue.empty(); ++step) scene.actor->startNextAction();
        scene.actor->updateIdleAction();
        theWorld->flushDeletedEntities();
        scene.collectNewItems();
        if (!scene.ownershipHolds()) __builtin_trap();
    }
    return 0;
}
