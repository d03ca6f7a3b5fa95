// A saved game's path search under way, from outside bytes: the plan record
// and the search after it. A failed read leaves the planner as it was; one
// read writes back the same bytes and its search can be run to its end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/map/tests/MapTestScene.h"
#include "fuzz/EntityFuzzWorld.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzStream.h"
#include "game/entity/actor/PathPlanner.h"

namespace {

std::string bytesOf(const PathPlanner& planner) {
    return fuzzinput::bytesOf([&](BOStream& out) {
        planner.write(out);
        planner.writeSearch(out);
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    fuzzinput::silenceWarnings();
    entityfuzz::ScopedWorld world;
    maptest::placeTile(world->map, 1, {0, 6, 0}, {64, 8, 64});
    maptest::placeTile(world->map, 2, {4, 8, 30}, {60, 20, 32});
    Ref<RamFile> file;
    BIStream in = fuzzinput::inputOver(file, data, size);
    PathPlanner planner(Integer3(2, 8, 2), nullptr, false);
    if (!planner.read(in)) return 0;
    const std::string before = bytesOf(planner);
    if (!planner.readSearch(in)) {
        if (!in.failed() || bytesOf(planner) != before) __builtin_trap();
        return 0;
    }
    const std::string written = bytesOf(planner);
    Ref<RamFile> copy;
    BIStream again = fuzzinput::inputOver(copy, written.data(), written.size());
    PathPlanner back(Integer3(1, 1, 1), nullptr, true);
    if (!back.read(again) || !back.readSearch(again) || bytesOf(back) != written) __builtin_trap();

    // What the actor's think does with it: slices until the search ends.
    for (int slice = 0; slice < 64 && !planner.finished; ++slice) planner.runSlice();
    float distance = 3.0f;
    (void)planner.advance(Vector3(5.0f, 2.0f, 5.0f), distance);
    (void)planner.remainingLength(Integer3(20, 8, 20));
    return 0;
}
