// The game clock's calendar and its day and night questions.

#include <gtest/gtest.h>

#include "common/Language.h"
#include "game/core/GameTime.h"

namespace {

// Loads the counter first and converts second, because toCalendar works on the value that
// fromMilliseconds has put into the object.
GameTime calendarOf(std::int64_t counterMs) {
    GameTime t;
    t.fromMilliseconds(counterMs, true);
    t.toCalendar();
    return t;
}

// Sets nothing but hours and minutes, so month and year keep their constructed values and the day
// and night questions answer with the fixed limits of a plain duration.
GameTime plain(int hours, int minutes) {
    GameTime t;
    t.hours = static_cast<std::int16_t>(hours);
    t.minutes = static_cast<std::int16_t>(minutes);
    return t;
}

// The calendar cases below count from this start, 1 January 2197 at 06:29, which is why their
// expected times keep the odd 29 minutes.
TEST(GameTimeTest, counterZeroIsTheEpoch) {
    const GameTime t = calendarOf(0);
    EXPECT_EQ(t.days, 1);
    EXPECT_EQ(t.month, 1);
    EXPECT_EQ(t.year, 2197);
    EXPECT_EQ(t.hours, 6);
    EXPECT_EQ(t.minutes, 29);
    EXPECT_EQ(t.seconds, 0);
}

TEST(GameTimeTest, calendarDates) {
    struct Case {
        std::int64_t counter;
        std::int64_t day;
        int month;
        int year;
        int hours;
        int minutes;
    };
    // One counter millisecond stands for three of game time, so a game span is divided by 3: 31
    // days give 892800000 and land on 1 February at 06:29. Eleven hours reach 17:29, and eighteen
    // pass midnight to 00:29 on day 2. The LL suffix matters because 31 * 86400000 is 2678400000,
    // more than a 32-bit int holds.
    const Case cases[] = {
        {31LL * 86400000 / 3, 1, 2, 2197, 6, 29},
        {365LL * 86400000 / 3, 1, 1, 2198, 6, 29},
        {11LL * 3600000 / 3, 1, 1, 2197, 17, 29},
        {GameTime::gameHoursToClock(18), 2, 1, 2197, 0, 29},
    };
    for (const Case& c : cases) {
        const GameTime t = calendarOf(c.counter);
        EXPECT_EQ(t.days, c.day) << c.counter;
        EXPECT_EQ(t.month, c.month) << c.counter;
        EXPECT_EQ(t.year, c.year) << c.counter;
        EXPECT_EQ(t.hours, c.hours) << c.counter;
        EXPECT_EQ(t.minutes, c.minutes) << c.counter;
    }
}

TEST(GameTimeTest, plainDurationDayAndNight) {
    struct Case {
        int hours;
        int minutes;
        bool day;
        bool dawn;
        bool dusk;
    };
    // The rows straddle each limit by one minute. Day runs from 05:16 to 18:44, so 05:15 and 18:45
    // themselves are night; dawn lasts through 05:39 and dusk begins at 18:01.
    const Case cases[] = {
        {5, 15, false, false, false}, {5, 16, true, true, false},  {5, 39, true, true, false},
        {5, 40, true, false, false},  {12, 0, true, false, false}, {18, 0, true, false, false},
        {18, 1, true, false, true},   {18, 44, true, false, true}, {18, 45, false, false, false},
    };
    for (const Case& c : cases) {
        const GameTime t = plain(c.hours, c.minutes);
        EXPECT_EQ(t.isDaytime(), c.day) << c.hours << ":" << c.minutes;
        EXPECT_EQ(t.isNight(), !c.day) << c.hours << ":" << c.minutes;
        EXPECT_EQ(t.isDawn(), c.dawn) << c.hours << ":" << c.minutes;
        EXPECT_EQ(t.isDusk(), c.dusk) << c.hours << ":" << c.minutes;
    }
    EXPECT_EQ(plain(18, 44).minutesUntilSunset(), 1);
    EXPECT_EQ(plain(5, 15).minutesSinceSunrise(), 0);
}

TEST(GameTimeTest, decemberDaylight) {
    // With a month set the limits follow the calendar: December's day starts after 06:30 and ends
    // at 17:30, later and earlier than for a plain duration.
    GameTime t;
    t.year = 2197;
    t.month = 12;
    t.hours = 6;
    t.minutes = 31;
    EXPECT_TRUE(t.isDaytime());
    t.minutes = 30;
    EXPECT_FALSE(t.isDaytime());
    t.hours = 17;
    t.minutes = 29;
    EXPECT_TRUE(t.isDaytime());
    t.minutes = 30;
    EXPECT_TRUE(t.isNight());
}

GameTime calendarAt(int month, int hours, int minutes) {
    GameTime t;
    t.year = 2197;
    t.month = static_cast<std::int16_t>(month);
    t.hours = static_cast<std::int16_t>(hours);
    t.minutes = static_cast<std::int16_t>(minutes);
    return t;
}

TEST(GameTimeTest, monthlySunriseAndNightfall) {
    // Sunrise R (still night at R, day one minute later) and nightfall N
    // (day one minute before, night at N), month by month.
    struct Case {
        int month;
        int riseHour, riseMinute;
        int nightHour, nightMinute;
    };
    // Both limits move by half an hour a month and lie evenly around noon, from 06:30 and 17:30 in
    // December to 03:30 and 20:30 in June.
    const Case cases[] = {
        {1, 6, 0, 18, 0}, {2, 5, 30, 18, 30},  {3, 5, 0, 19, 0},  {4, 4, 30, 19, 30},
        {5, 4, 0, 20, 0}, {6, 3, 30, 20, 30},  {7, 4, 0, 20, 0},  {8, 4, 30, 19, 30},
        {9, 5, 0, 19, 0}, {10, 5, 30, 18, 30}, {11, 6, 0, 18, 0}, {12, 6, 30, 17, 30},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(calendarAt(c.month, c.riseHour, c.riseMinute).isNight()) << c.month;
        EXPECT_EQ(calendarAt(c.month, c.riseHour, c.riseMinute).minutesSinceSunrise(), 0) << c.month;
        // The added minute cannot carry into the hour, as the sunrise minutes in the table are 0
        // or 30.
        EXPECT_TRUE(calendarAt(c.month, c.riseHour, c.riseMinute + 1).isDawn()) << c.month;
        EXPECT_TRUE(calendarAt(c.month, c.nightHour, c.nightMinute).isNight()) << c.month;
        // Going through minutes of the day borrows from the hour: 18:00 is 1080, one less is 1079,
        // and that splits into 17:59.
        const int before = c.nightHour * 60 + c.nightMinute - 1;
        const GameTime dusk = calendarAt(c.month, before / 60, before % 60);
        EXPECT_TRUE(dusk.isDaytime()) << c.month;
        EXPECT_TRUE(dusk.isDusk()) << c.month;
        EXPECT_EQ(dusk.minutesUntilSunset(), 1) << c.month;
    }
}

TEST(GameTimeTest, formatDateNamesTheMonthFromTheGameTexts) {
    // The texts are static and outlive a test, so they are emptied before the first format and
    // again at the end.
    Language::resetForTests();
    GameTime t;
    // 31 days and 3 game hours after the start is 1 February at 09:29.
    t.fromMilliseconds(31LL * 86400000 / 3 + GameTime::gameHoursToClock(3), true);
    t.toCalendar();
    // A missing month text leaves an empty name before the numbers.
    EXPECT_STREQ(t.formatDate().c_str(), " 1 2197.  09:29");
    Language::gameTexts.insert("month_abbrev_2", "Feb");
    EXPECT_STREQ(t.formatDate().c_str(), "Feb 1 2197.  09:29");
    Language::resetForTests();
}

}  // namespace
