/*
 * Keeps window input as a queue of entries, one per world tick, and moves that queue to and from
 * replay files. While recording, recordTick fills the back of the queue from the window manager;
 * during playback, playTick takes entries from its front. Files hold a header and a compressed
 * body, and reading checks each claimed count before memory is taken for it.
 */
#include "game/net/RecordedInput.h"

#include "engine/filemanager/FileManager.h"
#include "engine/gui/WWindowManager.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/PackedBody.h"
#include "engine/stream/StreamHeader.h"
#include "engine/stream/StreamLimits.h"
#include "game/net/NetInternal.h"
#include "game/world/WorldLog.h"

namespace {

using netinternal::kPackedBufferSize;
/// The fewest bytes one entry takes: tick, reserved bytes, record count.
constexpr std::uint64_t kEntryHeadBytes = 4 + 12 + 4;

// Mirrors the body that write produces. On false, entries may already hold part of the file; the
// caller clears them.
bool readInputBody(BIStream& in, std::deque<RecordedInput::Entry>& entries) {
    std::uint32_t count = 0;
    in.readUInt(count);
    if (in.failed()) return false;
    if (count > RecordedInput::kMaxEntries) {
        worldLog("Recorded input refused: %u entries, more than %u", count, RecordedInput::kMaxEntries);
        return false;
    }
    // Each entry needs at least 20 bytes, so a count of 1000 cannot fit in a body known to have
    // fewer than 20000 left.
    if (!streamlimits::countFits(in, count, kEntryHeadBytes, RecordedInput::kMaxEntries)) return false;
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        RecordedInput::Entry entry;
        in.readInt(entry.tick);
        in.read(entry.reserved.data(), static_cast<std::uint32_t>(entry.reserved.size()));
        std::uint32_t records = 0;
        in.readUInt(records);
        if (in.failed() ||
            !streamlimits::countFits(in, records, InputRecord::kSize, RecordedInput::kMaxRecordsPerEntry)) {
            return false;
        }
        // A compressed body cannot tell its size: the whole file has a cap too.
        total += records;
        // The sum is checked before the resize below. Two entries of 600000 records each pass the
        // cap per entry, but their 1200000 together exceed 1048576.
        if (total > RecordedInput::kMaxTotalRecords) {
            worldLog("Recorded input refused: more than %u records",
                     static_cast<unsigned>(RecordedInput::kMaxTotalRecords));
            return false;
        }
        entry.records.resize(records);
        for (InputRecord& record : entry.records) {
            if (!record.read(in)) return false;
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

}  // namespace

void RecordedInput::write(BOStream& out) const {
    StreamHeader(String(kTag), kVersion).write(out);
    packedbody::write(out, kPackedBufferSize, [this](BOStream& body) {
        body.writeUInt(static_cast<std::uint32_t>(entries.size()));
        for (const Entry& entry : entries) {
            body.writeInt(entry.tick);
            body.write(entry.reserved.data(), static_cast<std::int32_t>(entry.reserved.size()));
            body.writeUInt(static_cast<std::uint32_t>(entry.records.size()));
            for (const InputRecord& record : entry.records) record.write(body);
        }
    });
}

void RecordedInput::read(BIStream& in) {
    entries.clear();
    StreamHeader header;
    header.read(in);
    if (in.failed() || header.tag != String(kTag) || header.version != kVersion) {
        in.setState(Stream::kFail);
        return;
    }
    if (!packedbody::read(in, kPackedBufferSize, [this](BIStream& body) { return readInputBody(body, entries); }))
        entries.clear();
}

bool RecordedInput::load(const String& name) {
    entries.clear();
    String path(kFolder);
    path += "/";
    path += name;
    Ref<File> file = fileManager().openRef(path, 1);
    if (!file) return false;
    BIStream in(true, file.get());
    read(in);
    return !in.failed();
}

bool RecordedInput::saveLast() const {
    fileManager().makeFolder(String(kFolder));
    String path(kFolder);
    path += "/";
    path += kLastName;
    Ref<File> file = fileManager().openRef(path, 2);
    if (!file) return false;
    BOStream out(true, file.get());
    write(out);
    // Commit is reached only when the stream took everything, so a failed write is not committed.
    return !out.failed() && file->commit();
}

void RecordedInput::recordTick(WWindowManager& manager, std::int32_t worldTick) {
    if (entries.empty()) manager.inputRecords.clear();
    manager.recordingInput = true;
    // Several frames can fall within one world tick; their records are then appended in order to
    // the same entry.
    if (entries.empty() || entries.back().tick != worldTick) {
        Entry entry;
        entry.tick = worldTick;
        entries.push_back(std::move(entry));
    }
    std::vector<InputRecord>& into = entries.back().records;
    into.insert(into.end(), manager.inputRecords.begin(), manager.inputRecords.end());
    manager.inputRecords.clear();
}

bool RecordedInput::playTick(WWindowManager& manager, std::int32_t worldTick) {
    // Only the front entry is compared, so playback must be called for each recorded tick in
    // order.
    if (entries.empty() || entries.front().tick != worldTick) return false;
    // The records are moved out first because pop_front destroys the entry that owned them.
    const std::vector<InputRecord> records = std::move(entries.front().records);
    entries.pop_front();
    manager.replayInput(records);
    return true;
}
