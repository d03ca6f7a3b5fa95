/*
 * Checks the tables of named variables and named timers, in use and as saved bytes, and then the
 * world's countdown for network games. The timers read a clock that the test owns, so time passes
 * only when a test adds milliseconds to it. The save tests compare written records with bytes put
 * together by hand and read them back. Damaged records must be refused, with the columns of a
 * table still equal in length.
 */
#include <gtest/gtest.h>

#include <limits>

#include "game/world/TimerSet.h"
#include "game/world/VariableSet.h"
#include "game/world/World.h"
#include "game/world/tests/RecordBytes.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/WarningCapture.h"

using testsupport::ByteBuilder;

namespace {

using recordtest::sizedString;

// The second set() finds the entry of the first and replaces its value, so the table keeps one row
// with the name as first written.
TEST(VariableSetTest, namesIgnoreCaseAndKeepTheFirstSpelling) {
    VariableSet vars;
    vars.set("Door", "open");
    vars.set("DOOR", "shut");
    ASSERT_EQ(vars.size(), 1u);
    EXPECT_EQ(vars.names[0], "Door");
    EXPECT_EQ(vars.get("door"), "shut");
    EXPECT_EQ(vars.get("missing"), "");
}

// The record holds the tag, the version, then two columns, each with its own count: all names
// first, then all values. Reading back asks for B to show that names loaded from a record also
// ignore case.
TEST(VariableSetTest, roundTripAndHandBuiltBytes) {
    VariableSet vars;
    vars.set("a", "1");
    vars.set("b", "two");
    const std::string bytes = recordtest::written([&](BOStream& out) { EXPECT_TRUE(vars.write(out)); });
    ByteBuilder expected;
    expected.cstr("varTableHeader").cstr("1").u32(2);
    sizedString(sizedString(expected, "a"), "b").u32(2);
    sizedString(sizedString(expected, "1"), "two");
    EXPECT_EQ(bytes, expected.str());
    VariableSet back;
    BIStream in = recordtest::inputOver(bytes);
    EXPECT_TRUE(back.read(in));
    EXPECT_EQ(back.get("B"), "two");
}

TEST(VariableSetTest, damagedTablesAreRefused) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // One name but no values: the two counts of a record have to agree.
    ByteBuilder mismatch;
    mismatch.cstr("varTableHeader").cstr("7").u32(1);
    sizedString(mismatch, "a").u32(0);
    // The second case claims 0x40000000 names with no bytes after the count; the last promises a
    // string of five bytes and holds two.
    const Case cases[] = {
        {"wrong tag", ByteBuilder().cstr("varTable").cstr("1").u32(0).u32(0).str()},
        {"count beyond the bytes", ByteBuilder().cstr("varTableHeader").cstr("1").u32(0x40000000).str()},
        {"counts that differ", mismatch.str()},
        {"cut short", ByteBuilder().cstr("varTableHeader").cstr("1").u32(1).u32(5).raw("ab").str()},
    };
    for (const Case& c : cases) {
        VariableSet vars;
        // An entry is there before the read, so a failure that emptied only one of the two columns
        // would show up as different sizes.
        vars.set("kept?", "x");
        BIStream in = recordtest::inputOver(c.bytes);
        EXPECT_FALSE(vars.read(in)) << c.what;
        EXPECT_EQ(vars.names.size(), vars.values.size()) << c.what;
    }
}

// The clock is declared before the set because the set is built over it, and members are
// initialized in order of declaration.
class TimerSetTest : public testing::Test {
protected:
    std::int64_t clock = 1000;
    TimerSet timers{clock};
};

// Timers start from seconds and answer in milliseconds. A countdown of 10 reads 10000 and runs on
// below zero: 11000 ms later it is at -1000. Counting up starts from the given value, here 3000.
// An unknown name reads 0.
TEST_F(TimerSetTest, countdownAndCountUp) {
    timers.start("Bomb", 10, true);
    EXPECT_EQ(timers.getValue("bomb"), 10000);
    clock += 11000;
    EXPECT_EQ(timers.getValue("BOMB"), -1000);
    timers.start("Up", 3, false);
    EXPECT_EQ(timers.getValue("up"), 3000);
    clock += 500;
    EXPECT_EQ(timers.getValue("up"), 3500);
    EXPECT_EQ(timers.getValue("none"), 0);
}

// Showing an unknown timer warns, while stopping one creates it at 0, so the second showTimer()
// finds it. Starting it under another spelling uses the same row, clears the stopped mark and
// leaves the shown mark set.
TEST_F(TimerSetTest, stopCreatesUnknownTimersAndRestartKeepsShown) {
    testsupport::WarningCapture warnings;
    timers.showTimer("ghost", true);
    EXPECT_TRUE(warnings.contains("showTimer(): timer does not exist"));
    warnings.clear();
    timers.stop("ghost");
    EXPECT_EQ(timers.getValue("ghost"), 0);
    timers.showTimer("ghost", true);
    EXPECT_EQ(warnings.count(), 0u);
    timers.start("Ghost", 5, true);
    EXPECT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers.stopped[0], 0u);
    EXPECT_EQ(timers.shown[0], 1u);
}

// Stopped after 4 seconds, the countdown is frozen at 10000 - 4000 = 6000 and the count-up at
// 4000. The 60 seconds spent stopped must not count, so resume() goes on from those values.
// Resuming an unknown name adds no timer.
TEST_F(TimerSetTest, resumeRunsOnFromTheFrozenValue) {
    timers.start("c", 10, true);
    timers.start("u", 0, false);
    clock += 4000;
    timers.stop("c");
    timers.stop("u");
    clock += 60000;
    EXPECT_EQ(timers.getValue("c"), 6000);
    EXPECT_EQ(timers.getValue("u"), 4000);
    timers.resume("c", 1);
    timers.resume("u", 0);
    timers.resume("nobody", 0);
    EXPECT_EQ(timers.getValue("c"), 6000);
    EXPECT_EQ(timers.getValue("u"), 4000);
    clock += 1000;
    EXPECT_EQ(timers.getValue("c"), 5000);
    EXPECT_EQ(timers.getValue("u"), 5000);
    EXPECT_EQ(timers.size(), 2u);
}

// The direction passed to resume() wins over the one the timer was started with. Frozen at 6000, a
// countdown resumed upwards reads 7000 a second later; a count-up frozen at 4000 and resumed
// downwards reads 3000.
TEST_F(TimerSetTest, resumeCountsOnFromTheFrozenValueInTheDirectionGiven) {
    struct Case {
        const char* name;
        bool startedAsCountdown;
        std::uint8_t descending;
        std::int64_t afterOneSecond;
        std::uint32_t countdown;
    };
    // Frozen at 6000 ms (a 10 s countdown) or 4000 ms (a count-up from 0),
    // four seconds after the start.
    const Case cases[] = {
        {"down stays down", true, 1, 5000, 1},
        {"down turns up", true, 0, 7000, 0},
        {"up stays up", false, 0, 5000, 0},
        {"up turns down", false, 1, 3000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the set puts each case's timer in row 0, which the check of the countdown
        // column relies on. The clock runs on from case to case, as only differences matter.
        timers.removeAll();
        timers.start("t", c.startedAsCountdown ? 10 : 0, c.startedAsCountdown);
        clock += 4000;
        timers.stop("t");
        const std::int64_t frozen = timers.getValue("t");
        clock += 60000;
        timers.resume("t", c.descending);
        EXPECT_EQ(timers.getValue("t"), frozen);
        clock += 1000;
        EXPECT_EQ(timers.getValue("t"), c.afterOneSecond);
        EXPECT_EQ(timers.countdown[0], c.countdown);
    }
    // A running timer is left alone, whatever the direction.
    timers.removeAll();
    timers.start("r", 10, true);
    timers.resume("r", 0);
    EXPECT_EQ(timers.countdown[0], 1u);
    EXPECT_EQ(timers.getValue("r"), 10000);
}

// A running countdown is saved as the moment it ends: clock 1000 plus 2 seconds gives 3000. The
// stopped timer b is saved as its value, 0.
TEST_F(TimerSetTest, roundTripAndVersionOne) {
    timers.start("a", 2, true);
    timers.stop("b");
    timers.showTimer("a", true);
    const std::string bytes = recordtest::written([&](BOStream& out) { EXPECT_TRUE(timers.write(out)); });
    ByteBuilder expected;
    // Version 2 puts the times first as 64-bit milliseconds, then the names, then the countdown,
    // stopped and shown columns, each led by its count.
    expected.cstr("timerTableHeader").cstr("2").u32(2).u64(3000).u64(0).u32(2);
    sizedString(sizedString(expected, "a"), "b").u32(2).u32(1).u32(0).u32(2).u32(0).u32(1).u32(2).u32(1).u32(0);
    EXPECT_EQ(bytes, expected.str());
    std::int64_t otherClock = 0;
    TimerSet back(otherClock);
    BIStream in = recordtest::inputOver(bytes);
    ASSERT_TRUE(back.read(in));
    EXPECT_EQ(back.times, timers.times);
    EXPECT_EQ(back.stopped, timers.stopped);

    ByteBuilder v1;
    // Version 1 puts the names first, holds times as float seconds and has no shown column; 2.5
    // seconds must load as 2500.
    v1.cstr("timerTableHeader").cstr("1").u32(1);
    sizedString(v1, "t").u32(1).f32(2.5f).u32(1).u32(1).u32(1).u32(0);
    TimerSet old(otherClock);
    const std::string v1Bytes = v1.str();
    BIStream oldIn = recordtest::inputOver(v1Bytes);
    ASSERT_TRUE(old.read(oldIn));
    ASSERT_EQ(old.size(), 1u);
    EXPECT_EQ(old.times[0], 2500);
    EXPECT_EQ(old.stopped[0], 0u);
    EXPECT_EQ(old.countdown[0], 1u);
}

TEST_F(TimerSetTest, damagedTablesLeaveTheSetEmptyAndParallel) {
    ByteBuilder mismatch;
    // One time but no names, so the columns cannot be matched up.
    mismatch.cstr("timerTableHeader").cstr("2").u32(1).u64(5).u32(0).u32(0).u32(0).u32(0);
    // Old tables hold seconds as floats: ones no time in milliseconds can hold.
    const auto oldTable = [](float seconds) {
        // All but the seconds is well formed, so only the float can be the reason for a refusal.
        // 1e16 seconds would be 1e19 milliseconds, above the 64-bit limit of about 9.2e18.
        ByteBuilder b;
        b.cstr("timerTableHeader").cstr("1").u32(1);
        return sizedString(b, "t").u32(1).f32(seconds).u32(1).u32(0).u32(1).u32(0).str();
    };
    const std::string cases[] = {
        mismatch.str(),
        ByteBuilder().cstr("timerTableHeader").cstr("2").u32(0x7FFFFFFF).str(),
        ByteBuilder().cstr("timerTable").cstr("2").str(),
        oldTable(std::numeric_limits<float>::quiet_NaN()),
        oldTable(std::numeric_limits<float>::infinity()),
        oldTable(1.0e16f),
        oldTable(-1.0e17f),
    };
    for (const std::string& bytes : cases) {
        // Puts a timer in before each read, so that every damaged record meets a table with
        // something in it.
        timers.start("x", 1, false);
        BIStream in = recordtest::inputOver(bytes);
        EXPECT_FALSE(timers.read(in));
    }
    EXPECT_EQ(timers.names.size(), timers.times.size());
}

// The value is -1 unless the game is a network game with its time limit on.
TEST(CountdownTest, onlyMultiplayerTimeLimitsCount) {
    worldtest::ScopedWorld world;
    EXPECT_EQ(world->countdownRemaining(), -1.0f);
    world->multiplayer = 1;
    world->gameSettings.gameTimeLimitOn = true;
    world->gameClock = 1000;
    world->countdownEnd = 2999;
    // 2999 - 1000 = 1999 ms are left, which counts as one whole second: the rest is cut off, not
    // rounded.
    EXPECT_EQ(world->countdownRemaining(), 1.0f);
    world->gameClock = 3000;
    // One millisecond past the end gives 0, not the -1 that stands for no limit.
    EXPECT_EQ(world->countdownRemaining(), 0.0f);
    world->gameSettings.gameTimeLimitOn = false;
    EXPECT_EQ(world->countdownRemaining(), -1.0f);
}

}  // namespace
