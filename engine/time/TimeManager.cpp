#include "engine/time/TimeManager.h"

#include <algorithm>

#include "engine/profile/Profile.h"
#include "engine/report/ErrorReporter.h"
#include "engine/time/Clock.h"

int TimerTickEvent::eventType() {
    static const int index = registerEventType("timer tick");
    return index;
}

// Building the time manager first makes it outlive every timer record, so a
// record's destructor can always leave the list.
RepeatTimer::RepeatTimer() { timeManager(); }

RepeatTimer::RepeatTimer(const EventCallback& callback) : callback(callback) { timeManager(); }

void RepeatTimer::start(std::uint32_t periodMs, bool repeatAfterFiring) {
    repeat = repeatAfterFiring ? 1 : 0;
    period = periodMs;
    due = currentTimeMs() + period;
    timeManager().enterRepeatTimer(this);
}

void RepeatTimer::stop() { timeManager().removeRepeatTimer(this); }

// The event manager and the clock are built first so that they outlive this
// manager at exit.
TimeManager::TimeManager() {
    eventManager();
    currentTimeMs();
}

TimeManager::~TimeManager() { eventManager().removeDevice(this); }

bool TimeManager::onCreate() {
    if (!eventManager().isCreated()) {
        reportFatal("time/time_manager", 27, "eventManager not created");
        return false;
    }
    eventManager().addDevice(this);
    return true;
}

void TimeManager::onDestroy() { eventManager().removeDevice(this); }

TimedDelivery* TimeManager::addTimer(const EventCallback& callback, const Event* event, int delayMs) {
    if (event == nullptr) return nullptr;
    auto delivery = std::make_unique<TimedDelivery>();
    delivery->callback = callback;
    delivery->event = event->clone();
    delivery->due = currentTimeMs() + delayMs;
    oneShots_.push_back(std::move(delivery));
    return oneShots_.back().get();
}

bool TimeManager::removeTimer(TimedDelivery* delivery) {
    const auto found = std::find_if(oneShots_.begin(), oneShots_.end(),
                                    [delivery](const auto& held) { return held.get() == delivery; });
    if (found == oneShots_.end()) return false;
    oneShots_.erase(found);
    return true;
}

void TimeManager::enterRepeatTimer(RepeatTimer* timer) { repeatTimers_.push_back(timer); }

void TimeManager::removeRepeatTimer(RepeatTimer* timer) { std::erase(repeatTimers_, timer); }

bool TimeManager::processEvents() {
    static Profile section("Timers");
    ProfileScope scope(&section);
    const std::int64_t now = currentTimeMs();

    // The due deliveries leave the list before any is sent, so a handler that
    // adds or removes timers cannot upset the walk.
    std::vector<std::unique_ptr<TimedDelivery>> due;
    const auto firstKept = std::stable_partition(oneShots_.begin(), oneShots_.end(),
                                                 [now](const auto& delivery) { return !(now > delivery->due); });
    std::move(firstKept, oneShots_.end(), std::back_inserter(due));
    oneShots_.erase(firstKept, oneShots_.end());
    for (const auto& delivery : due) delivery->callback.post(delivery->event.get());

    // Which entries are due is settled for the whole list first, so a record
    // entered twice fires twice in this poll even though its first firing
    // re-arms it. A timer tick is deferred: posting it only queues, so no
    // handler runs during this walk.
    std::vector<RepeatTimer*> dueTimers;
    for (RepeatTimer* timer : repeatTimers_) {
        if (timer->period != 0 && now > timer->due) dueTimers.push_back(timer);
    }
    for (RepeatTimer* timer : dueTimers) {
        if (timer->period == 0) continue;  // a once-only record its earlier entry cleared
        TimerTickEvent tick;
        timer->callback.post(&tick);
        if (timer->repeat != 0) {
            // From the firing, not the previous due time: late firings do not catch up.
            timer->due = now + timer->period;
        } else {
            timer->period = 0;
            timer->due = 0;
            const auto entry = std::find(repeatTimers_.begin(), repeatTimers_.end(), timer);
            if (entry != repeatTimers_.end()) repeatTimers_.erase(entry);
        }
    }
    return !due.empty();
}

void TimeManager::resetForTests() {
    eventManager().removeDevice(this);
    oneShots_.clear();
    repeatTimers_.clear();
    clearManager();
}

TimeManager& timeManager() {
    static TimeManager manager;
    return manager;
}
