#pragma once
// Named mission timers against the World's game clock: five parallel lists in
// creation order. A running countdown keeps the clock time at which it reaches
// zero, a running count-up the clock time at which it stood at zero; a
// stopped timer keeps its frozen value. Names compare without regard to ASCII case.

#include <cstdint>
#include <vector>

#include "engine/string/String.h"

class BIStream;
class BOStream;

class TimerSet {
public:
    static constexpr std::int32_t kVersion = 2;
    static constexpr std::uint32_t kMaxCount = 1u << 20;

    /// The set reads the clock (milliseconds) it is given whenever it needs the time.
    explicit TimerSet(const std::int64_t& clock) : clock_(&clock) {}

    void removeAll();
    /// -1 when absent.
    std::int32_t indexOf(const String& name) const;
    /// (Re)starts the timer at the given seconds; an existing timer keeps shown.
    void start(const String& name, std::int64_t seconds, bool countdown);
    /// Freezes the timer at its value; an unknown name becomes a stopped timer at 0.
    void stop(const String& name);
    /// Lets a stopped timer run on from its frozen value, counting down when
    /// descending is set and up otherwise; a running or unknown timer is left alone.
    void resume(const String& name, std::uint8_t descending);
    /// Warns for an unknown name.
    void showTimer(const String& name, bool show);
    /// Milliseconds: 0 when absent, the frozen value when stopped, the time
    /// left for a countdown (negative once run out), else the time elapsed.
    std::int64_t getValue(const String& name) const;
    /// "timerTableHeader" versions 1 and 2. A failed read leaves the set empty.
    bool read(BIStream& in);
    bool write(BOStream& out) const;

    std::size_t size() const { return names.size(); }

    std::vector<std::int64_t> times;
    std::vector<String> names;
    std::vector<std::uint32_t> countdown;
    std::vector<std::uint32_t> stopped;
    std::vector<std::uint32_t> shown;

private:
    std::int64_t valueAt(std::size_t i) const;
    bool readVersion1(BIStream& in);
    bool readVersion2(BIStream& in);

    const std::int64_t* clock_;
};
