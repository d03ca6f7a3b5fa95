/*
 * Stores a game's setup messages and executed frames, and saves or loads them as a replay. Frames
 * enter through add both while playing and while loading, so the same caps on count and memory
 * hold for both. The body is three length-prefixed blocks followed by the frame count and the
 * frames, and the reader takes them in exactly that order. The block helpers at the end are shared
 * through netinternal.
 */
#include "game/net/Recording.h"

#include <algorithm>

#include "engine/filemanager/FileManager.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/PackedBody.h"
#include "engine/stream/StreamHeader.h"
#include "game/net/NetInternal.h"
#include "game/world/WorldLog.h"

namespace {

using netinternal::kPackedBufferSize;

// Appends straight into the given recording, so a false result can leave blocks and frames behind;
// Recording::read clears them.
bool readRecordingBody(BIStream& in, Recording& recording) {
    if (!netinternal::readBlock(in, recording.gameInfo, Recording::kMaxBlockBytes) ||
        !netinternal::readBlock(in, recording.startSeed, Recording::kMaxBlockBytes) ||
        !netinternal::readBlock(in, recording.setupStrings, Recording::kMaxBlockBytes)) {
        return false;
    }
    std::uint32_t count = 0;
    in.readUInt(count);
    if (in.failed()) return false;
    if (count > Recording::kMaxFrames) {
        worldLog("Replay refused: %u frames, more than %u", count, Recording::kMaxFrames);
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        CommandFrame frame;
        if (!frame.read(in)) return false;
        // The frame count alone does not bound memory, as frames differ in size; add keeps the
        // running sum and refuses the frame that would pass 64 MB.
        if (!recording.add(std::move(frame))) {
            worldLog("Replay refused: its frames take more than %u MB",
                     static_cast<unsigned>(Recording::kMaxFrameBytes >> 20));
            return false;
        }
    }
    return true;
}

}  // namespace

void Recording::clear() {
    clearFrames();
    gameInfo.clear();
    startSeed.clear();
    setupStrings.clear();
}

void Recording::clearFrames() {
    frames.clear();
    // heldBytes_ is the sum over frames, so both must be reset together; a stale sum would make
    // add refuse frames too early.
    heldBytes_ = 0;
}

bool Recording::add(CommandFrame frame) {
    // Measured before the move below, which takes the frame's contents away. A refusal leaves the
    // recording as it was, but the frame passed in is gone.
    const std::uint64_t bytes = frame.heldBytes();
    if (frames.size() >= kMaxFrames || heldBytes_ + bytes > kMaxFrameBytes) return false;
    heldBytes_ += bytes;
    frames.push_back(std::move(frame));
    return true;
}

void Recording::write(BOStream& out) const {
    StreamHeader(String(kTag), kVersion).write(out);
    packedbody::write(out, kPackedBufferSize, [this](BOStream& body) {
        netinternal::writeBlock(body, gameInfo);
        netinternal::writeBlock(body, startSeed);
        netinternal::writeBlock(body, setupStrings);
        body.writeUInt(static_cast<std::uint32_t>(frames.size()));
        for (const CommandFrame& frame : frames) {
            // write stamps nothing, but is not const: it goes through a copy.
            CommandFrame copy = frame.clone();
            if (!copy.write(body)) break;
        }
    });
}

void Recording::read(BIStream& in) {
    clear();
    StreamHeader header;
    header.read(in);
    if (in.failed() || header.tag != String(kTag) || header.version != kVersion) {
        worldLog("Unknown tile file type");
        in.setState(Stream::kFail);
        return;
    }
    if (!packedbody::read(in, kPackedBufferSize, [this](BIStream& body) { return readRecordingBody(body, *this); }))
        clear();
}

bool Recording::save(const String& path) const {
    // Mode 2 writes beside the old file and replaces it only on commit.
    Ref<File> file = fileManager().openRef(path, 2);
    if (!file) return false;
    BOStream out(true, file.get());
    write(out);
    // A stream failure skips the commit, which leaves the old replay in place.
    return !out.failed() && file->commit();
}

bool Recording::load(const String& path) {
    clear();
    Ref<File> file = fileManager().openRef(path, 1);
    if (!file) return false;
    BIStream in(true, file.get());
    read(in);
    return !in.failed();
}

bool operator==(const Recording& a, const Recording& b) {
    if (a.gameInfo != b.gameInfo || a.startSeed != b.startSeed || a.setupStrings != b.setupStrings ||
        a.frames.size() != b.frames.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.frames.size(); ++i) {
        const CommandFrame& x = a.frames[i];
        const CommandFrame& y = b.frames[i];
        // The header's count word is stamped on writing, so the held count stands for it.
        if (x.count() != y.count() || x.blocks() != y.blocks() || x.type() != y.type() || x.seed() != y.seed() ||
            x.tick() != y.tick() || x.nextTick() != y.nextTick() || x.checksumTick() != y.checksumTick() ||
            x.checksumValue() != y.checksumValue()) {
            return false;
        }
        // Each command takes 27 bytes and they lie one after another, so three commands are
        // compared as one run of 81 bytes.
        const std::size_t bytes = std::size_t{x.count()} * 27;
        if (!std::equal(x.commandBytes(0), x.commandBytes(0) + bytes, y.commandBytes(0))) return false;
    }
    return true;
}

namespace netinternal {

void writeBlock(BOStream& out, const std::vector<std::uint8_t>& block) {
    out.writeUInt(static_cast<std::uint32_t>(block.size()));
    if (!block.empty()) out.write(block.data(), static_cast<std::int32_t>(block.size()));
}

bool readBlock(BIStream& in, std::vector<std::uint8_t>& block, std::uint32_t maxLength) {
    std::uint32_t length = 0;
    in.readUInt(length);
    if (in.failed() || length > maxLength) return false;
    // A negative answer means the stream cannot tell what is left, as with a compressed body; then
    // only the cap and the reads below limit the length.
    const std::int64_t left = in.bytesLeft();
    if (left >= 0 && length > static_cast<std::uint64_t>(left)) return false;
    // Grown as bytes arrive, so a false length in a compressed body costs
    // no more memory than the body really holds.
    block.clear();
    std::uint8_t chunk[4096];
    while (block.size() < length) {
        // The last piece is cut to what remains: a length of 10000 is read as 4096, 4096 and 1808
        // bytes.
        const std::uint32_t take =
            std::min<std::uint32_t>(sizeof chunk, length - static_cast<std::uint32_t>(block.size()));
        in.read(chunk, take);
        if (in.failed()) return false;
        block.insert(block.end(), chunk, chunk + take);
    }
    return true;
}

}  // namespace netinternal
