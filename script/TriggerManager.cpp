#include "script/TriggerManager.h"

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "engine/stream/StreamLimits.h"

namespace {

/// "<Trigger>", NUL, one digit, NUL, the name's length, two floats, a byte and two counts.
constexpr std::uint64_t kSmallestTrigger = 10 + 2 + 4 + 8 + 1 + 8;

}  // namespace

bool Trigger::read(BIStream& in) {
    StreamHeader header;
    header.read(in);
    if (header.tag != "<Trigger>") return false;
    in.readString(name);
    in.readFloat(checkInterval);
    in.readFloat(nextCheckTime);
    in.readByte(active);
    repeat = 0;
    if (header.version >= 2) in.readByte(repeat);
    if (header.version == 3) {
        String discarded;
        in.readString(discarded);
    }
    std::uint32_t actions = 0;
    std::uint32_t conditions = 0;
    in.readUInt(actions);
    in.readUInt(conditions);
    // Properties arrive with the trigger system; a trigger holding some cannot be kept.
    return !in.failed() && actions == 0 && conditions == 0;
}

bool Trigger::write(BOStream& out) const {
    StreamHeader(String("<Trigger>"), kVersion).write(out);
    out.writeString(name);
    out.writeFloat(checkInterval);
    out.writeFloat(nextCheckTime);
    out.writeByte(active);
    out.writeByte(repeat);
    out.writeUInt(0);
    out.writeUInt(0);
    return !out.failed();
}

void TriggerManager::update() { ++updateCount_; }

void TriggerManager::clear() {
    updateCount_ = 0;
    rearmCount_ = 0;
    firedSpeechEvents_.clear();
    triggers_.clear();
}

void TriggerManager::rearm() { ++rearmCount_; }

bool TriggerManager::read(BIStream& in) {
    triggers_.clear();
    StreamHeader header;
    header.read(in);
    if (header.tag != "<TriggerManager>") return false;
    std::uint32_t count = 0;
    in.readUInt(count);
    if (in.failed() || !streamlimits::countFits(in, count, kSmallestTrigger, kMaxTriggers)) {
        in.setState(Stream::kFail);
        return false;
    }
    bool allRead = true;
    for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
        Trigger trigger;
        allRead = trigger.read(in) && allRead;
        triggers_.push_back(trigger);
    }
    return allRead && !in.failed();
}

bool TriggerManager::write(BOStream& out) const {
    StreamHeader(String("<TriggerManager>"), 1).write(out);
    out.writeUInt(static_cast<std::uint32_t>(triggers_.size()));
    for (const Trigger& trigger : triggers_) trigger.write(out);
    return !out.failed();
}

void TriggerManager::fireSpeechEvent(const String& name) { firedSpeechEvents_.push_back(name); }
