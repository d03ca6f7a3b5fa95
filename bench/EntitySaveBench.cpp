// Saving and loading the World's entity table (the entity chunk) with 1,000,
// 10,000 and 60,000 entities. Each benchmark runs after its reference, a copy
// of the same number of chunk bytes with memcpy, and reports ratio_to_memcpy:
// its time per save or load over the copy's. Counters: bytes of the chunk and
// peak_bytes, the most heap the operation held above where it started.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/status/Status.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityRegistry.h"
#include "game/world/World.h"

// ---- Heap accounting: the bench binary's own operator new ------------------------------

namespace {

std::atomic<std::int64_t> heapInUse{0};
std::atomic<std::int64_t> heapPeak{0};

// Stores the requested size in a header in front of the block, so release can subtract the same
// number without being told it. The header is sizeof(std::max_align_t) bytes although a size_t
// would fit in less, because the returned pointer must stay aligned for any ordinary type. With a
// 16-byte max_align_t, a request for 100 bytes takes 116 from malloc and counts as 100.
void* counted(std::size_t size) {
    auto* block = static_cast<std::size_t*>(std::malloc(size + sizeof(std::max_align_t)));
    if (block == nullptr) throw std::bad_alloc();
    *block = size;
    // The atomic += yields the total after this thread's own addition, so two threads allocating
    // at once each compare a total that really occurred.
    const std::int64_t now = heapInUse += static_cast<std::int64_t>(size);
    std::int64_t peak = heapPeak.load();
    // A failed exchange reloads peak with the current value, so the loop ends when this total is
    // stored or another thread has stored one at least as high.
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
    return reinterpret_cast<char*>(block) + sizeof(std::max_align_t);
}

void release(void* pointer) {
    // Deleting a null pointer is legal C++, and there is no header in front of it to read.
    if (pointer == nullptr) return;
    auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(pointer) - sizeof(std::max_align_t));
    heapInUse -= static_cast<std::int64_t>(*block);
    std::free(block);
}

}  // namespace

// These operators are replaced as a set: release expects the header that counted wrote, so a block
// from one must never go to the other's plain counterpart. Direct malloc calls and over-aligned
// new bypass the count.
void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void operator delete(void* pointer) noexcept { release(pointer); }
void operator delete[](void* pointer) noexcept { release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { release(pointer); }

namespace {

using benchratio::PairTimer;

class SavedEntity : public Entity {
public:
    class Type : public Entity::ClassType {
    public:
        Entity* create(bool registered) override {
            return setUpNewEntity(new SavedEntity(), *this, registered);
        }
        String getClassName() override { return String("SavedEntity"); }
    };
    static Type& type() {
        static Type t;
        return t;
    }
    ClassType& getClassType() override { return type(); }
};

/// A World of n placed, named entities as theWorld.
std::unique_ptr<World> worldOf(std::int64_t n) {
    registerEntityClasses();
    // Benchmarks call worldOf repeatedly in one process, so the class is registered only when the
    // lookup does not find it.
    if (findEntityClassIndex(String("SavedEntity")) < 0) registerEntityClass(&SavedEntity::type());
    auto world = std::make_unique<World>();
    theWorld = world.get();
    world->reset();
    world->map.createGrid(Box3(0, 0, 0, 2048, 256, 2048));
    world->map.setReady(true);
    for (std::int64_t i = 0; i < n; ++i) {
        Entity* e = SavedEntity::type().create(true);
        e->displayName = "crate";
        e->tagName = i % 10 == 0 ? String("tagged") : String();
        // Fills rows of 500 along x, then steps z: entity 1,234 stands at x 234, z 2. The largest
        // run, 60,000, uses 120 rows, well inside the 2048-wide grid.
        e->setWorldPosition(Vector3(static_cast<float>(i % 500), 0.0f, static_cast<float>(i / 500 % 500)));
        e->updateMapCells();
    }
    return world;
}

std::string chunkOf(World& world) {
    Status status;
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    world.writeEntities(out, status);
    // Copies by length, not up to a terminator, because the binary chunk may contain zero bytes.
    return std::string(file->text().c_str(), file->text().length());
}

// The entity count is the key that pairs a measurement with its reference, so save and load at
// 10,000 are compared with the copy recorded under "10000".
std::string work(const benchmark::State& state) { return std::to_string(state.range(0)); }

void copyReference(benchmark::State& state) {
    std::unique_ptr<World> world = worldOf(state.range(0));
    const std::string bytes = chunkOf(*world);
    std::vector<char> target(bytes.size());
    PairTimer timer;
    for (auto _ : state) {
        std::memcpy(target.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    benchratio::recordReference(state, work(state), timer);
    state.counters["bytes"] = static_cast<double>(bytes.size());
    world.reset();
    theWorld = nullptr;
}

void save(benchmark::State& state) {
    std::unique_ptr<World> world = worldOf(state.range(0));
    std::size_t bytes = 0;
    std::int64_t peak = 0;
    PairTimer timer;
    for (auto _ : state) {
        const std::int64_t base = heapInUse.load();
        // Lowers the mark to the current use; otherwise the peak from building the World would
        // hide the save's own. If use starts at 50 MB and touches 58 MB, this iteration
        // contributes 8 MB.
        heapPeak = base;
        // The time and peak include chunkOf's final copy, made while the StringFile still holds
        // its text.
        bytes = chunkOf(*world).size();
        peak = std::max(peak, heapPeak.load() - base);
    }
    benchratio::reportRatio(state, work(state), "ratio_to_memcpy", timer);
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["peak_bytes"] = static_cast<double>(peak);
    world.reset();
    theWorld = nullptr;
}

void load(benchmark::State& state) {
    std::unique_ptr<World> world = worldOf(state.range(0));
    const std::string bytes = chunkOf(*world);
    Ref<RamFile> file = makeRef<RamFile>();
    file->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    Status status;
    std::int64_t peak = 0;
    PairTimer timer;
    for (auto _ : state) {
        BIStream in(true, file.get());
        // The file object is shared by all iterations, so each must rewind it before reading.
        in.seek(0);
        // Taken after the stream is set up, so the peak covers readEntities alone.
        const std::int64_t base = heapInUse.load();
        heapPeak = base;
        if (!world->readEntities(in, false, status)) state.SkipWithError("the chunk did not read");
        peak = std::max(peak, heapPeak.load() - base);
    }
    benchratio::reportRatio(state, work(state), "ratio_to_memcpy", timer);
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["peak_bytes"] = static_cast<double>(peak);
    world.reset();
    theWorld = nullptr;
}

}  // namespace

BENCHMARK(copyReference)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond);
BENCHMARK(save)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond);
BENCHMARK(load)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond);
