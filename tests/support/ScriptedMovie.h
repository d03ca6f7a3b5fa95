#pragma once
// A scripted stand-in for the movie layer: a movie is a data file whose
// bytes name a script (its size, frames, timing, changed rectangles and
// sound); the movie records what was asked of it.

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/movie/Movie.h"

namespace testsupport {

struct MovieScript {
    int width = 640;
    int height = 480;
    int frames = 3;
    int frameMs = 100;
    /// The rectangles each frame changes; missing frames change everything.
    std::vector<std::vector<platform::MovieRect>> rects;
    bool withSound = true;
    /// The byte every copied pixel gets.
    std::uint8_t fill = 0x5A;

    // What happened.
    int decoded = 0;
    std::vector<int> copiedTypes;
    std::vector<std::pair<int, int>> copiedAt;
    std::vector<bool> pauses;
    bool open = false;
};

class ScriptedMovie : public platform::Movie {
public:
    explicit ScriptedMovie(std::shared_ptr<MovieScript> script) : script_(std::move(script)) {
        script_->open = true;
        if (script_->withSound) {
            // A short silent PCM WAV image: 8-bit mono at 8000 Hz.
            const char header[] =
                "RIFF\x2c\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00"
                "\x40\x1f\x00\x00\x01\x00\x08\x00"
                "data\x08\x00\x00\x00";
            sound_.assign(header, header + 44);
            sound_.insert(sound_.end(), 8, 0x80);
        }
    }
    ~ScriptedMovie() override { script_->open = false; }

    int width() const override { return script_->width; }
    int height() const override { return script_->height; }
    int frameNumber() const override { return frame_; }
    int frameCount() const override { return script_->frames; }
    bool wait(std::int64_t nowMs) override {
        if (paused_) return true;
        if (!started_) {
            started_ = true;
            startMs_ = nowMs;
        }
        return advance_ && nowMs - startMs_ < static_cast<std::int64_t>(frame_) * script_->frameMs;
    }
    void decodeFrame() override {
        if (!advance_) return;
        advance_ = false;
        ++frame_;
        ++script_->decoded;
    }
    bool copyToBuffer(std::uint8_t* pixels, std::ptrdiff_t pitch, int bufferWidth, int bufferHeight, int x, int y,
                      int surfaceType) override {
        script_->copiedTypes.push_back(surfaceType);
        script_->copiedAt.emplace_back(x, y);
        const int bytes = surfaceType == platform::kMovieSurface32 ? 4 : 2;
        const int left = std::max(0, x), top = std::max(0, y);
        const int right = std::min(bufferWidth, x + script_->width);
        const int bottom = std::min(bufferHeight, y + script_->height);
        for (int row = top; row < bottom; ++row)
            if (right > left) std::memset(pixels + row * pitch + left * bytes, script_->fill, (right - left) * bytes);
        return true;
    }
    std::vector<platform::MovieRect> changedRects() override {
        const std::size_t index = static_cast<std::size_t>(frame_ - 1);
        if (index < script_->rects.size()) return script_->rects[index];
        return {platform::MovieRect{0, 0, script_->width, script_->height}};
    }
    void nextFrame() override { advance_ = true; }
    void pause(bool paused, std::int64_t nowMs) override {
        script_->pauses.push_back(paused);
        if (paused == paused_) return;
        paused_ = paused;
        if (paused)
            pausedAt_ = nowMs;
        else
            startMs_ += nowMs - pausedAt_;
    }
    const std::vector<std::uint8_t>& soundWav() const override { return sound_; }

private:
    std::shared_ptr<MovieScript> script_;
    std::vector<std::uint8_t> sound_;
    int frame_ = 0;
    bool advance_ = true;
    bool started_ = false;
    bool paused_ = false;
    std::int64_t startMs_ = 0;
    std::int64_t pausedAt_ = 0;
};

/// Scripts by the bytes of their files; other bytes do not open.
class MovieScripts {
public:
    std::shared_ptr<MovieScript> add(const std::string& bytes, MovieScript script = {}) {
        auto shared = std::make_shared<MovieScript>(std::move(script));
        scripts_[bytes] = shared;
        return shared;
    }
    std::unique_ptr<platform::Movie> open(const std::uint8_t* data, std::size_t size) {
        const auto found = scripts_.find(std::string(reinterpret_cast<const char*>(data), size));
        if (found == scripts_.end()) return nullptr;
        return std::make_unique<ScriptedMovie>(found->second);
    }

private:
    std::map<std::string, std::shared_ptr<MovieScript>> scripts_;
};

}  // namespace testsupport
