// Received frame messages from outside bytes: a frame either refuses the
// message and stays empty, or takes it whole, and then sends back exactly
// the bytes it took (with its own type word).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "game/net/CommandFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CommandFrame frame;
    if (!frame.setFromPacket(data, size)) {
        if (frame.count() != 0 || !frame.blocks().empty()) __builtin_trap();
        return 0;
    }
    if (frame.count() > CommandFrame::kMaxCommands) __builtin_trap();
    for (std::uint32_t i = 0; i < frame.count(); ++i) (void)frame.command(i);
    const std::vector<std::uint8_t> again = frame.stampMessage(frame.tick(), frame.nextTick(), frame.seed());
    if (again.size() != size || !std::equal(again.begin() + 4, again.end(), data + 4)) __builtin_trap();
    return 0;
}
