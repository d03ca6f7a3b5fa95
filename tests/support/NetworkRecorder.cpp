/*
 * Turns each network callback into one line of text, kept in arrival order, so that a test can
 * compare whole event sequences.
 */
#include "tests/support/NetworkRecorder.h"

#include <cstdio>
#include <utility>

namespace testsupport {

std::string NetworkRecorder::hex(NetworkPlayerId id) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(id));
    return text;
}

void NetworkRecorder::playerJoined(NetworkPlayerId player) { note("joined " + hex(player)); }

void NetworkRecorder::playerLeft(NetworkPlayerId player) { note("left " + hex(player)); }

void NetworkRecorder::sessionLost() { note("lost"); }

void NetworkRecorder::receiveMessage(const std::uint8_t* data, std::uint32_t size, NetworkPlayerId sender) {
    std::string line = "message ";
    for (std::uint32_t i = 0; i < size; ++i) {
        char byte[4];
        // Two digits per byte: bytes 1 and 255 from sender 26 give "message 01ff from 1a".
        std::snprintf(byte, sizeof byte, "%02x", data[i]);
        line += byte;
    }
    note(line + " from " + hex(sender));
}

void NetworkRecorder::note(std::string line) {
    calls.push_back(std::move(line));
    // Runs after the line is stored, so the hook can already see it.
    if (onCall) onCall();
}

}  // namespace testsupport
