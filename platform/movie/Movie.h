#pragma once
// The movie layer: a movie file in memory, demuxed and decoded a frame at a
// time, each frame converted into a screen buffer's layout. The container is
// recognised from the bytes. The sound is decoded whole at open, as a PCM
// WAV image the caller plays on a sample of its own.
//
// Time is what the caller says it is (milliseconds of its clock), so a
// stepped clock decides when frames are due.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

/// Buffer layouts a frame can be copied into.
inline constexpr int kMovieSurface32 = 3;    // 8-8-8 in 32 bits: 0xff0000, 0xff00, 0xff
inline constexpr int kMovieSurface555 = 9;   // 16 bits: 0x7c00, 0x3e0, 0x1f
inline constexpr int kMovieSurface565 = 10;  // 16 bits: 0xf800, 0x7e0, 0x1f

/// Movies wider or taller than this are refused before any frame is made.
inline constexpr int kMaxMovieSide = 4096;
/// Decoded sound longer than this is refused (the cap of sound files).
inline constexpr std::size_t kMaxMovieSoundBytes = std::size_t{64} << 20;

struct MovieRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

class Movie {
public:
    virtual ~Movie() = default;

    virtual int width() const = 0;
    virtual int height() const = 0;
    /// Frames decoded so far: 1 once the first frame is decoded.
    virtual int frameNumber() const = 0;
    /// Frames in the movie; a count the header overstated shrinks to the
    /// last frame there is once the end is seen.
    virtual int frameCount() const = 0;
    /// True while the next frame is not yet due at nowMs; the first call starts the clock.
    virtual bool wait(std::int64_t nowMs) = 0;
    /// Decodes the frame that is due (once per nextFrame).
    virtual void decodeFrame() = 0;
    /// Copies the decoded frame into the buffer at (x, y), clipped to the
    /// buffer's width and height; false for an unknown surface type.
    virtual bool copyToBuffer(std::uint8_t* pixels, std::ptrdiff_t pitch, int bufferWidth, int bufferHeight, int x,
                              int y, int surfaceType) = 0;
    /// The movie's rectangles the last copy changed.
    virtual std::vector<MovieRect> changedRects() = 0;
    /// Moves on: the next decodeFrame takes the following frame.
    virtual void nextFrame() = 0;
    /// Stops or restarts the clock; frames are not due while paused.
    virtual void pause(bool paused, std::int64_t nowMs) = 0;
    /// The movie's sound as a PCM WAV image; empty when it has none.
    virtual const std::vector<std::uint8_t>& soundWav() const = 0;
};

/// Opens a movie over bytes the caller keeps alive while the movie is open;
/// null when it cannot be decoded, is too large or has no picture.
std::unique_ptr<Movie> openMovie(const std::uint8_t* data, std::size_t size);

}  // namespace platform
