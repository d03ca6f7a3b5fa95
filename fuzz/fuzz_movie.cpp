// Movie files from outside bytes: open, then decode and convert every frame
// to the end, into a buffer smaller than the movie so the clipping is tried
// too; the sound image must be a PCM WAV within its cap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/movie/Movie.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto movie = platform::openMovie(data, size);
    if (!movie) return 0;
    if (movie->width() <= 0 || movie->height() <= 0 || movie->width() > platform::kMaxMovieSide ||
        movie->height() > platform::kMaxMovieSide)
        std::abort();
    const auto& sound = movie->soundWav();
    if (!sound.empty() && (sound.size() < 44 || std::memcmp(sound.data(), "RIFF", 4) != 0 ||
                           sound.size() > platform::kMaxMovieSoundBytes + 44))
        std::abort();
    constexpr int kWidth = 64;
    constexpr int kHeight = 48;
    const int types[] = {platform::kMovieSurface32, platform::kMovieSurface565, platform::kMovieSurface555};
    std::vector<std::uint8_t> screen(kWidth * kHeight * 4);
    // Frames past a bound prove nothing more.
    for (int frame = 0; frame < 200 && movie->frameNumber() < movie->frameCount(); ++frame) {
        const int before = movie->frameNumber();
        movie->decodeFrame();
        if (movie->frameNumber() != before + 1) break;
        const int type = types[frame % 3];
        movie->copyToBuffer(screen.data(), kWidth * 4, kWidth, kHeight, (kWidth - movie->width()) / 2,
                            (kHeight - movie->height()) / 2, type);
        for (const platform::MovieRect& r : movie->changedRects())
            if (r.left < 0 || r.top < 0 || r.left + r.width > movie->width() || r.top + r.height > movie->height())
                std::abort();
        movie->nextFrame();
    }
    return 0;
}
