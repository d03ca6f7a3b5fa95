// Tagging 1,000 and 10,000 entities with one tag and removing them again in
// a random order, as a mission's clear does. The reference keeps the same
// ordered list with a hash map from handle to list position; the tag index
// reports ratio_to_list: its time per iteration over the reference's, in the
// same run. The walk is the index's former removal, which searched the
// whole tag for the handle (ratio_to_list as well).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/BenchRatio.h"
#include "game/world/World.h"

namespace {

std::vector<EntityHandle> handlesInRemovalOrder(std::int64_t count) {
    std::vector<EntityHandle> handles;
    for (std::int64_t i = 1; i <= count; ++i) handles.push_back(EntityHandle{static_cast<std::uint16_t>(i), 1});
    std::shuffle(handles.begin(), handles.end(), std::mt19937(7));
    return handles;
}

std::string workName(std::int64_t count) { return "tags" + std::to_string(count); }

void BM_TagListReference(benchmark::State& state) {
    const std::vector<EntityHandle> handles = handlesInRemovalOrder(state.range(0));
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        std::list<std::uint32_t> order;
        std::unordered_map<std::uint32_t, std::list<std::uint32_t>::iterator> where;
        for (std::size_t i = 1; i <= handles.size(); ++i) {
            const std::uint32_t raw = EntityHandle{static_cast<std::uint16_t>(i), 1}.raw();
            where.emplace(raw, order.insert(order.end(), raw));
        }
        for (const EntityHandle h : handles) {
            const auto found = where.find(h.raw());
            order.erase(found->second);
            where.erase(found);
        }
        benchmark::DoNotOptimize(order.size());
    }
    benchratio::recordReference(state, workName(state.range(0)), timer);
}

void BM_TagRangeWalk(benchmark::State& state) {
    const std::vector<EntityHandle> handles = handlesInRemovalOrder(state.range(0));
    const String tag("guards");
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        std::multimap<String, EntityHandle> entries;
        for (std::size_t i = 1; i <= handles.size(); ++i)
            entries.emplace(tag, EntityHandle{static_cast<std::uint16_t>(i), 1});
        for (const EntityHandle h : handles) {
            auto [first, last] = entries.equal_range(tag);
            while (first != last) first = first->second == h ? entries.erase(first) : std::next(first);
        }
        benchmark::DoNotOptimize(entries.size());
    }
    benchratio::reportRatio(state, workName(state.range(0)), "ratio_to_list", timer);
}

void BM_TagIndex(benchmark::State& state) {
    const std::vector<EntityHandle> handles = handlesInRemovalOrder(state.range(0));
    const String tag("guards");
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        EntityTagIndex index;
        for (std::size_t i = 1; i <= handles.size(); ++i)
            index.add(tag, EntityHandle{static_cast<std::uint16_t>(i), 1});
        for (const EntityHandle h : handles) index.remove(tag, h);
        benchmark::DoNotOptimize(index.entries().size());
    }
    benchratio::reportRatio(state, workName(state.range(0)), "ratio_to_list", timer);
}

}  // namespace

BENCHMARK(BM_TagListReference)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TagRangeWalk)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TagIndex)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
