/*
 * Keeps named timers as entries that share one index across five parallel lists, and saves and
 * loads them as a tagged table. Nothing ticks a running timer: its list entry is a clock time, and
 * valueAt works out the current value against the clock when asked. start, stop, resume and
 * showTimer look the name up with indexOf, a linear search, and change the lists at that index.
 * Loading fills the lists one after another, so read compares their lengths before the set may be
 * used.
 */
#include "game/world/TimerSet.h"

#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "engine/stream/StreamLimits.h"
#include "game/world/VariableSet.h"

namespace {

constexpr const char* kTimerTableTag = "timerTableHeader";

// Appends to out, so the caller passes an empty list. The count is checked against bytesEach and
// the bytes left before any element is read, so a damaged count cannot make the list grow out of
// hand. A failure partway leaves the elements read so far in out, and the caller has to discard
// them.
template <typename T, typename ReadOne>
bool readList(BIStream& in, std::vector<T>& out, std::uint64_t bytesEach, ReadOne readOne) {
    std::uint32_t count = 0;
    in.readUInt(count);
    if (in.failed() || !streamlimits::countFits(in, count, bytesEach, TimerSet::kMaxCount)) {
        in.setState(Stream::kFail);
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        T value{};
        readOne(value);
        if (in.failed()) return false;
        out.push_back(value);
    }
    return true;
}

bool readFlags(BIStream& in, std::vector<std::uint32_t>& out) {
    return readList(in, out, 4, [&in](std::uint32_t& v) { in.readUInt(v); });
}

}  // namespace

void TimerSet::removeAll() {
    times.clear();
    names.clear();
    countdown.clear();
    stopped.clear();
    shown.clear();
}

std::int32_t TimerSet::indexOf(const String& name) const {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (sameRecordName(names[i], name)) return static_cast<std::int32_t>(i);
    }
    return -1;
}

// With the clock at 12000, a countdown stored as 15000 has 3000 left, and a count-up stored as
// 5000 has run for 7000. A stopped entry already holds its value, so the clock plays no part.
std::int64_t TimerSet::valueAt(std::size_t i) const {
    if (stopped[i] != 0) return times[i];
    return countdown[i] != 0 ? times[i] - *clock_ : *clock_ - times[i];
}

void TimerSet::start(const String& name, std::int64_t seconds, bool isCountdown) {
    const std::int64_t d = seconds * 1000;
    // Shifting by the starting value makes valueAt return it at once: a count-up from 5 seconds at
    // clock 20000 stores 15000, a countdown stores 25000.
    const std::int64_t t = isCountdown ? *clock_ + d : *clock_ - d;
    const std::int32_t i = indexOf(name);
    if (i >= 0) {
        const auto at = static_cast<std::size_t>(i);
        times[at] = t;
        countdown[at] = isCountdown ? 1 : 0;
        stopped[at] = 0;
        return;
    }
    times.push_back(t);
    names.push_back(name);
    countdown.push_back(isCountdown ? 1 : 0);
    stopped.push_back(0);
    shown.push_back(0);
}

void TimerSet::stop(const String& name) {
    const std::int32_t i = indexOf(name);
    if (i >= 0) {
        const auto at = static_cast<std::size_t>(i);
        // The value is taken before the stopped flag is set, because the flag changes what
        // times[at] means. Stopping a timer twice keeps the first frozen value.
        times[at] = valueAt(at);
        stopped[at] = 1;
        return;
    }
    times.push_back(0);
    names.push_back(name);
    countdown.push_back(0);
    stopped.push_back(1);
    shown.push_back(0);
}

void TimerSet::resume(const String& name, std::uint8_t descending) {
    const std::int32_t i = indexOf(name);
    if (i < 0) return;
    const auto at = static_cast<std::size_t>(i);
    if (stopped[at] == 0) return;
    // The frozen value becomes a clock time again, so the timer runs on from
    // where it stood, in the direction the caller asks, instead of jumping by
    // the whole clock.
    const std::int64_t frozen = times[at];
    // The direction is stored first since the next line depends on it. A value frozen at 3000 and
    // resumed at clock 50000 becomes 53000 when descending and 47000 otherwise; both give 3000
    // again at that moment.
    countdown[at] = descending != 0 ? 1 : 0;
    times[at] = countdown[at] != 0 ? *clock_ + frozen : *clock_ - frozen;
    stopped[at] = 0;
}

void TimerSet::showTimer(const String& name, bool show) {
    const std::int32_t i = indexOf(name);
    if (i < 0) {
        reportWarning("game/world/world-utils", 60, "showTimer(): timer does not exist");
        return;
    }
    shown[static_cast<std::size_t>(i)] = show ? 1 : 0;
}

std::int64_t TimerSet::getValue(const String& name) const {
    const std::int32_t i = indexOf(name);
    return i >= 0 ? valueAt(static_cast<std::size_t>(i)) : 0;
}

// Version 1 stores names, times in float seconds, countdown flags and shown flags, in that order.
bool TimerSet::readVersion1(BIStream& in) {
    std::vector<float> seconds;
    if (!readStringList(in, names, kMaxCount) || !readList(in, seconds, 4, [&in](float& v) { in.readFloat(v); }) ||
        !readFlags(in, countdown) || !readFlags(in, shown)) {
        return false;
    }
    for (float s : seconds) {
        const float ms = s * 1000.0f;
        // Not a number, or beyond what a time in milliseconds holds: damage.
        if (!(ms >= -0x1p63f && ms < 0x1p63f)) return false;
        times.push_back(static_cast<std::int64_t>(ms));
    }
    // Version 1 has no stopped list, so each timer it loads is running.
    stopped.assign(names.size(), 0);
    return true;
}

bool TimerSet::readVersion2(BIStream& in) {
    return readList(in, times, 8, [&in](std::int64_t& v) { in.readInt64(v); }) &&
           readStringList(in, names, kMaxCount) && readFlags(in, countdown) && readFlags(in, stopped) &&
           readFlags(in, shown);
}

bool TimerSet::read(BIStream& in) {
    StreamHeader header;
    header.read(in);
    // This return comes before removeAll, so a table with another tag leaves the present timers in
    // place.
    if (header.tag != kTimerTableTag) return false;
    removeAll();
    const bool complete = header.version <= 1 ? readVersion1(in) : readVersion2(in);
    const std::size_t n = names.size();
    // The lists are parallel: a table whose counts differ is damaged.
    if (!complete || in.failed() || times.size() != n || countdown.size() != n || stopped.size() != n ||
        shown.size() != n) {
        removeAll();
        in.setState(Stream::kFail);
        return false;
    }
    return true;
}

// The order times, names, countdown, stopped, shown is the one readVersion2 expects, so the two
// must change together.
bool TimerSet::write(BOStream& out) const {
    StreamHeader(String(kTimerTableTag), kVersion).write(out);
    out.writeUInt(static_cast<std::uint32_t>(times.size()));
    for (std::int64_t t : times) out.writeInt64(t);
    writeStringList(out, names);
    for (const std::vector<std::uint32_t>* list : {&countdown, &stopped, &shown}) {
        out.writeUInt(static_cast<std::uint32_t>(list->size()));
        for (std::uint32_t v : *list) out.writeUInt(v);
    }
    return !out.failed();
}
