// A quiet player for games whose host is watched from its screens:
//   netpeer --guest <address> <seconds> <name> <character> [<go file>] [--team N]
// joins the game at the address under the name, ready in the lobby (on the
// mission's team N where given, as the lobby's team list picks it); once the
// host starts, it sends its setup string (the ready-made character file, as
// a player who picked it would) and answers Ready, then stays in the session
// without orders until the host ends it, kicks it, or the seconds are over.
// With a go file it holds its setup string back until that file exists, so
// the host's screens can be looked at while it waits for this player, and
// it leaves the session as soon as the file "<go file>.leave" exists.
// The character "-" sends a squad of none: the guest watches.
// It prints "guest joined", then "guest kicked" or "guest's session ended".
#include "main_menu/netpeer/GuestPeer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/network/DPNetwork.h"
#include "game/net/GameMessages.h"
#include "game/net/PlayerInfo.h"
#include "main_menu/netpeer/PeerWire.h"
#include "platform/net/Net.h"

namespace guestpeer {

using gamemessages::Bytes;
using GuestClock = std::chrono::steady_clock;

constexpr int kPassMs = 10;

int run(int argc, char** argv) {
    int team = 0;
    if (argc >= 8 && std::string(argv[argc - 2]) == "--team") {
        team = std::atoi(argv[argc - 1]);
        argc -= 2;
    }
    if ((argc != 6 && argc != 7) || team < 0 || team > 8) {
        std::fprintf(stderr, "usage: netpeer --guest <address> <seconds> <name> <character> [<go file>] [--team N]\n");
        return 2;
    }
    const std::string address = argv[2];
    const int seconds = std::atoi(argv[3]);
    const std::string name = argv[4];
    const std::string character = argv[5];
    const std::string goFile = argc == 7 ? argv[6] : std::string();
    const std::string leaveFile = goFile.empty() ? std::string() : goFile + ".leave";
    platform::net::Address host;
    if (seconds <= 0 || seconds > 120 || !platform::net::parseAddress(address, 0, host) ||
        name.size() >= PlayerInfoHeader::kNameBytes) {
        std::fprintf(stderr, "netpeer: --guest needs host:port, 1 to 120 seconds and a name that fits\n");
        return 2;
    }
    Ref<DPTCPNetwork> transport = DPTCPNetwork::create();
    peerwire::Hearing hearing;
    if (!peerwire::join(*transport, address, hearing, "guest")) return 1;
    PlayerInfo setup;
    setup.setName(String(name.c_str()));
    setup.team = static_cast<std::uint16_t>(team);
    playerinfo::lobbyReady(setup) = 1;
    const Bytes hello = gamemessages::playerSetup(setup);
    transport->send(hello.data(), static_cast<std::uint32_t>(hello.size()), 0, true);
    bool setupSent = false;
    bool readySent = false;
    const GuestClock::time_point end = GuestClock::now() + std::chrono::seconds(seconds);
    bool leaving = false;
    while (GuestClock::now() < end && !hearing.ended()) {
        while (transport->poll()) {
        }
        std::error_code ignored;
        if (!leaveFile.empty() && std::filesystem::exists(leaveFile, ignored)) {
            leaving = true;
            break;
        }
        if (hearing.startSeed && !setupSent && (goFile.empty() || std::filesystem::exists(goFile, ignored))) {
            const Bytes squad =
                character == "-" ? gamemessages::playerSetupString(0, {}) : peerwire::squadSetupString(0, character);
            transport->send(squad.data(), static_cast<std::uint32_t>(squad.size()), 0, true);
            setupSent = true;
        }
        if (hearing.setupStrings && setupSent && !readySent) {
            const Bytes ready = gamemessages::typeOnly(gamemessages::Ready);
            transport->send(ready.data(), static_cast<std::uint32_t>(ready.size()), 0, true);
            readySent = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPassMs));
    }
    std::printf("%s\n", hearing.kicked ? "guest kicked"
                        : hearing.lost ? "guest's session ended"
                        : leaving      ? "guest left"
                                       : "guest's time is up");
    std::fflush(stdout);
    transport->close();
    return 0;
}

}  // namespace guestpeer

int runGuestPeer(int argc, char** argv) { return guestpeer::run(argc, argv); }
