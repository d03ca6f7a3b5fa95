/*
 * Chooses between the SDL and the headless sound driver, passes listing and opening on to the
 * chosen one, and keeps the text saying why sound last failed to start. That text is one static
 * string: a successful open clears it, a headless failure overwrites it, and soundOpenFailure
 * hands out a copy. Apart from this, makeMemorySoundSource wraps a byte vector as a SoundSource
 * that can be read and seeked.
 */
#include "platform/sound/Sound.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace platform {

std::unique_ptr<SoundDriver> openSdlSoundDriver(int device);
std::vector<SoundDeviceInfo> listSdlSoundDevices();
std::unique_ptr<SoundDriver> openHeadlessSoundDriver(int device);
std::vector<SoundDeviceInfo> listHeadlessSoundDevices();
std::string& openFailure();

SoundBackend soundBackend() {
    const char* chosen = std::getenv("QEL_BACKEND");
    // An unrecognised value counts as unset and falls through to the CI check, where the variable
    // only has to exist, even if empty.
    if (chosen != nullptr) {
        if (std::strcmp(chosen, "sdl") == 0) return SoundBackend::Sdl;
        if (std::strcmp(chosen, "headless") == 0) return SoundBackend::Headless;
    }
    if (std::getenv("CI") != nullptr) return SoundBackend::Headless;
    return SoundBackend::Sdl;
}

std::string& openFailure() {
    static std::string failure;
    return failure;
}

std::vector<SoundDeviceInfo> listSoundDevices(SoundBackend backend) {
    std::vector<SoundDeviceInfo> devices =
        backend == SoundBackend::Sdl ? listSdlSoundDevices() : listHeadlessSoundDevices();
    if (devices.empty() && backend == SoundBackend::Headless) openFailure() = "no sound device (headless backend)";
    return devices;
}

std::unique_ptr<SoundDriver> openSoundDriver(SoundBackend backend, int device) {
    std::unique_ptr<SoundDriver> driver =
        backend == SoundBackend::Sdl ? openSdlSoundDriver(device) : openHeadlessSoundDriver(device);
    if (driver) {
        openFailure().clear();
    } else if (backend == SoundBackend::Headless) {
        openFailure() = "no sound device (headless backend)";
    }
    return driver;
}

std::string soundOpenFailure() { return openFailure(); }

namespace {

class MemorySoundSource : public SoundSource {
public:
    explicit MemorySoundSource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::size_t read(void* buffer, std::size_t count) override {
        // Cannot wrap: read advances by at most what is left and seek refuses targets past the
        // end, so position_ stays within the size.
        const std::size_t left = bytes_.size() - position_;
        const std::size_t n = std::min(count, left);
        if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        return n;
    }
    bool seek(std::int64_t position) override {
        // Seeking to exactly the size is allowed; the next read then answers 0.
        if (position < 0 || static_cast<std::uint64_t>(position) > bytes_.size()) return false;
        position_ = static_cast<std::size_t>(position);
        return true;
    }
    std::int64_t tell() override { return static_cast<std::int64_t>(position_); }
    std::int64_t size() override { return static_cast<std::int64_t>(bytes_.size()); }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

}  // namespace

std::unique_ptr<SoundSource> makeMemorySoundSource(std::vector<std::uint8_t> bytes) {
    return std::make_unique<MemorySoundSource>(std::move(bytes));
}

}  // namespace platform
