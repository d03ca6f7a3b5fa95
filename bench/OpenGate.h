#pragma once
// A client for benchmarks that tick the World directly: every tick's command
// frame is always there and empty.

#include "game/net/Client.h"

namespace benchgate {

class OpenGate : public Client {
public:
    OpenGate() {
        started = true;
        singleStep = true;
    }
    bool isTickReady() override { return true; }
    bool executeFrame() override { return true; }
};

}  // namespace benchgate
