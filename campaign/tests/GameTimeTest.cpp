// The game clock's calendar and its day and night questions.

#include <gtest/gtest.h>

#include "campaign/GameTime.h"

namespace {

// Builds a calendar date from a raw clock counter. The load has to come first, because toCalendar
// works on what fromMilliseconds stored in the object.
GameTime calendarOf(std::int64_t counterMs) {
    GameTime t;
    t.fromMilliseconds(counterMs, true);
    t.toCalendar();
    return t;
}

// Sets the time of day and leaves the date fields as the constructor made them, so the day and
// night questions are asked of a time without a date.
GameTime plain(int hours, int minutes) {
    GameTime t;
    t.hours = static_cast<std::int16_t>(hours);
    t.minutes = static_cast<std::int16_t>(minutes);
    return t;
}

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
    // The counter runs at a third of game time, hence the division by 3. Eleven game hours after
    // 6:29 is 17:29 on the same day; eighteen hours make 24:29, which carries into day 2 at 0:29.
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
    // The rows sit on both sides of each switch: night up to 5:15, dawn 5:16 to 5:39, dusk 18:01
    // to 18:44, night again from 18:45.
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
    // With a December date the day is shorter: 6:31 to 17:29, against 5:16 to 18:44 without a
    // date.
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

}  // namespace
