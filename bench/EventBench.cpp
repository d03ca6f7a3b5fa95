// Event delivery against calling the same number of std::function handlers
// directly. Each event benchmark runs after its reference and reports
// ratio_to_std: its time per iteration over the reference's, in the same run.

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "engine/event/EventManager.h"

namespace {

using benchratio::PairTimer;

/// The handler count is part of the work: each count has its own reference.
std::string workKey(const char* work, const benchmark::State& state) {
    // For example, "deferred" with 256 handlers becomes "deferred/256". A reference and its event
    // benchmark must pass the same work text, or their keys will not meet.
    return std::string(work) + "/" + std::to_string(state.range(0));
}

void recordReference(benchmark::State& state, const char* work, const PairTimer& timer) {
    benchratio::recordReference(state, workKey(work, state), timer);
}

void reportRatio(benchmark::State& state, const char* work, const PairTimer& timer) {
    benchratio::reportRatio(state, workKey(work, state), "ratio_to_std", timer);
}

class CountEvent final : public EventOf<CountEvent> {
public:
    explicit CountEvent(int amount) : amount(amount) {}
    static int eventType() {
        // The static local registers the type on the first call and returns that same index on
        // later ones, so connecting and posting agree on it.
        static const int index = registerEventType("bench count");
        return index;
    }
    int amount;
};

class FlashEvent final : public EventOf<FlashEvent> {
public:
    explicit FlashEvent(int amount) : amount(amount) {}
    static int eventType() {
        static const int index = registerEventType("bench flash");
        return index;
    }
    // Makes postEvent deliver during the call, which is why BM_PostImmediateEvent has no flush.
    bool isImmediate() const override { return true; }
    int amount;
};

class Counter : public EventHandler {
public:
    void onCount(CountEvent* event) { total += event->amount; }
    void onFlash(FlashEvent* event) { total += event->amount; }
    long total = 0;
};

/// The handlers, connected for the benchmark's scope.
struct ConnectedCounters {
    explicit ConnectedCounters(int count) {
        // The event manager is global, so each scope starts from a reset one and leaves no
        // connections from an earlier benchmark behind.
        eventManager().resetForTests();
        eventManager().create();
        for (int i = 0; i < count; ++i) {
            // Each Counter is allocated separately because the callbacks keep its address: when
            // the vector grows, it moves the pointers and leaves the Counters where they are.
            counters.push_back(std::make_unique<Counter>());
            // Every counter listens to both event types, so 16 counters make 32 connections, of
            // which a posted event concerns 16.
            eventManager().connect(EventCallback(counters.back().get(), &Counter::onCount), CountEvent::eventType());
            eventManager().connect(EventCallback(counters.back().get(), &Counter::onFlash), FlashEvent::eventType());
        }
    }
    ~ConnectedCounters() {
        // The handlers are destroyed before the reset, so their destructors run while the manager
        // is still set up.
        counters.clear();
        eventManager().resetForTests();
    }
    std::vector<std::unique_ptr<Counter>> counters;
};

// --- post one deferred event to every handler, then flush --------------------

void BM_CallStdFunctionsWithCopies(benchmark::State& state) {
    // The reference does what a deferred delivery must at least do: hand each
    // handler its own copy of the event.
    std::vector<long> totals(static_cast<std::size_t>(state.range(0)), 0);
    std::vector<std::function<void(const CountEvent&)>> handlers;
    // The lambda refers to the vector's element, not to a loop variable that ends with the pass.
    // The vector must therefore keep its size from here on.
    for (long& total : totals) handlers.emplace_back([&total](const CountEvent& event) { total += event.amount; });
    const CountEvent event(1);
    const PairTimer timer;
    for (auto _ : state) {
        for (const auto& handler : handlers) {
            // One heap allocation and one release per handler: an iteration with 256 handlers
            // makes 256 copies.
            const auto copy = std::make_unique<CountEvent>(event);
            handler(*copy);
        }
        benchmark::ClobberMemory();
    }
    recordReference(state, "deferred", timer);
    // An item is one handler call, so 1,000 iterations with 16 handlers count as 16,000 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PostAndFlushDeferredEvent(benchmark::State& state) {
    // Connecting happens before the timer is made, so the set-up is kept apart from the posting.
    ConnectedCounters connected(static_cast<int>(state.range(0)));
    CountEvent event(1);
    const PairTimer timer;
    for (auto _ : state) {
        eventManager().postEvent(&event);
        // Flushing in the same iteration delivers the event just posted, so no backlog builds up
        // from one iteration to the next.
        eventManager()._flushEvents();
        benchmark::ClobberMemory();
    }
    reportRatio(state, "deferred", timer);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// --- post one immediate event to every handler -------------------------------

void BM_CallStdFunctions(benchmark::State& state) {
    std::vector<long> totals(static_cast<std::size_t>(state.range(0)), 0);
    std::vector<std::function<void(const FlashEvent&)>> handlers;
    for (long& total : totals) handlers.emplace_back([&total](const FlashEvent& event) { total += event.amount; });
    const FlashEvent event(1);
    const PairTimer timer;
    for (auto _ : state) {
        // The handlers receive the one event by reference, without a copy, unlike the deferred
        // reference.
        for (const auto& handler : handlers) handler(event);
        benchmark::ClobberMemory();
    }
    recordReference(state, "immediate", timer);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PostImmediateEvent(benchmark::State& state) {
    ConnectedCounters connected(static_cast<int>(state.range(0)));
    FlashEvent event(1);
    const PairTimer timer;
    for (auto _ : state) {
        eventManager().postEvent(&event);
        benchmark::ClobberMemory();
    }
    reportRatio(state, "immediate", timer);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

// Benchmarks run in the order they are registered, so a reference must stay ahead of the event
// benchmark that looks up its result, and both must have the same handler counts.
BENCHMARK(BM_CallStdFunctionsWithCopies)->Arg(16)->Arg(256);
BENCHMARK(BM_PostAndFlushDeferredEvent)->Arg(16)->Arg(256);
BENCHMARK(BM_CallStdFunctions)->Arg(16)->Arg(256);
BENCHMARK(BM_PostImmediateEvent)->Arg(16)->Arg(256);
