// netpeer's game between two processes:
//   netpeer --host <data> <mission> <ticks> [--timeout-ms N] [--frame-ms N] [--players N] [--netcheck]
//     hosts (QEL_NET_BIND, QEL_NET_PORT), prints "hosting on <address>",
//     waits for one player (N - 1 with --players) and plays the mission to the tick;
//     [--name S] lists the session under that name instead of "netgame";
//   netpeer --join <address> <data> <ticks> [--perturb-at T] [--netcheck]
//     joins it; --perturb-at moves one entity of this side only before tick T.
// Either side takes [--password P], [--screens] (the session runs as F2 runs
// it: the joiner finds the game in the entry screen's list, QEL_NET_DISCOVERY_PORT
// naming the host's search port), [--type-password] (with --screens: P is
// typed into the host dialog or the join box as it opens) and [--leave-at T]
// (Leave Game from the game's menu at tick T). With --screens, [--games N]
// plays N games from the one lobby and [--to-result] plays each until the
// World ends it with a result (the ticks cap it): the own squad attacks the
// nearest character of another player, and "notice: game over at tick T: won"
// (or lost, dead) tells the outcome.
// Both print each checksum line as it is recorded, every notice of the game
// ("notice: ..."), and the final state.
#include "main_menu/netpeer/NetPeerGame.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/CommandLine.h"
#include "engine/network/DPNetwork.h"
#include "game/entity/Entity.h"
#include "game/net/Client.h"
#include "game/net/GameMessages.h"
#include "game/world/World.h"
#include "main_menu/NetworkGame.h"
#include "main_menu/netpeer/ScriptedGame.h"
#include "main_menu/netpeer/TypedPassword.h"

namespace {

int gameUsage() {
    std::fprintf(stderr,
                 "usage: netpeer --host <data> <mission> <ticks> [--timeout-ms N] [--frame-ms N] [--players N] "
                 "[--start-wait-ms N] [--name S] [--netcheck]\n"
                 "       netpeer --join <address> <data> <ticks> [--perturb-at T] [--frame-ms N] [--netcheck]\n"
                 "       either with [--password P] [--screens] [--type-password] [--leave-at T] [--games N] "
                 "[--to-result]\n");
    return 2;
}

void line(const char* format, const char* text) {
    std::printf(format, text);
    std::fflush(stdout);
}

/// Moves the first live entity beyond the null one on this side only.
void perturbOneEntity() {
    World& world = *theWorld;
    const std::vector<EntityTableSlot>& table = world.table();
    for (std::size_t i = 1; i < table.size(); ++i) {
        Entity* entity = table[i].entity;
        if (entity == nullptr || entity == world.getNullEntity()) continue;
        {
            Vector3 moved = entity->worldPosition();
            moved.x += 1.0f;
            entity->setWorldPosition(moved);
        }
        std::printf("perturbed element %d(%s) at tick %d\n", static_cast<int>(i), entity->displayName.c_str(),
                    static_cast<int>(world.tickCount));
        std::fflush(stdout);
        return;
    }
}

}  // namespace

bool isNetPeerGame(const char* mode) {
    const std::string text = mode;
    return text == "--host" || text == "--join";
}

int runNetPeerGame(int argc, char** argv, const std::function<void(const String& data)>& openData) {
    const bool host = std::string(argv[1]) == "--host";
    if (argc < 5) return gameUsage();
    NetworkGameOptions options;
    options.host = host;
    String data;
    if (host) {
        data = String(argv[2]);
        options.missionPath = String(argv[3]);
    } else {
        options.address = String(argv[2]);
        data = String(argv[3]);
    }
    options.endTick = std::atoi(argv[4]);
    if (options.endTick <= 0) return gameUsage();
    std::int32_t perturbAt = -1;
    std::uint32_t timeoutMs = 0;
    bool typePassword = false;
    for (int i = 5; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--netcheck") {
            startState().netCheck = true;
        } else if (option == "--perturb-at" && hasValue && !host) {
            perturbAt = std::atoi(argv[++i]);
        } else if (option == "--timeout-ms" && hasValue && host) {
            timeoutMs = static_cast<std::uint32_t>(std::atoi(argv[++i]));
        } else if (option == "--players" && hasValue && host) {
            options.players = std::atoi(argv[++i]);
            if (options.players < 2 || options.players > 8) return gameUsage();
        } else if (option == "--name" && hasValue && host) {
            options.sessionName = String(argv[++i]);
        } else if (option == "--password" && hasValue) {
            options.password = String(argv[++i]);
        } else if (option == "--screens") {
            options.throughScreens = true;
        } else if (option == "--type-password") {
            typePassword = true;
        } else if (option == "--leave-at" && hasValue) {
            options.leaveAtTick = std::atoi(argv[++i]);
        } else if (option == "--games" && hasValue) {
            options.games = std::atoi(argv[++i]);
            if (options.games < 1) return gameUsage();
        } else if (option == "--to-result") {
            options.playToResult = true;
        } else if (option == "--start-wait-ms" && hasValue && host) {
            options.startWaitMs = std::atoi(argv[++i]);
        } else if (option == "--frame-ms" && hasValue) {
            options.frameMs = std::atoi(argv[++i]);
        } else {
            return gameUsage();
        }
    }
    openData(data);
    if (typePassword) {
        options.passwordFromBox = [typed = options.password](bool hosting) {
            return typeIntoPasswordBox(hosting, typed);
        };
    }
    options.patienceMs = 30000;
    options.onChecksum = [](const HeadlessMissionResult::ChecksumLine& checksum) {
        std::printf("checksum tick %d: %08X\n", static_cast<int>(checksum.tick), static_cast<unsigned>(checksum.value));
        std::fflush(stdout);
    };
    options.onNotice = [](const String& text) { line("notice: %s\n", text.c_str()); };
    // The client the fight's orders go through, once the run has made it.
    auto playing = std::make_shared<Client*>(nullptr);
    auto fight = std::make_shared<netpeer::FightToTheEnd>();
    options.beforeFrame = [perturbAt, playing, fight, toResult = options.playToResult](std::int32_t tick) {
        if (tick == perturbAt) perturbOneEntity();
        if (toResult && *playing != nullptr) (*fight)(**playing);
    };
    options.prepare = [timeoutMs, playing](Client& client) {
        *playing = &client;
        client.directPlayTransport = [timeoutMs] {
            Ref<DPTCPNetwork> transport = DPTCPNetwork::create();
            // A host made here is initialised here, so its time-out can be set.
            if (timeoutMs != 0) {
                transport->init(String());
                transport->settings().timeoutMs = timeoutMs;
            }
            return Ref<Network>(transport);
        };
    };
    options.onHosted = [](const String& address, std::uint16_t searchPort) {
        std::printf("search port %u\n", static_cast<unsigned>(searchPort));
        line("hosting on %s\n", address.c_str());
    };
    const HeadlessMissionResult result = runNetworkGame(options);
    if (!result.loaded) {
        std::fprintf(stderr, "netpeer: not played: %s\n", result.error.c_str());
        return 1;
    }
    if (result.error == gamemessages::kNeverStarted)
        std::printf("error: the game never started\n");
    else if (!result.error.empty())
        std::printf("error: lost the host %s at tick %d: %s (mission %s)\n",
                    host ? "(this machine)" : options.address.c_str(), static_cast<int>(result.tick),
                    result.error.c_str(), result.missionPath.c_str());
    std::printf("final tick %d: state checksum %08X%s\n", static_cast<int>(result.tick),
                static_cast<unsigned>(result.checksum), result.outOfSync ? " (out of sync)" : "");
    return result.error.empty() ? 0 : 1;
}
