/*
 * Gives event tests a deferred and an immediate event class, a handler that logs what reaches it,
 * and a fixture that resets the manager on both sides of a test. A Recorder appends one Delivery
 * per call to a vector the test owns, so recorders sharing one log show the order in which they
 * were called.
 */
#pragma once
// Event classes and a recording handler shared by the event tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/event/EventManager.h"

namespace eventtest {

/// A deferred event carrying a number; counts its clones and live copies.
class PingEvent final : public EventOf<PingEvent> {
public:
    explicit PingEvent(int value) : value(value) { ++live; }
    // A copy adds to live because its destructor will subtract again; otherwise the count would
    // drift below zero.
    PingEvent(const PingEvent& other) : EventOf<PingEvent>(other), value(other.value) { ++live; }
    ~PingEvent() override { --live; }

    static int eventType() {
        // The static registers the type on the first call only; later calls answer the same index.
        static const int index = registerEventType("test ping");
        return index;
    }
    std::unique_ptr<Event> clone() const override {
        ++clones;
        return EventOf<PingEvent>::clone();
    }

    int value;
    static inline int clones = 0;
    static inline int live = 0;
};

/// An event delivered inside the post.
class FlashEvent final : public EventOf<FlashEvent> {
public:
    static int eventType() {
        static const int index = registerEventType("test flash");
        return index;
    }
    bool isImmediate() const override { return true; }
};

struct Delivery {
    std::string handler;
    // Kept to compare identity; the log does not own the event, which may be gone when the log is
    // examined.
    const Event* event;
    int value;
};

class Recorder : public EventHandler {
public:
    Recorder(std::string name, std::vector<Delivery>& log) : name_(std::move(name)), log_(log) {}

    void onPing(PingEvent* event) { log_.push_back({name_, event, event->value}); }
    void onPingAgain(PingEvent* event) { log_.push_back({name_ + "/again", event, event->value}); }
    void onAny(Event* event) { log_.push_back({name_, event, -1}); }

    const std::string& name() const { return name_; }

private:
    std::string name_;
    // A reference, so the vector must outlive the recorder.
    std::vector<Delivery>& log_;
};

/// Resets the event manager around each test and creates it.
class EventFixture : public testing::Test {
protected:
    void SetUp() override {
        eventManager().resetForTests();
        eventManager().create();
        PingEvent::clones = 0;
    }
    void TearDown() override { eventManager().resetForTests(); }

    static std::vector<std::string> handlers(const std::vector<Delivery>& log) {
        std::vector<std::string> names;
        for (const Delivery& d : log) names.push_back(d.handler);
        return names;
    }

    std::vector<Delivery> log;
};

}  // namespace eventtest
