#pragma once
// Command frames for the network seed generators: a few commands, blocks
// of several lengths and a checksum request.
#include <cstdint>
#include <string>
#include <vector>

#include "game/net/CommandFrame.h"

namespace netseeds {

inline CommandFrame sampleFrame(std::uint32_t commands, std::uint32_t blocks) {
    CommandFrame frame;
    for (std::uint32_t i = 0; i < commands; ++i) {
        NetCommand c;
        c.opcode = static_cast<std::uint8_t>(i % 40);
        c.actor = static_cast<std::uint16_t>(i + 1);
        c.position = Vector3(static_cast<float>(i), 2.0f, 3.0f);
        c.flagsValue = i << 3;
        frame.addCommand(c);
    }
    for (std::uint32_t i = 0; i < blocks; ++i) {
        const std::vector<std::uint8_t> block(i * 7, static_cast<std::uint8_t>(i));
        frame.addBlock(block.data(), static_cast<std::uint32_t>(block.size()));
    }
    frame.setChecksumRequest(1234, 8);
    return frame;
}

inline std::string text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace netseeds
