/*
 * Reads and writes a list of sound zones behind a tagged header and a count. Reading trusts
 * nothing in the count until it has passed both the cap and the bytes left in the stream.
 */
#include "editor/SoundZoneFile.h"

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"

namespace soundzonefile {

ReadResult readSoundZones(BIStream& in, ZoneList& out) {
    StreamHeader header;
    header.read(in);
    if (in.failed() || header.tag != String(kTag)) return ReadResult::OtherTag;
    std::uint32_t count = 0;
    in.readUInt(count);
    if (in.failed() || count > kMaxZones) return ReadResult::Damaged;
    // Checked before anything is made: a count the bytes cannot hold is a damaged file.
    const std::int64_t left = in.bytesLeft();
    // With 55 bytes as the smallest zone, a count of 3 needs at least 165 bytes left.
    if (left < 0 || static_cast<std::int64_t>(count) * kSmallestZoneBytes > left) return ReadResult::Damaged;
    ZoneList read(count);
    for (Zone& zone : read) {
        if (!zone.read(in)) return ReadResult::Damaged;
    }
    // Zones are appended, so those already in out stay in front.
    for (Zone& zone : read) out.push_back(zone);
    return ReadResult::Read;
}

bool writeSoundZones(BOStream& out, const ZoneList& zones) {
    StreamHeader(String(kTag), kVersion).write(out);
    out.writeUInt(static_cast<std::uint32_t>(zones.size()));
    for (const Zone& zone : zones) {
        if (!zone.write(out)) return false;
    }
    return !out.failed();
}

}  // namespace soundzonefile
