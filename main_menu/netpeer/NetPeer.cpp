// A headless peer for checking replays across processes:
//   netpeer record <drive> <data> <mission> <ticks>
//     runs the mission as a local game and writes "replays/last.rep" on the drive
//     (the run's drive C);
//   netpeer play <drive> <data> <replay> <ticks>
//     plays the replay file (a path on the drive or in the data, or a host
//     path from the root) in a fresh World;
//   netpeer script <drive> <data> <mission> <ticks>
//     records like record while the scripted orders move the human side's
//     characters, have them fire on the other side, change their selection
//     and talk to a raider;
//   netpeer alter <drive> <data> <replay> <tick>
//     changes the first move order at or after the tick in the replay file.
// With --host and --join it plays a game between processes (NetPeerGame.cpp);
// with --rogue it is a hostile third player (RoguePeer.cpp); with --guest a
// quiet one for games whose host is watched on its screens (GuestPeer.cpp).
// The runs print the checksum line of every checksum tick, what became of the
// characters, whether the "selection roll" and "sighting roll" triggers
// fired and the final state, so two runs compare as text. A replay plays
// while the view changes the selection and the speech partner, as a
// watcher's clicks would. The data may
// name several folders, separated by semicolons.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/Language.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/file/win32/Win32FileDevice.h"
#include "engine/filemanager/FileManager.h"
#include "engine/stream/BIStream.h"
#include "game/core/GameData.h"
#include "game/entity/EntityRegistry.h"
#include "game/net/Recording.h"
#include "game/world/World.h"
#include "main_menu/HeadlessMission.h"
#include "main_menu/netpeer/GuestPeer.h"
#include "main_menu/netpeer/NetPeerGame.h"
#include "main_menu/netpeer/RoguePeer.h"
#include "main_menu/netpeer/ScriptedGame.h"
#include "platform/fs/Fs.h"

namespace {

/// Every form the program takes, replays and games between processes alike.
void printUsage(std::FILE* to) {
    std::fprintf(to,
                 "usage: netpeer record|play|script|alter <drive> <data> <mission|replay> <ticks|tick>\n"
                 "       netpeer --host <data> <mission> <ticks> [--timeout-ms N] [--frame-ms N] [--players N]\n"
                 "               [--start-wait-ms N] [--name S] [--netcheck]\n"
                 "       netpeer --join <address> <data> <ticks> [--perturb-at T] [--frame-ms N] [--netcheck]\n"
                 "               (--host and --join either with [--password P] [--screens] [--type-password]\n"
                 "               [--leave-at T])\n"
                 "       netpeer --guest <address> <seconds> <name> <character> [<go file>] [--team N]\n"
                 "       netpeer --rogue <address> <seconds> [--silent-setup|--silent-ready]\n"
                 "       netpeer --help\n");
}

int replayUsage() {
    printUsage(stderr);
    return 2;
}

bool asksForHelp(const std::string& word) {
    return word == "-h" || word == "-help" || word == "--help" || word == "-?";
}

void print(const HeadlessMissionResult& result, const std::string& characters) {
    for (const HeadlessMissionResult::ChecksumLine& line : result.checksumLines)
        std::printf("checksum tick %d: %08X\n", static_cast<int>(line.tick), static_cast<unsigned>(line.value));
    std::printf("%s\n", characters.c_str());
    if (const std::string note = netpeer::viewNote(*theWorld); !note.empty()) std::printf("%s\n", note.c_str());
    std::printf("final tick %d: state checksum %08X%s\n", static_cast<int>(result.tick),
                static_cast<unsigned>(result.checksum), result.outOfSync ? " (out of sync)" : "");
}

/// The data tree alone, for a game between processes.
void openGameData(const String& data) {
    fileManager().setSearchPath(data);
    Dictionary::setFileOpener([](const String& path, std::int32_t m) { return fileManager().open(path, m); });
    registerEntityClasses();
    // The rule tables (races, natures), as the program loads them at start-up.
    gameData().load();
    // The texts of the boxes a session shows.
    Language::load(String("locale"));
    theWorld = new World();
    theWorld->reset();
}

/// The drive a run writes to is its drive C: what a player makes lands there.
void useAsDriveC(const char* drive) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::absolute(drive, error);
    if (error) return;
    setenv("QEL_DRIVE_C", folder.c_str(), 1);
    platform::resetDrives();
}

/// The named replay: a host path from the root as it stands, any other on the drive or in the data.
/// What became of reading the named replay.
enum class ReplayRead { kRead, kNotFound, kNoReplay };

ReplayRead loadReplay(Recording& recording, const std::string& named) {
    const std::filesystem::path host(named);
    if (!host.is_absolute()) {
        if (!fileManager().exists(String(named.c_str()))) return ReplayRead::kNotFound;
        return recording.load(String(named.c_str())) ? ReplayRead::kRead : ReplayRead::kNoReplay;
    }
    const Ref<Win32FileDevice> folder = makeRef<Win32FileDevice>(String(host.parent_path().c_str()));
    const Ref<File> file = Ref<File>::adopt(folder->open(String(host.filename().c_str()), 1));
    if (!file) return ReplayRead::kNotFound;
    BIStream in(true, file.get());
    recording.read(in);
    return in.failed() ? ReplayRead::kNoReplay : ReplayRead::kRead;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && asksForHelp(argv[1])) {
        printUsage(stdout);
        return 0;
    }
    if (argc >= 2 && std::string(argv[1]) == "--rogue") return runRoguePeer(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "--guest") return runGuestPeer(argc, argv);
    if (argc >= 2 && isNetPeerGame(argv[1])) {
        const int status = runNetPeerGame(argc, argv, openGameData);
        if (theWorld != nullptr) theWorld->endMission();
        delete theWorld;
        theWorld = nullptr;
        fileManager().resetForTests();
        return status;
    }
    if (argc != 6) return replayUsage();
    const std::string mode = argv[1];
    const int ticks = std::atoi(argv[5]);
    if ((mode != "record" && mode != "play" && mode != "script" && mode != "alter") || ticks <= 0) return replayUsage();
    // The drive comes first: what is written lands there.
    useAsDriveC(argv[2]);
    String search(argv[2]);
    search += ";";
    search += argv[3];
    fileManager().setSearchPath(search);
    Dictionary::setFileOpener([](const String& path, std::int32_t m) { return fileManager().open(path, m); });
    registerEntityClasses();
    // The rule tables, as the program loads them at start-up; a data tree without them plays on.
    gameData().load();
    if (mode == "alter") {
        const std::int32_t altered = netpeer::alterMoveOrder(argv[4], ticks);
        if (altered < 0)
            std::fprintf(stderr, "netpeer: no move order at or after tick %d altered\n", ticks);
        else
            std::printf("altered a move order of tick %d\n", static_cast<int>(altered));
        fileManager().resetForTests();
        return altered < 0 ? 1 : 0;
    }
    theWorld = new World();
    theWorld->reset();

    HeadlessMissionResult result;
    int status = 0;
    netpeer::SkirmishWatch watch;
    netpeer::ScriptedOrders orders;
    netpeer::PlaybackSelections playback;
    const bool scripted = mode == "script";
    if (mode == "record" || scripted) {
        result = runHeadlessMission(String(argv[4]), ticks, nullptr, nullptr, false, [&](Client& client) {
            watch(client);
            if (scripted) orders(client);
        });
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
        const ReplayRead read = loadReplay(recording, argv[4]);
        if (read == ReplayRead::kNotFound) {
            // A relative path is looked for on the drive and in the data, not from the working folder.
            std::fprintf(stderr, "netpeer: %s not found%s\n", argv[4],
                         std::filesystem::path(argv[4]).is_absolute() ? ""
                                                                      : " on the drive or in the data (a host path "
                                                                        "starts at /)");
            status = 1;
        } else if (read == ReplayRead::kNoReplay) {
            std::fprintf(stderr, "netpeer: %s is no replay\n", argv[4]);
            status = 1;
        } else {
            result = runHeadlessReplay(recording, ticks, nullptr, [&](Client& client) {
                watch(client);
                playback(client);
            });
        }
    }
    if (status == 0 && !result.loaded) {
        std::fprintf(stderr, "netpeer: not loaded: %s\n", result.error.c_str());
        status = 1;
    }
    if (status == 0) print(result, watch.summary(*theWorld));
    if (status == 0 && mode == "play" && playback.queued() != 0) {
        std::fprintf(stderr, "netpeer: the replay sent %d of the view's selections\n",
                     static_cast<int>(playback.queued()));
        status = 1;
    }
    if (status == 0 && scripted && (orders.given() == 0 || orders.selections() == 0 || !watch.changed(*theWorld))) {
        std::fprintf(stderr, "netpeer: the scripted game changed nothing (%d orders)\n",
                     static_cast<int>(orders.given()));
        status = 1;
    }
    theWorld->endMission();
    delete theWorld;
    theWorld = nullptr;
    fileManager().resetForTests();
    return status;
}
