// A hostile third player for the two-process game:
//   netpeer --rogue <address> <seconds>
// joins the game at the address as a ready player, then until the seconds
// are over or the host ends the session: sends setup strings that claim
// player 1's squad or do not hold together, orders and character changes for
// every character, orders that say a player left, unknown and cut messages,
// and floods the host's port with empty and random datagrams. Everything is
// bounded by the time and by a count per pass; it answers Ready so the game
// can start, and prints what it sent.
//   netpeer --rogue <address> <seconds> --silent-setup|--silent-ready
// joins as a ready player and then sends nothing: no setup string, or no
// Ready after its setup string; the others must go on without it.
#include "main_menu/netpeer/RoguePeer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/network/DPNetwork.h"
#include "game/net/GameMessages.h"
#include "game/net/NetCommand.h"
#include "game/net/PlayerInfo.h"
#include "main_menu/netpeer/PeerWire.h"
#include "platform/net/Net.h"

namespace {

using gamemessages::Bytes;
using RogueClock = std::chrono::steady_clock;

constexpr int kDatagramsPerPass = 24;
constexpr int kPassMs = 20;

using peerwire::putWord;

/// A setup string claiming player 1 with one ready-made character that is not there.
Bytes forgedSetupString() { return peerwire::squadSetupString(1, "chars/nobody.chr"); }

class Rogue {
public:
    explicit Rogue(Network& transport) : transport_(transport) {}

    void send(const Bytes& message) {
        if (transport_.send(message.data(), static_cast<std::uint32_t>(message.size()), 0, true)) ++messages_;
    }

    /// Orders for every entity index, including ones saying their player left.
    void sendOrders(std::uint32_t pass) {
        std::vector<NetCommand> orders;
        for (std::uint16_t index = 1; index <= 64; ++index) {
            NetCommand order;
            order.opcode = (index + pass) % 3 == 0 ? NetCommand::PlayerLeft : NetCommand::MoveTo;
            order.actor = index;
            order.position = Vector3(static_cast<float>(index), 0.0f, static_cast<float>(pass % 50));
            orders.push_back(order);
        }
        send(gamemessages::commandBatch(orders.data(), static_cast<std::uint16_t>(orders.size())));
        for (std::uint16_t index = 1; index <= 8; ++index) send(gamemessages::characterData(index, Bytes(12, 0xEE)));
    }

    void sendJunk(std::uint32_t pass) {
        Bytes cut = forgedSetupString();
        cut.resize(cut.size() - 3);
        send(cut);
        Bytes unknown;
        putWord(unknown, 9999);
        putWord(unknown, static_cast<std::int32_t>(pass));
        send(unknown);
        send(Bytes{2, 0, 0});
        Bytes lyingBatch;
        putWord(lyingBatch, gamemessages::CommandBatch);
        putWord(lyingBatch, 50000);
        send(lyingBatch);
    }

    void flood(platform::net::UdpSocket& socket, const platform::net::Address& host, std::uint32_t pass) {
        std::uint8_t random[48];
        std::uint32_t state = 0x12345u + pass;
        for (int i = 0; i < kDatagramsPerPass; ++i) {
            const bool empty = i % 4 != 0;
            for (std::uint8_t& byte : random) {
                state = state * 1103515245u + 12345u;
                byte = static_cast<std::uint8_t>(state >> 16);
            }
            if (socket.sendTo(host, empty ? nullptr : random, empty ? 0 : (state >> 8) % sizeof random)) ++datagrams_;
        }
    }

    std::uint32_t messages() const { return messages_; }
    std::uint32_t datagrams() const { return datagrams_; }

private:
    Network& transport_;
    std::uint32_t messages_ = 0;
    std::uint32_t datagrams_ = 0;
};

}  // namespace

int runRoguePeer(int argc, char** argv) {
    enum class Silence { None, Setup, Ready };
    Silence silence = Silence::None;
    if (argc == 5 && std::string(argv[4]) == "--silent-setup") silence = Silence::Setup;
    if (argc == 5 && std::string(argv[4]) == "--silent-ready") silence = Silence::Ready;
    if (argc != 4 && silence == Silence::None) {
        std::fprintf(stderr, "usage: netpeer --rogue <address> <seconds> [--silent-setup|--silent-ready]\n");
        return 2;
    }
    const std::string address = argv[2];
    const int seconds = std::atoi(argv[3]);
    platform::net::Address host;
    if (seconds <= 0 || seconds > 120 || !platform::net::parseAddress(address, 0, host)) {
        std::fprintf(stderr, "netpeer: --rogue needs host:port and 1 to 120 seconds\n");
        return 2;
    }
    Ref<DPTCPNetwork> transport = DPTCPNetwork::create();
    peerwire::Hearing hearing;
    if (!peerwire::join(*transport, address, hearing, "rogue")) return 1;
    platform::net::UdpSocket socket;
    platform::net::Address any;
    platform::net::parseAddress("127.0.0.1", 0, any);
    socket.open(any, false);

    Rogue rogue(*transport);
    PlayerInfo setup;
    setup.setName(String("Rogue"));
    playerinfo::lobbyReady(setup) = 1;
    rogue.send(gamemessages::playerSetup(setup));
    bool setupSent = false;
    bool readySent = false;
    const RogueClock::time_point end = RogueClock::now() + std::chrono::seconds(seconds);
    for (std::uint32_t pass = 0; RogueClock::now() < end && !hearing.ended(); ++pass) {
        while (transport->poll()) {
        }
        if (silence != Silence::None) {
            if (silence == Silence::Ready && hearing.startSeed && !setupSent) {
                Bytes none;
                putWord(none, gamemessages::SetupStrings);
                putWord(none, 0);
                putWord(none, 0);
                rogue.send(none);
                setupSent = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kPassMs));
            continue;
        }
        if (hearing.startSeed && !setupSent) {
            // A string that does not hold together first: it must not shut this player out.
            Bytes damaged = forgedSetupString();
            damaged.push_back(0);
            rogue.send(damaged);
            rogue.send(forgedSetupString());
            setupSent = true;
        }
        if (hearing.setupStrings && !readySent) {
            rogue.send(gamemessages::typeOnly(gamemessages::Ready));
            readySent = true;
        }
        rogue.sendOrders(pass);
        rogue.sendJunk(pass);
        rogue.flood(socket, host, pass);
        std::this_thread::sleep_for(std::chrono::milliseconds(kPassMs));
    }
    std::printf("rogue sent %u messages and %u datagrams%s\n", rogue.messages(), rogue.datagrams(),
                hearing.ended() ? "; the session ended" : "");
    transport->close();
    return 0;
}
