// A headless peer for checking replays across processes:
//   netpeer record <drive> <data> <mission> <ticks>
//     runs the mission as a local game and writes "replays/last.rep" on the drive;
//   netpeer play <drive> <data> <replay> <ticks>
//     plays the replay file (a path on the drive or in the data) in a fresh World.
// Both print the checksum line of every checksum tick and the final state, so
// two runs compare as text.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "game/entity/EntityRegistry.h"
#include "game/net/Recording.h"
#include "game/world/World.h"
#include "main_menu/HeadlessMission.h"
#include "main_menu/netpeer/NetPeerGame.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: netpeer record|play <drive> <data> <mission|replay> <ticks>\n");
    return 2;
}

void print(const HeadlessMissionResult& result) {
    for (const HeadlessMissionResult::ChecksumLine& line : result.checksumLines)
        std::printf("checksum tick %d: %08X\n", static_cast<int>(line.tick), static_cast<unsigned>(line.value));
    std::printf("final tick %d: state checksum %08X%s\n", static_cast<int>(result.tick),
                static_cast<unsigned>(result.checksum), result.outOfSync ? " (out of sync)" : "");
}

/// The data tree alone, for a game between processes.
void openGameData(const String& data) {
    fileManager().setSearchPath(data);
    Dictionary::setFileOpener([](const String& path, std::int32_t m) { return fileManager().open(path, m); });
    registerEntityClasses();
    theWorld = new World();
    theWorld->reset();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && isNetPeerGame(argv[1])) {
        const int status = runNetPeerGame(argc, argv, openGameData);
        if (theWorld != nullptr) theWorld->endMission();
        delete theWorld;
        theWorld = nullptr;
        fileManager().resetForTests();
        return status;
    }
    if (argc != 6) return usage();
    const std::string mode = argv[1];
    const int ticks = std::atoi(argv[5]);
    if ((mode != "record" && mode != "play") || ticks <= 0) return usage();
    // The drive comes first: what is written lands there.
    String search(argv[2]);
    search += ";";
    search += argv[3];
    fileManager().setSearchPath(search);
    Dictionary::setFileOpener([](const String& path, std::int32_t m) { return fileManager().open(path, m); });
    registerEntityClasses();
    theWorld = new World();
    theWorld->reset();

    HeadlessMissionResult result;
    int status = 0;
    if (mode == "record") {
        result = runHeadlessMission(String(argv[4]), ticks);
        fileManager().makeFolder(String(Recording::kFolder));
        String path(Recording::kFolder);
        path += "/";
        path += Recording::kLastName;
        if (result.loaded && !result.recording.save(path)) {
            std::fprintf(stderr, "netpeer: %s not written\n", path.c_str());
            status = 1;
        }
    } else {
        Recording recording;
        if (!recording.load(String(argv[4]))) {
            std::fprintf(stderr, "netpeer: %s is no replay\n", argv[4]);
            status = 1;
        } else {
            result = runHeadlessReplay(recording, ticks);
        }
    }
    if (status == 0 && !result.loaded) {
        std::fprintf(stderr, "netpeer: not loaded: %s\n", result.error.c_str());
        status = 1;
    }
    if (status == 0) print(result);
    theWorld->endMission();
    delete theWorld;
    theWorld = nullptr;
    fileManager().resetForTests();
    return status;
}
