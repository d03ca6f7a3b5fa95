/*
 * Exercises the single event manager through its public calls and checks what was logged, counted
 * or still queued afterwards. In the tests built on EventFixture, recorders are connected to an
 * event type, events are posted, and delivery happens either inside the post for immediate events
 * or at the next flush for deferred ones. The manager and its type table are shared by the whole
 * process, and registered types are never removed, so the tests compare indices with one another
 * instead of expecting fixed numbers. Later parts cover handlers and devices that change the
 * manager while it is calling them, and the charging of time to profile sections.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/event/DirtyChangedEvent.h"
#include "engine/event/EventManager.h"
#include "engine/event/tests/EventTestSupport.h"
#include "engine/profile/Profile.h"
#include "platform/os/Os.h"
#include "tests/support/WarningCapture.h"

using namespace eventtest;

namespace {

using Names = std::vector<std::string>;

// Registration appends a record without searching for the name, so the index alone identifies a
// type. The two calls run back to back, which is why the second index is exactly one higher.
TEST(EventTypeTest, sameNameRegisteredTwiceGivesTwoTypes) {
    const int first = registerEventType("test twin");
    const int second = registerEventType("test twin");
    EXPECT_NE(first, second);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(eventTypeName(first), "test twin");
    EXPECT_EQ(eventTypeName(second), "test twin");
    // Both ends of the range are probed: -1 lies just below it and eventTypeCount() is one past
    // the last index. Either gives an empty name instead of reading outside the table.
    EXPECT_TRUE(eventTypeName(-1).empty());
    EXPECT_TRUE(eventTypeName(eventTypeCount()).empty());
}

TEST(EventTypeTest, dirtyChangedEventClonesBothFields) {
    // The address is made up and must never be dereferenced; it only has to come back from the
    // clone unchanged.
    auto* undo = reinterpret_cast<UndoManager*>(0x1234);
    const DirtyChangedEvent event(undo, 1);
    const std::unique_ptr<Event> copy = event.clone();
    // The clone is handed back as a base Event, so the cast proves that it kept its derived class
    // and was not cut down to the base.
    const auto* typed = dynamic_cast<const DirtyChangedEvent*>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->undoManager, undo);
    EXPECT_EQ(typed->dirty, 1);
    EXPECT_FALSE(typed->isImmediate());
    EXPECT_EQ(eventTypeName(typed->type()), "dirty changed");
}

// Shares its registered name with PingEvent but gets an index of its own. The function-local
// static registers on the first call, and later calls return that same index.
class TwinEvent final : public EventOf<TwinEvent> {
public:
    static int eventType() {
        static const int index = registerEventType("test ping");  // same name as PingEvent
        return index;
    }
};

using EventManagerTest = EventFixture;

// The handler is onAny, which also takes other event classes, so a ping routed here by name would
// show up in the log and not be turned away for its class.
TEST_F(EventManagerTest, postsOfOneTypeDoNotReachConnectionsOfAnotherWithTheSameName) {
    Recorder recorder("r", log);
    eventManager().connect(EventCallback(&recorder, &Recorder::onAny), TwinEvent::eventType());
    // Guards the premise: if the two names differed, the empty log below would say nothing about
    // routing by name.
    ASSERT_EQ(eventTypeName(TwinEvent::eventType()), eventTypeName(PingEvent::eventType()));

    PingEvent ping(1);
    eventManager().postEvent(&ping);
    eventManager().processEvents();
    EXPECT_TRUE(log.empty());

    TwinEvent twin;
    eventManager().postEvent(&twin);
    eventManager().processEvents();
    EXPECT_EQ(log.size(), 1u);
}

// The recorder named b is connected before a, so the expected order can come only from the order
// of connection, not from the names or the order of construction.
TEST_F(EventManagerTest, deferredPostClonesOncePerConnectionAndDeliversInConnectionOrderAtFlush) {
    Recorder a("a", log), b("b", log);
    eventManager().connect(EventCallback(&b, &Recorder::onPing), PingEvent::eventType());
    eventManager().connect(EventCallback(&a, &Recorder::onPing), PingEvent::eventType());
    eventManager().connect(EventCallback(&b, &Recorder::onPingAgain), PingEvent::eventType());

    PingEvent ping(7);
    eventManager().postEvent(&ping);
    EXPECT_EQ(PingEvent::clones, 3);
    EXPECT_EQ(eventManager().queuedCount(), 3u);
    EXPECT_TRUE(log.empty()) << "nothing runs before the flush";

    EXPECT_TRUE(eventManager().processEvents());
    EXPECT_EQ(handlers(log), (Names{"b", "a", "b/again"}));
    for (const Delivery& d : log) {
        EXPECT_NE(d.event, &ping) << "each handler gets its own clone";
        EXPECT_EQ(d.value, 7);
    }
    EXPECT_NE(log[0].event, log[1].event);
    EXPECT_NE(log[1].event, log[2].event);
    EXPECT_EQ(ping.value, 7);
    EXPECT_EQ(eventManager().queuedCount(), 0u);
    // The one event still alive is the local ping. Each clone belongs to its queue entry, which is
    // destroyed at the end of its turn in the flush.
    EXPECT_EQ(PingEvent::live, 1) << "the clones are deleted after delivery";
    // With no device to poll and an empty queue, neither source of activity can report anything.
    EXPECT_FALSE(eventManager().processEvents()) << "an empty frame is not active";
}

TEST_F(EventManagerTest, immediateEventReachesHandlersBeforePostReturnsWithoutQueueing) {
    Recorder a("a", log), b("b", log);
    eventManager().connect(EventCallback(&a, &Recorder::onAny), FlashEvent::eventType());
    eventManager().connect(EventCallback(&b, &Recorder::onAny), FlashEvent::eventType());

    FlashEvent flash;
    eventManager().postEvent(&flash);
    EXPECT_EQ(handlers(log), (Names{"a", "b"}));
    EXPECT_EQ(log[0].event, &flash) << "immediate events are not cloned";
    EXPECT_EQ(eventManager().queuedCount(), 0u);

    log.clear();
    // Posting through a record bypasses the connection table, so only that record's own target
    // runs although b is still connected to the type.
    EventCallback(&a, &Recorder::onAny).post(&flash);
    EXPECT_EQ(handlers(log), (Names{"a"}));
}

// Answers each ping by posting another, so a flush puts back one entry for every one it takes off
// and would never finish without a limit. The stack event is enough because a deferred post clones
// it before returning.
class Chatterbox : public EventHandler {
public:
    void onPing(PingEvent* event) {
        ++received;
        PingEvent next(event->value + 1);
        eventManager().postEvent(&next);
    }
    int received = 0;
};

// With 10 events queued the allowance is 2 x 10 + 40 = 60. Each delivery removes one entry and
// adds one, so after 60 deliveries there are still 10 waiting, and the warning is issued because
// the allowance ran out with the queue not empty.
TEST_F(EventManagerTest, flushStopsAtTwiceTheQueuedCountPlusFortyAndWarns) {
    Chatterbox chatterbox;
    eventManager().connect(EventCallback(&chatterbox, &Chatterbox::onPing), PingEvent::eventType());
    for (int i = 0; i < 10; ++i) {
        PingEvent ping(i);
        eventManager().postEvent(&ping);
    }
    testsupport::WarningCapture warnings;

    EXPECT_TRUE(eventManager()._flushEvents());
    EXPECT_EQ(chatterbox.received, 60);
    EXPECT_EQ(eventManager().queuedCount(), 10u) << "the rest waits for the next flush";
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_EQ(warnings.lines()[0],
              "event/event_manager(293): warning: Something nasty in the defered list is spamming\n");

    // The allowance is worked out afresh from the 10 entries left over, so another 60 deliveries
    // bring the total to 120.
    eventManager()._flushEvents();
    EXPECT_EQ(chatterbox.received, 120);
}

// The allowance for 100 events is 240, so the queue runs dry with 140 to spare. A long queue alone
// does not warn; the allowance must be used up as well.
TEST_F(EventManagerTest, flushThatEmptiesTheQueueDoesNotWarn) {
    Recorder a("a", log);
    eventManager().connect(EventCallback(&a, &Recorder::onPing), PingEvent::eventType());
    for (int i = 0; i < 100; ++i) {
        PingEvent ping(i);
        eventManager().postEvent(&ping);
    }
    testsupport::WarningCapture warnings;
    eventManager()._flushEvents();
    EXPECT_EQ(log.size(), 100u);
    EXPECT_EQ(warnings.count(), 0u);
}

// A handler's death acts on two places differently: its connections leave the table at once, while
// its queued delivery keeps its place with a null target and is passed over when its turn comes.
TEST_F(EventManagerTest, handlerDestroyedWithQueuedDeliveryIsSkippedAndDisconnected) {
    Recorder survivor("survivor", log);
    auto doomed = std::make_unique<Recorder>("doomed", log);
    eventManager().connect(EventCallback(doomed.get(), &Recorder::onPing), PingEvent::eventType());
    eventManager().connect(EventCallback(&survivor, &Recorder::onPing), PingEvent::eventType());
    eventManager().connect(EventCallback(doomed.get(), &Recorder::onAny), FlashEvent::eventType());

    PingEvent ping(3);
    eventManager().postEvent(&ping);
    // This count tracks the callback records aimed at the handler. They do not own it, so the
    // reset below destroys the handler although three records still refer to it.
    EXPECT_EQ(doomed->referenceCount(), 3) << "two connections and one queued delivery";
    doomed.reset();
    EXPECT_EQ(eventManager().connectionCount(PingEvent::eventType()), 1u);
    EXPECT_EQ(eventManager().connectionCount(FlashEvent::eventType()), 0u);
    EXPECT_EQ(eventManager().queuedCount(), 2u) << "the dead delivery stays queued until its turn";

    eventManager().processEvents();
    EXPECT_EQ(handlers(log), (Names{"survivor"}));
    EXPECT_EQ(PingEvent::live, 1) << "the skipped delivery's clone is deleted too";

    log.clear();
    eventManager().postEvent(&ping);
    eventManager().processEvents();
    EXPECT_EQ(handlers(log), (Names{"survivor"}));
}

// Counts into a variable owned by the test, since the object is gone by the time the result is
// checked. It must be created with new, and nothing may touch a member after the delete.
class SelfDestroyer : public EventHandler {
public:
    explicit SelfDestroyer(int& calls) : calls_(calls) {}
    void onPing(PingEvent*) {
        ++calls_;
        delete this;
    }

private:
    int& calls_;
};

// Two posts queue two deliveries. The first deletes the handler, which nulls the target of the
// second, so that one is taken off the queue without a call and the count stays at 1.
TEST_F(EventManagerTest, handlerDeletingItselfDuringDeliverySkipsItsLaterDeliveries) {
    int calls = 0;
    // Kept as a raw pointer because the first delivery frees it; an owning pointer here would
    // delete it a second time.
    auto* handler = new SelfDestroyer(calls);
    eventManager().connect(EventCallback(handler, &SelfDestroyer::onPing), PingEvent::eventType());
    PingEvent ping(1);
    eventManager().postEvent(&ping);
    eventManager().postEvent(&ping);
    eventManager().processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(eventManager().queuedCount(), 0u);
    EXPECT_EQ(eventManager().connectionCount(PingEvent::eventType()), 0u);
}

// Covers a record with neither target nor method, one whose target has died, and one with a live
// target but no method.
TEST_F(EventManagerTest, postThroughRecordWithoutTargetOrMethodDeliversNothing) {
    PingEvent ping(1);
    EventCallback().post(&ping);
    EXPECT_EQ(eventManager().queuedCount(), 0u);

    auto recorder = std::make_unique<Recorder>("r", log);
    const EventCallback held(recorder.get(), &Recorder::onPing);
    const EventCallback noMethod(recorder.get(), nullptr);
    recorder.reset();
    EXPECT_EQ(held.target(), nullptr) << "a dying handler nulls records held elsewhere";
    held.post(&ping);
    EXPECT_EQ(eventManager().queuedCount(), 0u);

    Recorder alive("alive", log);
    // Only the lack of a delivery is checked here, so the queue is processed before looking at the
    // log.
    EventCallback(&alive, nullptr).post(&ping);
    eventManager().processEvents();
    EXPECT_TRUE(log.empty());
}

// A handler has to find its records in order to null them when it dies, so a record must stay
// registered wherever a copy, a move or a growing vector puts it.
TEST_F(EventManagerTest, copiedAndMovedRecordsStayRegisteredWithTheirTarget) {
    auto recorder = std::make_unique<Recorder>("r", log);
    std::vector<EventCallback> records;
    for (int i = 0; i < 50; ++i) records.emplace_back(recorder.get(), &Recorder::onPing);  // reallocates
    EventCallback copy = records[10];
    EventCallback moved = std::move(records[20]);
    EXPECT_EQ(records[20].target(), nullptr);
    EXPECT_TRUE(moved == copy);
    // The 50 records plus the copy make 51. The move adds nothing, since records[20] gave up its
    // target to the new record.
    EXPECT_EQ(recorder->referenceCount(), 51);
    // Of the 25 records erased, number 20 is already empty, so 24 references go. That leaves 25 in
    // the vector plus the copy and the moved record: 51 - 24 = 27.
    records.erase(records.begin(), records.begin() + 25);
    EXPECT_EQ(recorder->referenceCount(), 27);

    recorder.reset();
    EXPECT_EQ(copy.target(), nullptr);
    EXPECT_EQ(moved.target(), nullptr);
    for (const EventCallback& record : records) EXPECT_EQ(record.target(), nullptr);
}

// Ping starts with four connections. Disconnecting a's onPing removes both equal entries and
// leaves 2, then disconnectWindow takes a's onPingAgain and leaves only b's. The flash connection
// survives until disconnectHandler walks every type.
TEST_F(EventManagerTest, disconnectRemovesOnlyEqualCallbacksAndDisconnectWindowOnlyOneType) {
    Recorder a("a", log), b("b", log);
    const int ping = PingEvent::eventType();
    const int flash = FlashEvent::eventType();
    eventManager().connect(EventCallback(&a, &Recorder::onPing), ping);
    eventManager().connect(EventCallback(&a, &Recorder::onPingAgain), ping);
    eventManager().connect(EventCallback(&a, &Recorder::onPing), ping);
    eventManager().connect(EventCallback(&b, &Recorder::onPing), ping);
    eventManager().connect(EventCallback(&a, &Recorder::onAny), flash);

    // Equality looks at target and method together, so a callback built on the spot can be used to
    // disconnect one connected earlier.
    EXPECT_TRUE(EventCallback(&a, &Recorder::onPing) == EventCallback(&a, &Recorder::onPing));
    EXPECT_FALSE(EventCallback(&a, &Recorder::onPing) == EventCallback(&a, &Recorder::onPingAgain));
    EXPECT_FALSE(EventCallback(&a, &Recorder::onPing) == EventCallback(&b, &Recorder::onPing));

    eventManager().disconnect(EventCallback(&a, &Recorder::onPing), ping);
    EXPECT_EQ(eventManager().connectionCount(ping), 2u);
    eventManager().disconnectWindow(&a, ping);
    EXPECT_EQ(eventManager().connectionCount(ping), 1u);
    EXPECT_EQ(eventManager().connectionCount(flash), 1u);
    EXPECT_EQ(a.referenceCount(), 1);

    eventManager().disconnectHandler(&a);
    EXPECT_EQ(eventManager().connectionCount(flash), 0u);
    EXPECT_EQ(a.referenceCount(), 0);
}

TEST_F(EventManagerTest, typeIndexOutsideTheTableDoesNothing) {
    Recorder a("a", log);
    eventManager().connect(EventCallback(&a, &Recorder::onAny), -1);
    eventManager().connect(EventCallback(&a, &Recorder::onAny), eventTypeCount());
    // A rejected connect stores no copy of the callback, so no record refers to the handler.
    EXPECT_EQ(a.referenceCount(), 0);
    eventManager().disconnect(EventCallback(&a, &Recorder::onAny), 100000);
    eventManager().disconnectWindow(&a, -5);
    EXPECT_EQ(eventManager().connectionCount(-1), 0u);
}

// Reports PingEvent's index while being an unrelated class, so the table leads it to handlers that
// expect a PingEvent.
class WrongTypeEvent final : public EventOf<WrongTypeEvent> {
public:
    static int eventType() { return PingEvent::eventType(); }  // claims another class's type
};

// Routing by index does find the connection, so the refusal has to come from the callback
// comparing the event's class with the one its method takes. Without it the handler would read
// ping fields from an object that has none.
TEST_F(EventManagerTest, handlerTakingAnotherEventClassIsNotCalled) {
    Recorder a("a", log);
    eventManager().connect(EventCallback(&a, &Recorder::onPing), PingEvent::eventType());
    WrongTypeEvent wrong;
    eventManager().postEvent(&wrong);
    eventManager().processEvents();
    EXPECT_TRUE(log.empty());
}

// Destroying the manager empties the queue but leaves the connection table alone, which is why the
// recorder still has one reference.
TEST_F(EventManagerTest, destroyDropsQueuedEventsWithoutDeliveringThem) {
    Recorder a("a", log);
    eventManager().connect(EventCallback(&a, &Recorder::onPing), PingEvent::eventType());
    PingEvent ping(1);
    eventManager().postEvent(&ping);
    EXPECT_EQ(eventManager().managerClassName(), "EventManager");
    EXPECT_TRUE(eventManager().isCreated());
    eventManager().destroy();
    EXPECT_FALSE(eventManager().isCreated());
    EXPECT_EQ(eventManager().queuedCount(), 0u);
    EXPECT_EQ(PingEvent::live, 1);
    EXPECT_EQ(a.referenceCount(), 1) << "only the connection is left";
    // Bringing the manager up again and processing shows that the ping was dropped for good and
    // not merely held back.
    eventManager().create();
    eventManager().processEvents();
    EXPECT_TRUE(log.empty());
}

// --- re-entrant immediate delivery -------------------------------------------

class Meddler : public EventHandler {
public:
    // Points at the test's owning pointer, so the handler can destroy another handler in the
    // middle of a post.
    std::unique_ptr<Recorder>* victim = nullptr;
    Recorder* newcomer = nullptr;
    int received = 0;

    // Makes each kind of change that could upset a walk in progress: it drops its own connection,
    // adds one, destroys a handler still to be called and makes the table outgrow the 200 records
    // it reserves, which moves its storage.
    void onFlash(Event*) {
        ++received;
        eventManager().disconnectHandler(this);
        if (newcomer != nullptr) {
            eventManager().connect(EventCallback(newcomer, &Recorder::onAny), FlashEvent::eventType());
        }
        if (victim != nullptr) victim->reset();
        for (int i = 0; i < 300; ++i) registerEventType("test filler");  // grows the table
    }
};

// The first post walks a copy holding the meddler and the victim. The victim's record in that copy
// loses its target before its turn, and the newcomer exists only in the table. By the second post
// the table holds just the newcomer, so the meddler's count stays at 1.
TEST_F(EventManagerTest, immediateHandlersMayConnectDisconnectAndDestroyDuringThePost) {
    Meddler meddler;
    Recorder newcomer("newcomer", log);
    auto victim = std::make_unique<Recorder>("victim", log);
    meddler.victim = &victim;
    meddler.newcomer = &newcomer;
    eventManager().connect(EventCallback(&meddler, &Meddler::onFlash), FlashEvent::eventType());
    eventManager().connect(EventCallback(victim.get(), &Recorder::onAny), FlashEvent::eventType());

    FlashEvent flash;
    eventManager().postEvent(&flash);
    EXPECT_EQ(meddler.received, 1);
    EXPECT_EQ(victim, nullptr);
    EXPECT_TRUE(log.empty()) << "the destroyed handler is skipped; the newcomer waits for the next post";

    eventManager().postEvent(&flash);
    EXPECT_EQ(meddler.received, 1);
    EXPECT_EQ(handlers(log), (Names{"newcomer"}));
}

// Holds a callback record outside the manager's table, to be posted through directly.
struct Button {
    EventCallback clicked;
};

class Owner : public EventHandler {
public:
    std::unique_ptr<Button> button;
    void onClick(Event*) { button.reset(); }  // destroys the record being posted through
};

// The click handler frees the button, and with it the record whose post is still running, so the
// delivery path must not touch that record once the handler returns.
TEST_F(EventManagerTest, immediateHandlerMayDestroyTheRecordItWasReachedThrough) {
    Owner owner;
    owner.button = std::make_unique<Button>(Button{EventCallback(&owner, &Owner::onClick)});
    FlashEvent flash;
    owner.button->clicked.post(&flash);
    EXPECT_EQ(owner.button, nullptr);
    EXPECT_EQ(owner.referenceCount(), 0);
}

// --- devices -----------------------------------------------------------------

class CountingDevice : public EventDevice {
public:
    // The poll list and the optional flag belong to the test and must outlive the device, because
    // the destructor may still write to the flag.
    CountingDevice(std::vector<std::string>& polls, std::string name, bool* destroyed = nullptr)
        : polls_(polls), name_(std::move(name)), destroyed_(destroyed) {}
    ~CountingDevice() override {
        if (destroyed_ != nullptr) *destroyed_ = true;
    }
    // Removal happens inside the device's own poll, yet a member is read afterwards. That works
    // because the manager holds a reference to each device for the length of the poll.
    bool processEvents() override {
        polls_.push_back(name_);
        if (removeSelf) eventManager().removeDevice(this);
        if (removeOther != nullptr) eventManager().removeDevice(removeOther);
        return active;
    }
    bool active = false;
    bool removeSelf = false;
    EventDevice* removeOther = nullptr;

private:
    std::vector<std::string>& polls_;
    std::string name_;
    bool* destroyed_;
};

TEST_F(EventManagerTest, devicesArePolledInOrderAndActivityMarksTheFrame) {
    std::vector<std::string> polls;
    Ref<CountingDevice> first = makeRef<CountingDevice>(polls, "first");
    Ref<CountingDevice> second = makeRef<CountingDevice>(polls, "second");
    eventManager().addDevice(first.get());
    eventManager().addDevice(nullptr);
    eventManager().addDevice(second.get());
    // One reference belongs to the test and one to the manager.
    EXPECT_EQ(first->refCount(), 2);
    EXPECT_EQ(first->className(), "EventDevice");

    // Starts longer than the result, so the comparison shows that listDevices also shrinks the
    // vector and overwrites what was there.
    std::vector<EventDevice*> listed{nullptr, nullptr, nullptr, nullptr};
    eventManager().listDevices(listed);
    EXPECT_EQ(listed, (std::vector<EventDevice*>{first.get(), second.get()}));

    EXPECT_FALSE(eventManager().processEvents());
    second->active = true;
    EXPECT_TRUE(eventManager().processEvents());
    EXPECT_EQ(polls, (Names{"first", "second", "first", "second"}));

    // A second add makes a second entry with its own reference, 3 in all; a single remove then
    // releases both of the manager's.
    eventManager().addDevice(first.get());
    eventManager().removeDevice(first.get());
    EXPECT_EQ(first->refCount(), 1) << "every occurrence is released";
    eventManager().listDevices(listed);
    EXPECT_EQ(listed, (std::vector<EventDevice*>{second.get()}));
}

// The order is self, remover, later. The manager lets go of self during its poll, but it is
// deleted only when the poll's own references are dropped, so the flag is read after processEvents
// returns. The test still holds later, so it is skipped for having left the list, not for being
// dead.
TEST_F(EventManagerTest, deviceRemovingItselfOrALaterDeviceDuringItsPollIsSafe) {
    std::vector<std::string> polls;
    bool selfDestroyed = false;
    auto* self = new CountingDevice(polls, "self", &selfDestroyed);
    Ref<CountingDevice> later = makeRef<CountingDevice>(polls, "later");
    Ref<CountingDevice> remover = makeRef<CountingDevice>(polls, "remover");
    self->removeSelf = true;
    remover->removeOther = later.get();
    eventManager().addDevice(self);
    self->release();  // the manager holds the only reference now
    eventManager().addDevice(remover.get());
    eventManager().addDevice(later.get());

    eventManager().processEvents();
    EXPECT_TRUE(selfDestroyed);
    EXPECT_EQ(polls, (Names{"self", "remover"})) << "a device removed earlier in the poll is skipped";
    std::vector<EventDevice*> listed;
    eventManager().listDevices(listed);
    EXPECT_EQ(listed, (std::vector<EventDevice*>{remover.get()}));
}

// --- profiling ---------------------------------------------------------------

/// The section of that name, or null when none was made.
const Profile* findSection(const char* name) {
    const Profile* found = nullptr;
    GlobalList<Profile>::forEach([&](Profile& profile) {
        // The walk cannot stop early, so if several sections share the name the last one visited
        // is returned.
        if (profile.name() == name) found = &profile;
    });
    return found;
}

/// Advances the cycle counter while it polls or handles.
class SlowDevice : public EventDevice, public EventHandler {
public:
    explicit SlowDevice(std::uint64_t& clock) : clock_(clock) {}
    // Polling costs 100 cycles and handling 30, so the totals tell which section was charged for
    // which work.
    bool processEvents() override {
        clock_ += 100;
        return false;
    }
    void onPing(PingEvent*) { clock_ += 30; }

private:
    std::uint64_t& clock_;
};

// The flush runs nested inside processEvents, which itself runs inside the test's frame. Time
// counts only for the innermost running section, so the clock's 130 cycles split into 100 for
// polling, 30 for flushing and 0 for the frame.
TEST_F(EventManagerTest, pollingAndFlushingAreChargedToTheirOwnSections) {
    std::uint64_t clock = 5000;
    // Both manager sections are function-local statics that outlive a single test, so exact totals
    // need a reset beforehand.
    Profiler::resetForTests();
    platform::setCycleSource([&clock] { return clock; });
    Profiler::enable();

    Ref<SlowDevice> device = makeRef<SlowDevice>(clock);
    eventManager().addDevice(device.get());
    eventManager().connect(EventCallback(device.get(), &SlowDevice::onPing), PingEvent::eventType());
    PingEvent ping(1);
    eventManager().postEvent(&ping);

    Profile frame("test frame");
    frame.start();
    eventManager().processEvents();
    frame.stop();

    // Looked up only after processEvents has run, since each section is constructed on the first
    // call of its function.
    const Profile* polling = findSection("EventManager::processEvents()");
    const Profile* flushing = findSection("EventManager::_flushEvents()");
    ASSERT_NE(polling, nullptr);
    ASSERT_NE(flushing, nullptr);
    EXPECT_EQ(polling->cycles(), 100u);
    EXPECT_EQ(flushing->cycles(), 30u);
    EXPECT_EQ(frame.cycles(), 0u) << "nothing is left for the caller's section";

    Profiler::resetForTests();
    // The installed source refers to the local clock, so it has to be taken out before this
    // function returns.
    platform::setCycleSource(nullptr);
}

}  // namespace
