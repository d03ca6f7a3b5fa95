// Command traffic against a plain copy of the same bytes: parsing a frame
// message of 1,000 commands and walking its commands, as a client does for
// every frame. Each benchmark runs after its reference and reports
// ratio_to_memcpy.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/BenchRatio.h"
#include "game/net/CommandFrame.h"

namespace {

constexpr std::uint32_t kCommands = 1000;
constexpr const char* kFrameWork = "frame";

std::vector<std::uint8_t> frameMessage() {
    CommandFrame frame;
    for (std::uint32_t i = 0; i < kCommands; ++i) {
        NetCommand c;
        c.opcode = static_cast<std::uint8_t>(i % 38);
        c.actor = static_cast<std::uint16_t>(i);
        c.position = Vector3(static_cast<float>(i), 1.0f, 2.0f);
        c.flagsValue = i << 3;
        frame.addCommand(c);
    }
    return frame.stampMessage(1, 5, 3);
}

void BM_FrameMemcpyReference(benchmark::State& state) {
    benchratio::recordReference(kFrameWork, benchratio::timeMemcpy(state, frameMessage()), state.iterations());
}

void BM_FrameParseAndWalk(benchmark::State& state) {
    const std::vector<std::uint8_t> message = frameMessage();
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        CommandFrame frame;
        if (!frame.setFromPacket(message.data(), message.size())) state.SkipWithError("refused");
        std::uint32_t sum = 0;
        for (std::uint32_t i = 0; i < frame.count(); ++i) sum += frame.command(i).actor;
        benchmark::DoNotOptimize(sum);
    }
    benchratio::reportRatio(state, kFrameWork, "ratio_to_memcpy", timer);
}

}  // namespace

BENCHMARK(BM_FrameMemcpyReference);
BENCHMARK(BM_FrameParseAndWalk);
