#include "platform/os/Os.h"

#include <cstdlib>
#include <cstring>

namespace platform {

Backend backend() {
    const char* chosen = std::getenv("QEL_BACKEND");
    if (chosen != nullptr) {
        if (std::strcmp(chosen, "sdl") == 0) return Backend::Sdl;
        if (std::strcmp(chosen, "headless") == 0) return Backend::Headless;
    }
    if (std::getenv("CI") != nullptr) return Backend::Headless;
    // No real windowing backend is built yet.
    return Backend::Headless;
}

}  // namespace platform
