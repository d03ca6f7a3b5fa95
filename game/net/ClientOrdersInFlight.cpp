// The orders a saved game carries that no tick has run yet: a move clicked
// just before a save runs in the loaded game at the tick it would have run.
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamLimits.h"
#include "game/net/Client.h"
#include "game/net/NetInternal.h"
#include "game/net/Server.h"
#include "game/world/World.h"

namespace {

/// More frames than a client ever holds ahead of its ticks.
constexpr std::uint64_t kMaxFramesInFlight = 4096;
/// What the frames of a record may hold in memory, counted as a replay's are:
/// far above a few frames of character changes, and a record of empty blocks
/// costs no more than that to refuse.
constexpr std::uint64_t kMaxHeldBytes = std::uint64_t{1} << 24;
using netinternal::readBlock;
using netinternal::writeBlock;

void writeFrame(BOStream& out, const CommandFrame& frame) {
    CommandFrame copy = frame.clone();
    copy.write(out);
}

}  // namespace

void Client::writeOrdersInFlight(BOStream& out) {
    // The host takes what this client sent first thing every frame: taken
    // now, the pending frame holds what the next frame would have sent.
    if (server != nullptr) server->poll();
    out.writeInt(lastSendTick);
    out.writeUInt(static_cast<std::uint32_t>(commandQueue_.size()));
    for (const NetCommand& command : commandQueue_) {
        const NetCommand::Bytes bytes = command.toBytes();
        out.write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    }
    writeBlock(out, pendingSelection_);
    writeBlock(out, pendingSpeechPartner_);
    out.writeUInt(static_cast<std::uint32_t>(frames_.size()));
    for (const CommandFrame& frame : frames_) writeFrame(out, frame);
    out.writeByte(server != nullptr ? 1 : 0);
    if (server != nullptr) writeFrame(out, server->pendingFrame);
}

bool Client::readOrdersInFlight(BIStream& in) {
    std::int32_t sendTick = 0;
    in.readInt(sendTick);
    std::uint32_t count = 0;
    in.readUInt(count);
    // The last send was at a tick already run: the World's count was read first.
    const std::int32_t ticksRun = theWorld != nullptr ? theWorld->tickCount : 0;
    if (in.failed() || sendTick < 0 || sendTick > ticksRun || !streamlimits::countFits(in, count, NetCommand::kSize, CommandFrame::kMaxCommands)) {
        in.setState(Stream::kFail);
        return false;
    }
    std::vector<NetCommand> commands;
    commands.reserve(count);
    for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
        NetCommand::Bytes bytes{};
        in.read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        commands.push_back(NetCommand::fromBytes(bytes.data()));
    }
    std::vector<std::uint8_t> selection;
    std::vector<std::uint8_t> speechPartner;
    if (in.failed() || !readBlock(in, selection, CommandFrame::kMaxBlockBytes) ||
        !readBlock(in, speechPartner, CommandFrame::kMaxBlockBytes))
        return false;
    in.readUInt(count);
    if (in.failed() || !streamlimits::countFits(in, count, 4, kMaxFramesInFlight)) {
        in.setState(Stream::kFail);
        return false;
    }
    std::deque<CommandFrame> frames;
    std::uint64_t held = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        CommandFrame frame;
        if (!frame.read(in)) return false;
        held += frame.heldBytes();
        if (held > kMaxHeldBytes) {
            in.setState(Stream::kFail);
            return false;
        }
        frames.push_back(std::move(frame));
    }
    std::uint8_t hosted = 0;
    in.readByte(hosted);
    CommandFrame pending;
    if (in.failed() || (hosted != 0 && !pending.read(in))) return false;
    lastSendTick = sendTick;
    commandQueue_ = std::move(commands);
    pendingSelection_ = std::move(selection);
    pendingSpeechPartner_ = std::move(speechPartner);
    frames_ = std::move(frames);
    ordersRestored_ = true;
    // A game saved without a hosted server has nothing of one to give back.
    if (server != nullptr && hosted != 0) server->pendingFrame = std::move(pending);
    return true;
}
