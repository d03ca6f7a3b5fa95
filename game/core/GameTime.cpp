/*
 * Turns a millisecond count into a calendar date and works out daylight from the result.
 * fromMilliseconds leaves whole days and a time of day; toCalendar then shifts them to the epoch
 * and splits the days into year, month and day. formatDate needs both steps in that order, as it
 * reads the month toCalendar sets.
 */
#include "game/core/GameTime.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/Language.h"

namespace {

constexpr std::int32_t kMonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

}  // namespace

std::int64_t GameTime::advanceClock(std::int64_t ms, std::int64_t step) {
    // The start is clamped first and the step is compared with the room left before it is added,
    // so a huge step cannot overflow.
    const std::int64_t from = ms < 0 ? 0 : ms > kLatestClockMs ? kLatestClockMs : ms;
    if (step >= 0) return step < kLatestClockMs - from ? from + step : kLatestClockMs;
    return step > -from ? from + step : 0;
}

void GameTime::fromMilliseconds(std::int64_t ms, bool gameScale) {
    if (gameScale) ms = toGameScale(ms);
    days = ms / 86400000;
    std::int64_t r = ms % 86400000;
    hours = static_cast<std::int16_t>(r / 3600000);
    r %= 3600000;
    minutes = static_cast<std::int16_t>(r / 60000);
    r %= 60000;
    seconds = static_cast<std::int16_t>(r / 1000);
    milliseconds = static_cast<std::int16_t>(r % 1000);
}

void GameTime::toCalendar() {
    std::int32_t carry = seconds / 60;
    seconds = static_cast<std::int16_t>(seconds % 60);
    // Adds the epoch's 06:29, carrying upward: 17 h 31 min becomes 00:00 on the next day.
    std::int32_t m = minutes + carry + 29;
    carry = m / 60;
    minutes = static_cast<std::int16_t>(m % 60);
    std::int32_t h = hours + carry + 6;
    carry = h / 24;
    hours = static_cast<std::int16_t>(h % 24);
    days += static_cast<std::uint16_t>(carry);
    year = 0;
    month = 0;
    splitDayCount();
    year = static_cast<std::int16_t>(year + kFirstYear);
}

// Every year has 365 days. A day count of 31 uses up January, leaves 0 and comes out as 1
// February.
void GameTime::splitDayCount() {
    year = static_cast<std::int16_t>(days / 365);
    days %= 365;
    for (std::int32_t i = 0; i < 12; ++i) {
        month = static_cast<std::int16_t>(i);
        if (days < kMonthLengths[i]) break;
        days -= kMonthLengths[i];
    }
    days += 1;
    month = static_cast<std::int16_t>(month + 1);
}

// Ignores year and month, so after toCalendar it no longer gives the counter back.
std::int64_t GameTime::toMilliseconds() const {
    return ((((days * 24 + hours) * 60 + minutes) * 60 + seconds) * 1000) + milliseconds;
}

String GameTime::formatDate() const {
    char key[32];
    std::snprintf(key, sizeof key, "month_abbrev_%d", static_cast<int>(month));
    const String monthText = Language::gameTexts.Find(String(key));
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, " %lld %d.  %02d:%02d", static_cast<long long>(days), static_cast<int>(year),
                  static_cast<int>(hours), static_cast<int>(minutes));
    return String((std::string(monthText.c_str()) + numbers).c_str());
}

float GameTime::dayLength() const {
    if (year <= 0) return 12.5f;
    return 16.0f - static_cast<float>(std::abs(6 - month));
}

std::int32_t GameTime::minutesSinceSunrise() const {
    const float d = dayLength();
    // In month 6 the day is 16 hours and sunrise 3.5, or 03:30; 04:10 then gives 10 + 30 = 40.
    const float sunrise = (24.0f - d) * 0.5f - 0.5f;
    return minutes - static_cast<std::int32_t>((static_cast<float>(hours) - sunrise) * -60.0f);
}

std::int32_t GameTime::minutesUntilSunset() const {
    const float d = dayLength();
    const float sunset = d + (24.0f - d) * 0.5f - 0.5f;
    return 60 - static_cast<std::int32_t>((sunset - static_cast<float>(hours)) * -60.0f) - minutes;
}
