#include "platform/sound/Sound.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace platform {

std::unique_ptr<SoundDriver> openSdlSoundDriver(int device);
std::vector<SoundDeviceInfo> listSdlSoundDevices();
std::unique_ptr<SoundDriver> openHeadlessSoundDriver(int device);
std::vector<SoundDeviceInfo> listHeadlessSoundDevices();

SoundBackend soundBackend() {
    const char* chosen = std::getenv("QEL_BACKEND");
    if (chosen != nullptr) {
        if (std::strcmp(chosen, "sdl") == 0) return SoundBackend::Sdl;
        if (std::strcmp(chosen, "headless") == 0) return SoundBackend::Headless;
    }
    if (std::getenv("CI") != nullptr) return SoundBackend::Headless;
    return SoundBackend::Sdl;
}

std::vector<SoundDeviceInfo> listSoundDevices(SoundBackend backend) {
    return backend == SoundBackend::Sdl ? listSdlSoundDevices() : listHeadlessSoundDevices();
}

std::unique_ptr<SoundDriver> openSoundDriver(SoundBackend backend, int device) {
    return backend == SoundBackend::Sdl ? openSdlSoundDriver(device) : openHeadlessSoundDriver(device);
}

namespace {

class MemorySoundSource : public SoundSource {
public:
    explicit MemorySoundSource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::size_t read(void* buffer, std::size_t count) override {
        const std::size_t left = bytes_.size() - position_;
        const std::size_t n = std::min(count, left);
        if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        return n;
    }
    bool seek(std::int64_t position) override {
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
