/*
 * Checks the profiling sections against a hand-driven clock. The fixture installs a cycle source
 * that returns its own counter, so a test starts a section, adds to the counter, stops the section
 * and compares exact cycles. Sections, timing stack and enable counter are shared by the whole
 * process, so the fixture resets the profiler around each of its tests. Report tests compare
 * complete text, which holds only while no section other than the test's own is alive.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/file/File.h"
#include "engine/filemanager/FileManager.h"
#include "engine/profile/Profile.h"
#include "platform/os/Os.h"
#include "tests/support/FatalThrows.h"
#include "tests/support/TempDrive.h"

namespace {

/// A File that keeps what is written, or refuses part of it.
class CaptureFile : public File {
public:
    // A negative limit takes everything. Otherwise the limit applies to each write call
    // separately, not to the file as a whole.
    explicit CaptureFile(std::int32_t accept = -1) : accept_(accept) {}
    std::int32_t read(void*, std::int32_t) override { return -1; }
    std::int32_t write(const void* buffer, std::int32_t count) override {
        std::int32_t taken = count;
        if (accept_ >= 0 && taken > accept_) taken = accept_;
        bytes.append(static_cast<const char*>(buffer), static_cast<std::size_t>(taken));
        // Records the full request even when only part is taken, so writes shows how the report
        // was cut into calls while bytes shows what was accepted.
        writes.emplace_back(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
        return taken;
    }
    std::int32_t size() override { return static_cast<std::int32_t>(bytes.size()); }
    std::int32_t tell() override { return size(); }

    std::string bytes;
    /// What each write call was given.
    std::vector<std::string> writes;

private:
    std::int32_t accept_;
};

class ProfileTest : public testing::Test {
protected:
    // Clears the shared state before the clock is replaced, so depth, counter and cycles start
    // from zero whatever ran earlier.
    void SetUp() override {
        Profiler::resetForTests();
        platform::setCycleSource([this] { return clock; });
    }
    // The installed lambda captures this, so it must be replaced before the fixture is destroyed;
    // otherwise a later cycle reading would go through a dangling pointer.
    void TearDown() override {
        platform::setCycleSource(nullptr);
        Profiler::resetForTests();
    }

    std::uint64_t clock = 1000;
};

// 115 cycles pass between A's start and stop. A is charged 10 before B starts and 5 after B stops,
// and the 100 in between go to B alone.
TEST_F(ProfileTest, nestedSectionIsChargedOnlyItsOwnCycles) {
    Profile a("A");
    Profile b("B");
    a.start();
    clock += 10;
    b.start();
    clock += 100;
    b.stop();
    clock += 5;
    a.stop();
    EXPECT_EQ(b.cycles(), 100u);
    EXPECT_EQ(a.cycles(), 15u);
    EXPECT_EQ(Profiler::runningCount(), 0u);
}

TEST_F(ProfileTest, sectionStartedTwiceAccumulatesBothRuns) {
    Profile a("A");
    a.start();
    clock += 7;
    a.stop();
    clock += 1000;  // not running: not charged
    a.start();
    clock += 3;
    a.stop();
    EXPECT_EQ(a.cycles(), 10u);
}

// FatalThrows turns the fatal report into an exception the test can catch. The message is compared
// whole, including the source name and the number in brackets, so changing either in the report
// breaks this test.
TEST_F(ProfileTest, stopWithNothingRunningIsFatal) {
    testsupport::FatalThrows fatal;
    Profile a("A");
    try {
        a.stop();
        FAIL() << "no fatal report";
    } catch (const testsupport::FatalError& error) {
        EXPECT_EQ(error.line(),
                  "time/profile(39): **fatal error**: unmatched Profile::stop() after Profile::start()\n");
    }
}

// Outer lies below Inner, so stopping it first is refused. The check has to come before the pop,
// which is why both sections are still counted afterwards; their destructors then take them off
// the stack.
TEST_F(ProfileTest, stopOutOfOrderIsFatalNamingBothSections) {
    testsupport::FatalThrows fatal;
    Profile a("Outer");
    Profile b("Inner");
    a.start();
    b.start();
    try {
        a.stop();
        FAIL() << "no fatal report";
    } catch (const testsupport::FatalError& error) {
        EXPECT_EQ(error.line(),
                  "time/profile(137): **fatal error**: Profile::stop() called in incorrect order for Outer "
                  "(Inner was on stack instead)\n");
    }
    // The refused stop left the stack as it was.
    EXPECT_EQ(Profiler::runningCount(), 2u);
}

// The counter goes 1, 2, 1 and stays on, then 0 turns it off. One more disable takes it to -1, so
// the next enable only reaches 0: an unmatched disable cancels a later enable.
TEST_F(ProfileTest, enableCountsNestedRequests) {
    EXPECT_FALSE(Profiler::on());
    Profiler::enable();
    Profiler::enable();
    Profiler::disable();
    EXPECT_TRUE(Profiler::on());
    Profiler::disable();
    EXPECT_FALSE(Profiler::on());
    Profiler::disable();
    Profiler::enable();
    EXPECT_FALSE(Profiler::on()) << "counter is -1 + 1";
}

// B holds 50 finished cycles and A has 20 pending when enable resets the totals. The pending 20
// are charged and then zeroed with the rest, and A's start moves to the current clock, so its stop
// charges only the last 4.
TEST_F(ProfileTest, enableResetsTotalsAndRestartsTheRunningSection) {
    Profile a("A");
    Profile b("B");
    b.start();
    clock += 50;
    b.stop();
    a.start();
    clock += 20;
    Profiler::enable();
    EXPECT_EQ(Profiler::lastResetCycles(), clock);
    EXPECT_EQ(a.cycles(), 0u);
    EXPECT_EQ(b.cycles(), 0u);
    clock += 4;
    a.stop();
    EXPECT_EQ(a.cycles(), 4u);
}

// Covers the three cases in turn: profiling off, profiling on with the section disabled, and both
// on. Only the third pushes the section, so the 10 cycles of the first scope are lost and the 6 of
// the last are charged.
TEST_F(ProfileTest, scopeRunsOnlyWhileProfilingIsOnAndTheSectionEnabled) {
    Profile a("A");
    {
        ProfileScope scope(&a);
        EXPECT_EQ(Profiler::runningCount(), 0u);
        clock += 10;
    }
    Profiler::enable();
    a.setEnabled(false);
    {
        ProfileScope scope(&a);
        EXPECT_EQ(Profiler::runningCount(), 0u);
    }
    a.setEnabled(true);
    {
        ProfileScope scope(&a);
        EXPECT_EQ(Profiler::runningCount(), 1u);
        clock += 6;
    }
    EXPECT_EQ(Profiler::runningCount(), 0u);
    EXPECT_EQ(a.cycles(), 6u);
}

TEST_F(ProfileTest, scopeStaysBalancedWhenProfilingIsSwitchedInsideIt) {
    // With this in place an unmatched stop cannot pass unnoticed, since it would raise the fatal
    // report.
    testsupport::FatalThrows fatal;
    Profile a("A");
    {
        ProfileScope scope(&a);  // off: not started
        Profiler::enable();
    }  // must not stop a section it never started
    EXPECT_EQ(Profiler::runningCount(), 0u);
    {
        ProfileScope scope(&a);
        Profiler::disable();
    }  // started, so it stops
    EXPECT_EQ(Profiler::runningCount(), 0u);
}

// The inner section dies while on top of the stack. Its destructor must remove the entry, or the
// stack would keep a dangling pointer and outer.stop() would be refused as out of order.
TEST_F(ProfileTest, destroyedRunningSectionLeavesTheStack) {
    Profile outer("Outer");
    outer.start();
    {
        Profile inner("Inner");
        inner.start();
    }
    EXPECT_EQ(Profiler::runningCount(), 1u);
    outer.stop();
    EXPECT_EQ(Profiler::runningCount(), 0u);
}

// The division is on integers: (101 + 0) / 2 gives 50. Smoothing also restarts the running section
// at the current clock, so the later stop charges 31 and not 132.
TEST_F(ProfileTest, smoothHalvesTheSumAndClearsCycles) {
    Profile a("A");
    a.start();
    clock += 101;
    Profiler::smooth();  // charges the running section first
    EXPECT_EQ(a.smoothedCycles(), 50u);
    EXPECT_EQ(a.cycles(), 0u);
    clock += 31;
    a.stop();
    Profiler::smooth();
    EXPECT_EQ(a.smoothedCycles(), 40u);  // (31 + 50) / 2
}

// The excluded section still collects its 600 cycles, but the total is 300 + 100 = 400, giving 300
// / 400 = 0.75 and 100 / 400 = 0.25. Its own fraction stays 0 and it is missing from the sorted
// list.
TEST_F(ProfileTest, fractionsShareTheTotalOfCountedSectionsOnly) {
    Profile a("A");
    Profile b("B");
    Profile hidden("* Profiling Window", true);
    a.start();
    clock += 300;
    a.stop();
    b.start();
    clock += 100;
    b.stop();
    hidden.start();
    clock += 600;
    hidden.stop();
    Profiler::computeFractions();
    EXPECT_EQ(Profiler::total(), 400.0);
    EXPECT_FLOAT_EQ(a.fraction(), 0.75f);
    EXPECT_FLOAT_EQ(b.fraction(), 0.25f);
    EXPECT_EQ(hidden.fraction(), 0.0f);
    std::vector<Profile*> sorted;
    Profiler::sortedProfiles(sorted);
    EXPECT_EQ(sorted, (std::vector<Profile*>{&a, &b}));
}

// A and C tie at 5 cycles and must keep their creation order, so the sort has to be stable. The
// result is B with 9, A, C, then D with 1.
TEST_F(ProfileTest, sortedProfilesPutMostCyclesFirstAndKeepTiesInOrder) {
    Profile a("A");
    Profile b("B");
    Profile c("C");
    Profile d("D");
    // Only the first element names std::pair; the others take their type from it.
    for (auto [profile, cost] : {std::pair{&a, 5}, {&b, 9}, {&c, 5}, {&d, 1}}) {
        profile->start();
        clock += static_cast<std::uint64_t>(cost);
        profile->stop();
    }
    std::vector<Profile*> sorted;
    Profiler::sortedProfiles(sorted);
    EXPECT_EQ(sorted, (std::vector<Profile*>{&b, &a, &c, &d}));
}

// The sections are created in the opposite order to the one expected, so the rows prove the
// sorting. The 99999 excluded cycles appear neither as a row nor in the total of 4000.
TEST_F(ProfileTest, reportListsSectionsByCyclesWithTotal) {
    Profile small("Dictionary::Load");
    Profile big("World::tick");
    Profile hidden("* Profiling Window", true);
    small.start();
    clock += 1000;
    small.stop();
    big.start();
    clock += 3000;
    big.stop();
    hidden.start();
    clock += 99999;
    hidden.stop();

    CaptureFile out;
    EXPECT_TRUE(Profiler::report(out));
    EXPECT_EQ(out.bytes,
              "\n--------------------Korvane Profiling Report:--------------------\n"
              "    %     |   clocks         |  name\n"
              "         -|-                -|- \n"
              "  75.00%  |           3000   |  World::tick\n"
              "  25.00%  |           1000   |  Dictionary::Load\n"
              "         -|-                -|- \n"
              " 100.00%  |           4000   |  Total\n"
              "-----------------------------------------------------------------\n\n");
}

// With a total of 0 the share must come out as 0.00% and not as the result of a division by zero,
// while the Total row still reads 100.00%.
TEST_F(ProfileTest, reportWithNothingCountedShowsZeroesAndFullTotal) {
    Profile idle("Timers");
    EXPECT_EQ(std::string(Profiler::reportText().c_str()),
              "\n--------------------Korvane Profiling Report:--------------------\n"
              "    %     |   clocks         |  name\n"
              "         -|-                -|- \n"
              "   0.00%  |              0   |  Timers\n"
              "         -|-                -|- \n"
              " 100.00%  |              0   |  Total\n"
              "-----------------------------------------------------------------\n\n");
}

// The report charges a section that is still running, without stopping it. Shorter counts are
// right-aligned to 13 characters; this one has 14 digits, so its row grows by one character
// instead of losing a digit.
TEST_F(ProfileTest, reportChargesTheRunningSectionAndWidensLargeCounts) {
    Profile loop("Application::loop");
    loop.start();
    clock += 12345678901234ull;
    const std::string text = Profiler::reportText().c_str();
    EXPECT_NE(text.find(" 100.00%  |  12345678901234   |  Application::loop\n"), std::string::npos) << text;
    loop.stop();
}

// The opening line is longer than 10 bytes, so its write comes back short, and a short count is
// enough to make the report fail.
TEST_F(ProfileTest, reportIntoAFileThatRefusesBytesAnswersFalse) {
    Profile a("A");
    CaptureFile out(10);
    EXPECT_FALSE(Profiler::report(out));
}

// The fixed lines are the opening, the column heads, two separators, the total and the closing.
// Three of them precede the sections, so index 3 is the first section row: A with 3 cycles, ahead
// of B with none.
TEST_F(ProfileTest, reportIsWrittenOneLinePerWrite) {
    Profile a("A");
    Profile b("B");
    a.start();
    clock += 3;
    a.stop();
    CaptureFile out;
    ASSERT_TRUE(Profiler::report(out));
    ASSERT_EQ(out.writes.size(), 6u + 2u) << "six fixed lines and one per section";
    std::string joined;
    for (const std::string& line : out.writes) {
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '\n') << line;
        // A write holds one line: its only line break ends it (the first and
        // last lines open or close with a blank line of their own).
        const std::string body = line.substr(line.front() == '\n' ? 1 : 0);
        EXPECT_LE(body.find('\n'), body.size() - 1) << line;
        joined += line;
    }
    EXPECT_EQ(out.writes[3], " 100.00%  |              3   |  A\n");
    EXPECT_EQ(joined, out.bytes);
    // The two texts can be compared because nothing is running and the clock stands still between
    // the calls.
    EXPECT_EQ(joined, std::string(Profiler::reportText().c_str()));
}

// The temporary drive is made the current folder, and the path under /c:/ is expected to land
// there. The file manager is shared by the process, so it is reset before and after.
TEST_F(ProfileTest, saveReportWritesTheReportToAFileOfTheFileManager) {
    testsupport::TempDrive drive;
    testsupport::CurrentFolderScope current(drive.path());
    fileManager().resetForTests();
    fileManager().setSearchPath(String());

    Profile a("Timers");
    a.start();
    clock += 40;
    a.stop();
    EXPECT_TRUE(Profiler::saveReport(String("/c:/profile.txt")));
    EXPECT_EQ(drive.read("profile.txt"), std::string(Profiler::reportText().c_str()));

    // A missing folder makes the save fail; it is not created on the way.
    EXPECT_FALSE(Profiler::saveReport(String("/c:/no such folder/profile.txt")));
    EXPECT_FALSE(drive.exists("no such folder"));
    fileManager().resetForTests();
}

// Runs without the fixture, as it needs no clock. The empty list at the start requires that no
// other section is alive in the process.
TEST(GlobalListTest, membersListInOrderAndHeadGoesWithTheLast) {
    EXPECT_EQ(GlobalList<Profile>::globalHead(), nullptr);
    {
        Profile a("A");
        std::vector<std::string> names;
        {
            Profile b("B");
            Profile c("C");
            // Copies the names as strings, because B and C are already destroyed when the list is
            // compared.
            GlobalList<Profile>::forEach([&names](Profile& p) { names.emplace_back(p.name().c_str()); });
        }
        EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"}));
        names.clear();
        // Joins at the end of the list, behind A, after B and C have unlinked themselves.
        Profile d("D");
        GlobalList<Profile>::forEach([&names](Profile& p) { names.emplace_back(p.name().c_str()); });
        EXPECT_EQ(names, (std::vector<std::string>{"A", "D"}));
    }
    EXPECT_EQ(GlobalList<Profile>::globalHead(), nullptr);
}

}  // namespace
