#pragma once
// The game clock's calendar: turns the World's and the campaign's
// millisecond counters into a date and time of day and answers the day and
// night questions. The counters count play time; the game runs three times
// faster (the game scale). A value whose year is 0 or less is a plain
// duration, with a fixed day length; a calendar value's day length follows
// its month.

#include <cstdint>

#include "engine/string/String.h"

struct GameTime {
    static constexpr std::int64_t kGameScale = 3;
    static constexpr std::int32_t kFirstYear = 2197;
    /// The last year a date can show.
    static constexpr std::int32_t kLastYear = 32767;
    /// The latest counter whose date the game can show; a stored clock past
    /// it (or below 0) is damage, and a clock that runs on stops there.
    static constexpr std::int64_t kLatestClockMs = std::int64_t{kLastYear - kFirstYear} * 365 * 86400000 / kGameScale;
    static constexpr bool isShownClock(std::int64_t ms) { return ms >= 0 && ms <= kLatestClockMs; }
    /// The clock moved by the step, held within 0 and kLatestClockMs.
    static std::int64_t advanceClock(std::int64_t ms, std::int64_t step);

    std::int64_t days = 0;
    std::int16_t hours = 0;
    std::int16_t minutes = 0;
    std::int16_t seconds = 0;
    std::int16_t milliseconds = 0;
    std::int16_t year = 0;
    std::int16_t month = 0;

    /// Splits the count into days, hours, minutes, seconds and milliseconds
    /// (times 3 first with gameScale); year and month stay as they were.
    void fromMilliseconds(std::int64_t ms, bool gameScale);
    /// Puts the duration on the calendar; the counter's epoch is 06:29 on
    /// 1 January 2197.
    void toCalendar();
    /// Year, month and day of the month from the day count.
    void splitDayCount();
    std::int64_t toMilliseconds() const;
    /// "<month> <day> <year>.  hh:mm", the month's short name from the game
    /// texts ("month_abbrev_1".."month_abbrev_12").
    String formatDate() const;

    std::int32_t minutesSinceSunrise() const;
    std::int32_t minutesUntilSunset() const;
    bool isDaytime() const { return minutesSinceSunrise() >= 1 && minutesUntilSunset() >= 1; }
    bool isNight() const { return !isDaytime(); }
    bool isDawn() const { return minutesSinceSunrise() >= 1 && minutesSinceSunrise() <= 24; }
    bool isDusk() const { return minutesUntilSunset() >= 1 && minutesUntilSunset() <= 44; }

    /// Times the game scale; a count past what a date shows is taken at its edge.
    static std::int64_t toGameScale(std::int64_t ms) {
        return (ms < -kLatestClockMs ? -kLatestClockMs : ms > kLatestClockMs ? kLatestClockMs : ms) * kGameScale;
    }
    static std::int64_t fromGameScale(std::int64_t ms) { return ms / kGameScale; }
    /// The counter milliseconds that stand for that many game hours.
    static std::int64_t gameHoursToClock(std::int32_t hours) { return std::int64_t{hours} * 3600000 / kGameScale; }

private:
    /// Hours of daylight: 12.5 for a plain duration, else by month.
    float dayLength() const;
};
