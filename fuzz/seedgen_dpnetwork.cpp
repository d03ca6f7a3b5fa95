// Writes seed inputs for fuzz_dpnetwork: peers that greet and talk, greet
// wrongly, talk before greeting, send short and resend-layer messages, and
// leave; plus a host's answer to a session search.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/network/DPNetwork.h"
#include "fuzz/SeedWriter.h"

namespace {

// Encodes network events as bytes and strings them into scripts. The low two bits of an event's
// first byte give its kind: 0 connect, 1 leave, 2 message, 3 greet. The peer sits in the two bits
// above, so it must stay within 0 to 3 or it spills into bit 4, which greet and message use
// themselves. write puts one byte ahead of each script, while the search answer goes out as it is.
std::string connect(int peer) { return std::string(1, static_cast<char>(peer << 2)); }
std::string leave(int peer) { return std::string(1, static_cast<char>(1 | (peer << 2))); }
std::string greet(int peer, bool right) { return std::string(1, static_cast<char>(3 | (peer << 2) | (right ? 0 : 0x10))); }
// The length follows the first byte as 16 bits, low byte first, so the text must stay under 65536
// bytes. message(0, 1, "ping") gives 0x12, 0x04, 0x00 and the four letters.
std::string message(int peer, int channel, const std::string& bytes) {
    std::string out(1, static_cast<char>(2 | (peer << 2) | (channel << 4)));
    out += static_cast<char>(bytes.size() & 0xFF);
    out += static_cast<char>(bytes.size() >> 8);
    return out + bytes;
}

std::string answer() {
    std::vector<std::uint8_t> out = {'Q', 'E', 'L', 'S'};
    const DPNetwork::ApplicationId& id = DPNetwork::programApplicationId();
    out.insert(out.end(), id.begin(), id.end());
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(i + 1));
    out.push_back(0x10);
    out.push_back(0x27);
    out.push_back(1);
    for (std::uint32_t word : {1u, 4u, 0u, 0u, 0u, 0u}) {
        // Shifting puts the low byte first whatever the host's byte order: 4 becomes 04 00 00 00.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
    }
    const std::string name = "game";
    out.push_back(static_cast<std::uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    return std::string(out.begin(), out.end());
}

bool write(const std::string& folder) {
    const std::string word = "\x9c\xff\xff\xff";  // -100
    // Peer 0 leaves before peer 1's last message, so the script goes on after a departure.
    const std::string talk = connect(0) + greet(0, true) + message(0, 1, "ping") + message(0, 1, "abc") +
                             message(0, 1, word + "rest") + connect(1) + greet(1, true) + message(1, 1, "pong") +
                             leave(0) + message(1, 1, "more");
    // Peers 0 and 2 send without greeting, peer 1 greets wrongly, and peer 3 greets twice before
    // it sends.
    const std::string rude = connect(0) + message(0, 1, "data") + connect(1) + greet(1, false) + connect(2) +
                             message(2, 0, "junk") + connect(3) + greet(3, true) + greet(3, true) + message(3, 2, "x");
    return seedwriter::writeSeeds(folder, {
                                              {"talk.dp", std::string(1, '\0') + talk},
                                              {"password.dp", std::string(1, '\1') + talk},
                                              {"full.dp", std::string(1, '\4') + talk},
                                              {"rude.dp", std::string(1, '\0') + rude},
                                              {"answer.dp", answer()},
                                          });
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }
