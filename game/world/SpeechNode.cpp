/*
 * Loads and saves one speech node as a tagged record: kind and name, then the line and event
 * pairs, then the default event, whose place on reading depends on the version in the header.
 */
#include "game/world/SpeechNode.h"

#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"

bool SpeechNode::read(BIStream& in) {
    StreamHeader header;
    header.read(in);
    if (header.tag != "<speech_node>") {
        reportWarning("game/world/world-utils", 420, "invalid speech node");
        return false;
    }
    in.readByte(kind).readString(name);
    for (std::size_t i = 0; i < kLineCount; ++i) {
        in.readString(lines[i]).readString(lineEvents[i]);
        // Version 2 kept a default event with every slot; the last one stands.
        if (header.version == 2) in.readString(defaultEvent);
    }
    // A version 1 record has no default event, so defaultEvent keeps what it held before the read.
    if (header.version >= 3) in.readString(defaultEvent);
    return !in.failed();
}

bool SpeechNode::write(BOStream& out) const {
    StreamHeader(String("<speech_node>"), kVersion).write(out);
    out.writeByte(kind).writeString(name);
    for (std::size_t i = 0; i < kLineCount; ++i) out.writeString(lines[i]).writeString(lineEvents[i]);
    out.writeString(defaultEvent);
    return !out.failed();
}
