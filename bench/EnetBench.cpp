// Messages from a host to its client over the network transport on
// 127.0.0.1, against a bare UDP socket pair carrying the same messages on
// the same machine. Each iteration sends a burst of small game messages and
// waits until the other side has taken every one; the transport's runs
// report ratio_to_udp.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <vector>

#include "bench/BenchRatio.h"
#include "engine/network/DPNetwork.h"
#include "platform/net/Net.h"

namespace {

// Both benchmarks send the same load, 64 messages of 64 bytes or 4,096 payload bytes per
// iteration, so changing either constant keeps the ratio like for like.
constexpr int kBurst = 64;
constexpr std::size_t kMessageBytes = 64;
// The reference is recorded under this key and the ratio looks it up again, so both benchmarks
// must use the same one.
constexpr const char* kWork = "burst";

platform::net::Address loopback(std::uint16_t port) {
    platform::net::Address address;
    platform::net::parseAddress("127.0.0.1", port, address);
    return address;
}

void BM_UdpPairReference(benchmark::State& state) {
    platform::net::UdpSocket sender;
    platform::net::UdpSocket receiver;
    if (!sender.open(loopback(0), false) || !receiver.open(loopback(0), false)) {
        state.SkipWithError("no sockets");
        return;
    }
    // The receiver was opened on port 0, which lets the system pick a free port, so the sender can
    // only learn the target once the socket is open.
    const platform::net::Address to = receiver.localAddress();
    const std::vector<std::uint8_t> message(kMessageBytes, 7);
    std::vector<std::uint8_t> buffer;
    platform::net::Address from;
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        for (int i = 0; i < kBurst; ++i) sender.sendTo(to, message.data(), message.size());
        int received = 0;
        // UDP may drop a datagram, and without this limit one lost message would keep the loop
        // waiting for a 64th arrival for ever.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (received < kBurst && std::chrono::steady_clock::now() < giveUp)
            if (receiver.receiveFrom(from, buffer, 2048)) ++received;
        benchmark::DoNotOptimize(received);
    }
    benchratio::recordReference(state, kWork, timer);
    state.SetItemsProcessed(state.iterations() * kBurst);
}

/// Counts what reaches a side.
struct Counter : Network::Handler {
    void playerJoined(NetworkPlayerId) override {}
    void playerLeft(NetworkPlayerId) override {}
    void sessionLost() override {}
    // Only arrivals are counted; the bytes, their length and the sender are ignored.
    void receiveMessage(const std::uint8_t*, std::uint32_t, NetworkPlayerId) override { ++messages; }
    int messages = 0;
};

void BM_TransportHostToClient(benchmark::State& state) {
    // Both networks are given pointers to these handlers, so they are declared first and thus
    // destroyed after them.
    Counter hostSide;
    Counter clientSide;
    const Ref<DPNetwork> host = DPTCPNetwork::create();
    host->init(String());
    host->settings().bind = loopback(0);
    host->settings().discoveryPort = 0;
    host->hostSession(String("bench"), 0, String(), &hostSide);
    const Ref<DPNetwork> client = DPTCPNetwork::create();
    client->init(String(platform::net::formatAddress(host->hostAddress()).c_str()));
    // The join waits for the host's answer: the host is polled meanwhile.
    auto joining = std::async(std::launch::async, [&] {
        // An exception from the join becomes false here, so the get() below returns a plain result
        // instead of throwing it again.
        try {
            client->joinSession(String(), nullptr, &clientSide);
            return true;
        } catch (...) {
            return false;
        }
    });
    while (joining.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) host->poll();
    // The task has finished by now, so from here on only this thread uses the client.
    if (!joining.get()) {
        state.SkipWithError("the join failed");
        return;
    }
    const std::vector<std::uint8_t> message(kMessageBytes, 7);
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        // Without the reset the second burst would start at 64 and its wait would end at once.
        clientSide.messages = 0;
        for (int i = 0; i < kBurst; ++i) host->send(message.data(), kMessageBytes, 0, true);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // One thread drives both ends by turns, so the measured time includes the polling of host
        // and client alike.
        while (clientSide.messages < kBurst && std::chrono::steady_clock::now() < giveUp) {
            client->poll();
            host->poll();
        }
    }
    benchratio::reportRatio(state, kWork, "ratio_to_udp", timer);
    state.SetItemsProcessed(state.iterations() * kBurst);
    client->close();
    host->close();
}

}  // namespace

// Benchmarks run in the order they are registered, so the reference must stay first for the ratio
// to have a time to divide by.
BENCHMARK(BM_UdpPairReference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TransportHostToClient)->Unit(benchmark::kMicrosecond);
