#pragma once
// The time manager: an event device that fires, at each poll, the one-shot
// timed deliveries and the repeat timers that are due.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/event/EventManager.h"

/// The event a repeat timer sends through its callback; type "timer tick".
class TimerTickEvent final : public EventOf<TimerTickEvent> {
public:
    static int eventType();
};

/// A one-shot delivery: the event is sent through the callback at the first
/// poll after the due time.
struct TimedDelivery {
    EventCallback callback;
    std::unique_ptr<Event> event;
    std::int64_t due = 0;
};

/// A timer record kept by its owner (normally a window). Started, it sends a
/// TimerTickEvent through its callback at the first poll after each period.
class RepeatTimer {
public:
    RepeatTimer();
    explicit RepeatTimer(const EventCallback& callback);
    RepeatTimer(const RepeatTimer&) = delete;
    RepeatTimer& operator=(const RepeatTimer&) = delete;
    ~RepeatTimer() { stop(); }

    /// Due = now + period; enters the record in the time manager's list, once
    /// more for every start. A period of 0 never fires.
    void start(std::uint32_t periodMs, bool repeatAfterFiring);
    /// Removes every list entry for this record.
    void stop();

    std::uint8_t repeat = 0;   ///< 1: re-armed after firing; 0: fires once
    std::uint32_t period = 0;  ///< milliseconds; 0 means inactive
    std::int64_t due = 0;      ///< on the engine clock
    EventCallback callback;
};

class TimeManager : public EventDevice, public ObjectManager {
public:
    TimeManager();
    ~TimeManager() override;

    /// Fires the due one-shot deliveries, then the due repeat timers; answers
    /// true when a one-shot delivery fired.
    bool processEvents() override;

    /// A one-shot delivery of a clone of the event, due delayMs from now; null
    /// for a null event. The manager owns it until it fires or is removed.
    TimedDelivery* addTimer(const EventCallback& callback, const Event* event, int delayMs);
    /// Removes and deletes the delivery; false when it is not in the list.
    bool removeTimer(TimedDelivery* delivery);

    void enterRepeatTimer(RepeatTimer* timer);
    void removeRepeatTimer(RepeatTimer* timer);

    std::size_t oneShotCount() const { return oneShots_.size(); }
    std::size_t repeatEntryCount() const { return repeatTimers_.size(); }

    /// Empties both lists, leaves the event manager's devices and clears the
    /// created mark.
    void resetForTests();

protected:
    /// Needs the event manager created: adds itself as its device.
    bool onCreate() override;
    void onDestroy() override;

private:
    std::vector<std::unique_ptr<TimedDelivery>> oneShots_;
    std::vector<RepeatTimer*> repeatTimers_;
};

/// The one time manager, built on first use.
TimeManager& timeManager();
