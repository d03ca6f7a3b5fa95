// Writes seed inputs for fuzz_worldrecords into the folder given: each record
// kind behind its selector byte, fresh, filled, and cut short.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"
#include "fuzz/SeedWriter.h"
#include "game/world/World.h"

namespace {

// The selector is added with a count of 1, so selector 0 still gives a real zero byte in front.
// The length is passed for the record because it may hold zero bytes.
std::string record(char selector, const std::function<void(BOStream&)>& write) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    write(out);
    return std::string(1, selector) + std::string(file->text().c_str(), file->text().length());
}

bool write(const std::string& folder) {
    World world;
    // The global points at a local, so it has to be cleared before this function returns.
    theWorld = &world;
    world.reset();
    Zone zone;
    zone.name = "Yard";
    VariableSet vars;
    vars.set("a", "1");
    // Declared before the timers that are built on it, so it also outlives them.
    std::int64_t clock = 5000;
    TimerSet timers(clock);
    timers.start("t", 10, true);
    timers.stop("s");
    Player& player = world.players[1];
    player.killCounts = {1, 2};
    player.killPositions = {Vector3(1, 2, 3)};
    player.info.setName("Seed");
    Team team;
    team.name = "Reds";
    MPlayerHeader header;
    header.teamNames = {"Reds"};
    header.teamNumbers = {1};
    header.minimapImage = makeRef<ImageZAR>();
    MinimapObjective mark{1, 2, String("gate"), 1, 2, 3};
    SpeechNode node;
    node.name = "Hello";
    node.lines[0] = "hi";
    node.lineEvents[0] = "said";
    // The list takes copies of the node, so its fields must be filled before this line.
    world.speechNodes = {node, node};
    AmbientSound emitter;
    emitter.files = {"a.wav", "b.wav"};
    emitter.overrideZones = {"Hut"};
    TurnGroup group;
    group.key = 7.5f;
    group.members = {EntityHandle{2, 1}, EntityHandle{40, 9}};

    // The position in this list, the selector and the position in kNames must agree: the zone is 0
    // in each and the turn group 10. A new kind needs an entry in both lists.
    std::vector<std::string> bodies{
        record(0, [&](BOStream& out) { zone.write(out); }),
        record(1, [&](BOStream& out) { vars.write(out); }),
        record(2, [&](BOStream& out) { timers.write(out); }),
        record(3, [&](BOStream& out) { player.write(out); }),
        record(4, [&](BOStream& out) { team.write(out); }),
        record(5, [&](BOStream& out) { player.info.write(out); }),
        record(6, [&](BOStream& out) { header.write(out); }),
        record(7, [&](BOStream& out) { mark.write(out); }),
        record(8, [&](BOStream& out) { world.writeSpeechList(out); }),
        record(9, [&](BOStream& out) { emitter.write(out); }),
        record(10, [&](BOStream& out) { group.write(out); }),
    };
    std::vector<std::string> names;
    std::vector<seedwriter::Seed> seeds;
    static const char* const kNames[] = {"zone", "vars",      "timers", "player",  "team",     "pinfoh",
                                         "mph",  "objective", "speech", "ambient", "turngroup"};
    // The seeds are given pointers into these strings. The names are therefore all stored before
    // the first pointer is taken, as growth of the vector could move them, and static storage
    // keeps them alive.
    static std::vector<std::string> storage;
    storage.clear();
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        storage.push_back(std::string(kNames[i]) + ".bin");
        storage.push_back(std::string(kNames[i]) + "_cut.bin");
    }
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        seeds.push_back({storage[2 * i].c_str(), bodies[i]});
        // The extra byte makes up for the selector: a body of 9 bytes is cut to 5, the selector
        // and four bytes of the record.
        seeds.push_back({storage[2 * i + 1].c_str(), bodies[i].substr(0, bodies[i].size() / 2 + 1)});
    }
    // The result is kept so that the clean-up below also runs when writing fails.
    const bool ok = seedwriter::writeSeeds(folder, seeds);
    world.reset();
    theWorld = nullptr;
    return ok;
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }
