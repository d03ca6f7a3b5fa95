// Saved path plans from outside bytes (inside an actor's stored forms): a
// plan read writes and reads back the same bytes, a failed read leaves the
// planner as it was, and a plan read can be followed, cut and re-planned.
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
    return fuzzinput::bytesOf([&](BOStream& out) { planner.write(out); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    fuzzinput::silenceWarnings();
    entityfuzz::ScopedWorld world;
    maptest::placeTile(world->map, 1, {0, 6, 0}, {64, 8, 64});
    Ref<RamFile> file;
    BIStream in = fuzzinput::inputOver(file, data, size);
    PathPlanner planner(Integer3(2, 8, 2), nullptr, false);
    planner.waypoints = {Integer3(1, 2, 3)};
    const std::string before = bytesOf(planner);
    if (!planner.read(in)) {
        if (!in.failed() || bytesOf(planner) != before) __builtin_trap();
        return 0;
    }
    const std::string written = bytesOf(planner);
    Ref<RamFile> copy;
    BIStream again = fuzzinput::inputOver(copy, written.data(), written.size());
    PathPlanner back(Integer3(1, 1, 1), nullptr, true);
    if (!back.read(again) || bytesOf(back) != written) __builtin_trap();

    // What the mover does with a plan it finds loaded.
    const Integer3 at(20, 8, 20);
    (void)planner.remainingLength(at);
    (void)planner.finalWaypoint();
    (void)planner.currentWaypoint();
    float distance = 3.0f;
    (void)planner.advance(Vector3(5.0f, 2.0f, 5.0f), distance);
    planner.current = 0;
    planner.previous = 0;
    planner.cutPathAt(2, at);
    planner.replan(at, 40, 40, 3, 0, 0.5f);
    if (!planner.finished) planner.runSlice();
    return 0;
}
