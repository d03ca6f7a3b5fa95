// Fields written and read per second through the "<esh>" block, on the test
// entity with every field changed (so every field has a record). The
// reference copies the same block's bytes with memcpy in the same run; each
// block benchmark reports ratio_to_memcpy, its time per block over the
// copy's, and items_per_second, fields per second.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/LinkHack.h"

namespace {

/// The fields of the test entity's list, the nested one included.
constexpr std::int64_t kFields = 16;

struct Scene {
    Scene() : entity(LinkHack::createUnregistered()) {
        entity->structTest.test = 31;
        entity->lsttest = "op3";
        entity->test = -8;
        entity->btest = false;
        entity->rtest = 2.25f;
        entity->sttest = "changed text";
        entity->sprtest = "sprites/thing.spr";
        entity->invtest = {InventoryListEntry{String("entities/a.ent"), 3, 1},
                           InventoryListEntry{String("entities/b.ent"), 1, 0}};
        entity->frameTest.translation = Vector3(1.0f, 2.0f, 3.0f);
        entity->r2Test = Rect(-1, 2, 30, 40);
        entity->player = PlayerSelection{PlayerSelection::EnemiesOf, 3};
        entity->qualifiedNumber = QualifiedNumber{QualifiedNumber::Exactly, 4, -6};
        entity->invlinks = {EntityHandle{4, 1}, EntityHandle{9, 2}};
        Ref<StringFile> file = makeRef<StringFile>();
        BOStream out(true, file.get());
        entity->writeStream(out, false);
        block.assign(file->text().c_str(), file->text().c_str() + file->text().length());
    }
    ~Scene() { entity->destroyAndDelete(Entity::kFreeMemory); }
    LinkHack* entity;
    std::vector<std::uint8_t> block;
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_Block_Reference(benchmark::State& state) {
    benchratio::recordReference("block", benchratio::timeMemcpy(state, scene().block));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(scene().block.size()));
}

void BM_WriteBlock(benchmark::State& state) {
    Scene& s = scene();
    benchratio::PairTimer timer;
    for (auto _ : state) {
        Ref<StringFile> file = makeRef<StringFile>();
        BOStream out(true, file.get());
        s.entity->writeStream(out, false);
        benchmark::DoNotOptimize(file->text().c_str());
    }
    benchratio::reportRatio(state, "block", "ratio_to_memcpy", timer);
    state.SetItemsProcessed(state.iterations() * kFields);
}

void BM_ReadBlock(benchmark::State& state) {
    Scene& s = scene();
    LinkHack* target = LinkHack::createUnregistered();
    benchratio::PairTimer timer;
    for (auto _ : state) {
        Ref<RamFile> file = makeRef<RamFile>();
        file->openReadOnly(s.block.data(), static_cast<std::int32_t>(s.block.size()));
        BIStream in(true, file.get());
        in.seek(0);
        target->invlinks.clear();
        target->readStream(in, false);
        benchmark::ClobberMemory();
    }
    benchratio::reportRatio(state, "block", "ratio_to_memcpy", timer);
    state.SetItemsProcessed(state.iterations() * kFields);
    target->destroyAndDelete(Entity::kFreeMemory);
}

BENCHMARK(BM_Block_Reference);
BENCHMARK(BM_WriteBlock);
BENCHMARK(BM_ReadBlock);

}  // namespace
