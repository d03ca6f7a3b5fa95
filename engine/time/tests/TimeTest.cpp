/*
 * Runs the engine clock and the time manager on a tick count set by hand. The clock tests compare
 * readings and extended stamps with separately worked values, above all around the 32-bit wrap.
 * The time manager tests move the clock and call frame(), which polls the time manager through the
 * event manager and flushes the queue, so handlers have run before the counters are checked. The
 * managers, the clock and the tick source are shared by the whole process, so the fixtures set
 * them up and put them back around each test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/event/EventManager.h"
#include "engine/profile/Profile.h"
#include "engine/report/ErrorReporter.h"
#include "engine/time/Clock.h"
#include "engine/time/TimeManager.h"
#include "platform/os/Os.h"

namespace {

// Signed, because the expected readings below go negative: 5000 - kWrap / 2 lies before the
// clock's start.
constexpr std::int64_t kWrap = std::int64_t{1} << 32;

/// Drives the engine clock from a tick count the test sets.
class ManualClockTest : public testing::Test {
protected:
    void SetUp() override { startClockAt(0x1000); }
    void TearDown() override {
        // The source is replaced before the clock restarts, because the restart samples whichever
        // source is installed. The lambda installed by startClockAt captures this fixture and must
        // not stay in place after it.
        platform::setTickSource(nullptr);
        resetClockForTests();
    }

    /// Restarts the clock (reading 0) at the given raw tick count.
    void startClockAt(std::uint32_t startTick) {
        // Set before the reset, which samples the source at once and takes that tick as the
        // clock's zero.
        tick_ = startTick;
        start_ = startTick;
        platform::setTickSource([this] { return tick_; });
        resetClockForTests();
    }
    /// Moves the raw tick count to the instant that reads ms on the clock.
    void setClock(std::int64_t ms) { tick_ = static_cast<std::uint32_t>(start_ + static_cast<std::uint64_t>(ms)); }
    void setTick(std::uint32_t tick) { tick_ = tick; }

private:
    std::uint32_t tick_ = 0;
    // The tick at which the clock reads 0. setClock adds to it modulo 2^32: from 0x1000, 500 ms
    // gives tick 0x11F4.
    std::uint32_t start_ = 0;
};

// --- clock -------------------------------------------------------------------

using ClockTest = ManualClockTest;

TEST_F(ClockTest, readsZeroAtStartAndKeepsCountingAcrossTickWraps) {
    struct Case {
        std::uint32_t startTick;
        std::vector<std::uint32_t> ticks;
    };
    // In the second row the readings are 0x15, 0x100000000, 0x100000013 and the same again: the
    // count wraps on the way to 0x00000005 and once more on the way to 0x00000003, and a repeated
    // tick adds nothing.
    const std::vector<Case> cases = {
        {0xFFFFFF00u, {0xFFFFFF80u, 0xFFFFFFFFu, 0x00000000u, 0x00000010u, 0x7FFFFFFFu}},
        {0xFFFFFFF0u, {0x00000005u, 0xFFFFFFF0u, 0x00000003u, 0x00000003u}},  // two wraps
        {0u, {0u, 1u, 0xFFFFFFFFu, 0u}},
    };
    for (const Case& c : cases) {
        startClockAt(c.startTick);
        EXPECT_EQ(currentTimeMs(), 0);
        std::int64_t expected = 0;
        std::uint32_t previous = c.startTick;
        for (const std::uint32_t tick : c.ticks) {
            // Summing the steps gives an expectation that does not use the clock's own offset. It
            // holds while less than one full wrap passes between two samples, which is also the
            // limit of what the clock can detect.
            expected += static_cast<std::uint32_t>(tick - previous);  // elapsed, modulo 2^32
            previous = tick;
            setTick(tick);
            EXPECT_EQ(currentTimeMs(), expected) << "start " << c.startTick << " tick " << tick;
        }
    }
}

TEST_F(ClockTest, extendTickCountPlacesTimeStampsRelativeToTheLastSample) {
    startClockAt(0xFFFFFFF0u);
    setTick(0x20);  // wrapped: the clock reads 0x30
    const std::int64_t now = currentTimeMs();
    ASSERT_EQ(now, 0x30);
    EXPECT_EQ(extendTickCount(0x20), now);
    EXPECT_EQ(extendTickCount(0x10), now - 0x10);
    // The distance 0xFFFFFFF8 - 0x20 is -0x28 as a signed 32-bit value, and 0x30 - 0x28 = 8.
    EXPECT_EQ(extendTickCount(0xFFFFFFF8u), 8) << "a stamp from before the wrap";
    EXPECT_EQ(extendTickCount(0x21), now + 1) << "a stamp newer than the last sample lies after it";
}

TEST_F(ClockTest, extendTickCountPlacesStampsWithinHalfTheTickRangeOfTheSample) {
    struct Case {
        std::uint32_t startTick;
        std::uint32_t sampleTick;
        std::uint32_t stamp;
        std::int64_t expected;  // as the clock reads it
    };
    // The distance from sample to stamp is read as signed 32 bits, so 0x7FFFFFFF is the largest
    // step ahead and 0x80000000 already means 2^31 behind. In the last row the sample reads 0xF0
    // and the stamp is 0x20 ahead, giving 0x110 although the clock has not yet seen the wrap.
    const std::vector<Case> cases = {
        {0, 5000, 6000, 6000},       // input queued after the sample
        {0, 5000, 6003, 6003},
        {0, 5000, 4000, 4000},
        {0, 5000, 5000, 5000},
        {0, 5000, 5000u + 0x7FFFFFFFu, 5000 + kWrap / 2 - 1},  // furthest ahead
        {0, 5000, 5000u + 0x80000000u, 5000 - kWrap / 2},      // furthest behind
        {0xFFFFFF00u, 0x00000010u, 0xFFFFFFF0u, 0xF0},         // from before the wrap
        {0xFFFFFF00u, 0xFFFFFFF0u, 0x00000010u, 0x110},        // after a wrap not yet sampled
    };
    for (const Case& c : cases) {
        startClockAt(c.startTick);
        setTick(c.sampleTick);
        // This read makes sampleTick the last sample, which the stamps are measured from; it has
        // to come before extendTickCount.
        const std::int64_t sampled = currentTimeMs();
        EXPECT_EQ(extendTickCount(c.sampleTick), sampled);
        EXPECT_EQ(extendTickCount(c.stamp), c.expected) << "sample " << c.sampleTick << " stamp " << c.stamp;
    }
}

TEST_F(ClockTest, extendTickCountDoesNotSampleTheTickCount) {
    setClock(500);
    EXPECT_EQ(currentTimeMs(), 500);
    setClock(900);
    // The stamp equals the tick of the last sample, so the distance is 0 and the answer is 500,
    // although the source already stands at 900.
    EXPECT_EQ(extendTickCount(0x1000 + 500), 500);
    EXPECT_EQ(currentTimeMs(), 900);
}

// --- time manager ------------------------------------------------------------

class TickCounter : public EventHandler {
public:
    void onTick(TimerTickEvent*) { ++ticks; }
    // Takes the base Event, so it can receive a NoteEvent, and keeps the type's name because the
    // event itself need not outlive the call.
    void onEvent(Event* event) { received.push_back(eventTypeName(event->type()).c_str()); }
    int ticks = 0;
    std::vector<std::string> received;
};

class NoteEvent final : public EventOf<NoteEvent> {
public:
    // The local static registers the type once, on the first call; later calls answer the same
    // index.
    static int eventType() {
        static const int index = registerEventType("test note");
        return index;
    }
};

class TimeManagerTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        // Both managers outlive the tests, so leftovers are cleared first. The event manager is
        // then created before the time manager, whose onCreate fails without it.
        eventManager().resetForTests();
        timeManager().resetForTests();
        ASSERT_TRUE(eventManager().create());
        ASSERT_TRUE(timeManager().create());
    }
    void TearDown() override {
        // The time manager goes first because its reset takes it out of the event manager's device
        // list. The tick source is restored last, once both managers are cleared.
        timeManager().resetForTests();
        eventManager().resetForTests();
        ManualClockTest::TearDown();
    }

    /// One frame's event step: polls the time manager and flushes.
    bool frame() { return eventManager().processEvents(); }

    TickCounter counter;
};

// Kept at namespace scope because recordFatal is a plain function and has no object to store its
// findings in.
int lastFatalCount = 0;
std::string lastFatalLine;
int recordFatal(const char* line) {
    ++lastFatalCount;
    lastFatalLine = line;
    return 0;
}

TEST_F(TimeManagerTest, createNeedsTheEventManagerCreatedFirst) {
    // Undoes the creation done by SetUp, so that create() below meets an event manager that is not
    // created.
    timeManager().resetForTests();
    eventManager().resetForTests();
    const ErrorReporter::Callback previous = ErrorReporter::fatalReporter().setCallback(&recordFatal);
    lastFatalCount = 0;
    const bool created = timeManager().create();
    // The former callback returns before the checks, so only the one create() call is recorded.
    ErrorReporter::fatalReporter().setCallback(previous);

    EXPECT_FALSE(created);
    EXPECT_EQ(lastFatalCount, 1);
    EXPECT_EQ(lastFatalLine, "time/time_manager(27): **fatal error**: eventManager not created\n");
    std::vector<EventDevice*> devices;
    eventManager().listDevices(devices);
    // onCreate answers false before it reaches addDevice, so the failed attempt leaves no device
    // behind.
    EXPECT_TRUE(devices.empty());
}

TEST_F(TimeManagerTest, createAddsItselfAsEventDeviceAndDestroyRemovesIt) {
    std::vector<EventDevice*> devices;
    eventManager().listDevices(devices);
    EXPECT_EQ(devices, (std::vector<EventDevice*>{&timeManager()}));
    // Both names come from the base classes; TimeManager overrides neither.
    EXPECT_EQ(timeManager().className(), "EventDevice");
    EXPECT_EQ(timeManager().managerClassName(), "ObjectManager");
    timeManager().destroy();
    EXPECT_FALSE(timeManager().isCreated());
    eventManager().listDevices(devices);
    // The vector still held the time manager from the first listing, so this also needs
    // listDevices to replace old contents.
    EXPECT_TRUE(devices.empty());
}

TEST_F(TimeManagerTest, repeatTimerFiresAtFirstPollAfterItsPeriodThenAPeriodAfterThatPoll) {
    RepeatTimer timer(EventCallback(&counter, &TickCounter::onTick));
    setClock(1000);
    timer.start(300, true);
    EXPECT_EQ(timer.due, 1300);

    setClock(1300);
    frame();
    EXPECT_EQ(counter.ticks, 0) << "due means strictly later than the due time";
    setClock(1310);
    frame();
    EXPECT_EQ(counter.ticks, 1) << "the handler runs in the same frame's flush";
    // Counted from the poll at 1310, not from the missed due time 1300, which would have given
    // 1600.
    EXPECT_EQ(timer.due, 1610);

    setClock(1610);
    frame();
    EXPECT_EQ(counter.ticks, 1);
    setClock(5000);  // late: fires once, does not catch up
    frame();
    EXPECT_EQ(counter.ticks, 2);
    EXPECT_EQ(timer.due, 5300);
    EXPECT_EQ(timeManager().repeatEntryCount(), 1u);
}

TEST_F(TimeManagerTest, onceOnlyTimerFiresOnceAndLeavesTheList) {
    RepeatTimer timer(EventCallback(&counter, &TickCounter::onTick));
    timer.start(50, false);
    setClock(51);
    frame();
    setClock(500);
    frame();
    EXPECT_EQ(counter.ticks, 1);
    EXPECT_EQ(timeManager().repeatEntryCount(), 0u);
    EXPECT_EQ(timer.repeat, 0);
    // Firing a once-only timer zeroes its period and due time as well as removing its entry;
    // period 0 marks the record as inactive.
    EXPECT_EQ(timer.period, 0u);
    EXPECT_EQ(timer.due, 0);
}

TEST_F(TimeManagerTest, timerStartedTwiceFiresTwicePerPollUntilOneStop) {
    RepeatTimer timer(EventCallback(&counter, &TickCounter::onTick));
    timer.start(10, true);
    timer.start(10, true);
    EXPECT_EQ(timeManager().repeatEntryCount(), 2u);
    setClock(11);
    frame();
    // Both entries point at one record. The poll collects the due entries before firing, so the
    // first firing, which moves the due time to 21, does not hold back the second.
    EXPECT_EQ(counter.ticks, 2);
    timer.stop();
    EXPECT_EQ(timeManager().repeatEntryCount(), 0u);
    setClock(1000);
    frame();
    EXPECT_EQ(counter.ticks, 2);
}

TEST_F(TimeManagerTest, onceOnlyTimerStartedTwiceStillFiresOnce) {
    RepeatTimer timer(EventCallback(&counter, &TickCounter::onTick));
    timer.start(10, false);
    timer.start(10, false);
    setClock(11);
    frame();
    setClock(100);
    frame();
    // The first entry's firing clears the period, so the second, though already collected as due,
    // is skipped. That second entry stays in the list until stop() removes it.
    EXPECT_EQ(counter.ticks, 1);
    timer.stop();
    EXPECT_EQ(timeManager().repeatEntryCount(), 0u);
}

TEST_F(TimeManagerTest, timerWithPeriodZeroNeverFires) {
    RepeatTimer timer(EventCallback(&counter, &TickCounter::onTick));
    timer.start(0, true);
    setClock(100000);
    frame();
    EXPECT_EQ(counter.ticks, 0);
    // Starting with period 0 still enters the record; the poll passes over it, and it stays until
    // stopped or destroyed.
    EXPECT_EQ(timeManager().repeatEntryCount(), 1u);
}

TEST_F(TimeManagerTest, destroyedTimerRecordLeavesTheList) {
    {
        RepeatTimer timer(EventCallback(&counter, &TickCounter::onTick));
        timer.start(10, true);
        timer.start(10, true);
    }
    // The destructor calls stop(), which erases both entries. The list holds bare pointers, so an
    // entry left behind would make the next poll read a dead record.
    EXPECT_EQ(timeManager().repeatEntryCount(), 0u);
    setClock(100);
    frame();
    EXPECT_EQ(counter.ticks, 0);
}

TEST_F(TimeManagerTest, repeatTimerKeepsItsPeriodAcrossTheTickWrap) {
    startClockAt(0xFFFFFF00u);
    RepeatTimer timer(EventCallback(&counter, &TickCounter::onTick));
    timer.start(0x80, true);
    // The clock reads 0x81, just past the due time 0x80, so the timer fires and is next due at
    // 0x101. Tick 1 reads exactly 0x101 and is too early; tick 2 reads 0x102 and fires.
    setTick(0xFFFFFF81u);
    frame();
    EXPECT_EQ(counter.ticks, 1);
    setTick(0x00000001u);  // 0x100 + 1 on the clock; due at 0x81 + 0x80
    frame();
    EXPECT_EQ(counter.ticks, 1);
    setTick(0x00000002u);
    frame();
    EXPECT_EQ(counter.ticks, 2);
    EXPECT_EQ(timer.due, 0x102 + 0x80);
}

TEST_F(TimeManagerTest, oneShotDeliveryFiresOnceWithItsOwnCloneAndRemovedOneNever) {
    const int noteType = NoteEvent::eventType();
    TimedDelivery* kept;
    TimedDelivery* removed;
    {
        NoteEvent note;
        kept = timeManager().addTimer(EventCallback(&counter, &TickCounter::onEvent), &note, 200);
        removed = timeManager().addTimer(EventCallback(&counter, &TickCounter::onEvent), &note, 100);
    }  // the manager keeps clones
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->due, 200);
    EXPECT_EQ(timeManager().addTimer(EventCallback(&counter, &TickCounter::onEvent), nullptr, 0), nullptr);
    EXPECT_TRUE(timeManager().removeTimer(removed));
    // The first removal deleted the delivery. The second only compares the address with those
    // still held, finds no match and answers false.
    EXPECT_FALSE(timeManager().removeTimer(removed));

    setClock(200);
    EXPECT_FALSE(frame());
    setClock(201);
    EXPECT_TRUE(frame());
    // One name only: the removed delivery was due at 100 and would have arrived by now.
    EXPECT_EQ(counter.received, (std::vector<std::string>{eventTypeName(noteType).c_str()}));
    EXPECT_EQ(timeManager().oneShotCount(), 0u);
    setClock(1000);
    frame();
    EXPECT_EQ(counter.received.size(), 1u);
}

TEST_F(TimeManagerTest, oneShotToAHandlerThatDiedIsDroppedSilently) {
    auto doomed = std::make_unique<TickCounter>();
    NoteEvent note;
    timeManager().addTimer(EventCallback(doomed.get(), &TickCounter::onEvent), &note, 0);
    doomed.reset();
    setClock(10);
    frame();
    // The due delivery leaves the list whether or not its handler is alive; the check below adds
    // that nothing was queued for the dead one.
    EXPECT_EQ(timeManager().oneShotCount(), 0u);
    EXPECT_EQ(eventManager().queuedCount(), 0u);
}

TEST_F(TimeManagerTest, firingTimersIsChargedToTheTimersSection) {
    std::uint64_t cycles = 100;
    Profiler::resetForTests();
    platform::setCycleSource([&cycles] { return cycles; });
    // Reading the clock inside the poll stands for the time the timers take.
    platform::setTickSource([&cycles] {
        // The time manager's poll reads the clock once inside its section, so that section gains
        // exactly 70 cycles. The fixed tick keeps the clock itself at 0.
        cycles += 70;
        return std::uint32_t{0x1000};
    });
    Profiler::enable();

    frame();
    // The "Timers" section is a local static of the time manager's poll, built on its first run,
    // so it is looked up by name after a frame.
    const Profile* timers = nullptr;
    const Profile* polling = nullptr;
    GlobalList<Profile>::forEach([&](Profile& profile) {
        if (profile.name() == "Timers") timers = &profile;
        if (profile.name() == "EventManager::processEvents()") polling = &profile;
    });
    ASSERT_NE(timers, nullptr);
    ASSERT_NE(polling, nullptr);
    EXPECT_EQ(timers->cycles(), 70u);
    // Time spent in the nested "Timers" section is not charged to the enclosing poll as well.
    EXPECT_EQ(polling->cycles(), 0u);

    Profiler::resetForTests();
    // The source captures the local cycles by reference, so it is replaced before that variable
    // goes away.
    platform::setCycleSource(nullptr);
}

}  // namespace
