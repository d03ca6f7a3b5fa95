#pragma once
// The starter clip: an AVI of run-length 8-bit frames and 16-bit PCM sound,
// written byte by byte so the committed file is the same on every machine.
// Four coloured quarters with a yellow square crossing the middle.

#include <cstdint>
#include <string>

namespace starterclip {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFramesPerSecond = 10;
constexpr int kFrameCount = 30;
constexpr int kSampleRate = 22050;
constexpr int kSquareSide = 32;

/// Colours as 0xRRGGBB: the quarters (top left, top right, bottom left,
/// bottom right) and the moving square.
constexpr std::uint32_t kTopLeft = 0xFF0000;
constexpr std::uint32_t kTopRight = 0x00FF00;
constexpr std::uint32_t kBottomLeft = 0x0000FF;
constexpr std::uint32_t kBottomRight = 0xFFFFFF;
constexpr std::uint32_t kSquare = 0xFFFF00;

/// Left edge of the square in frame index (0-based); it moves 8 pixels a frame.
constexpr int squareLeft(int frame) { return 8 * frame; }
/// Top edge of the square: across the middle line.
constexpr int kSquareTop = kHeight / 2 - kSquareSide / 2;

/// The whole clip file.
std::string clipBytes();

/// How the frames are stored: run-length 8-bit with a palette (the
/// starter clip's), or plain 24-bit pixels.
enum class FrameKind { RunLength8, Plain24 };

/// The clip with the given size and frame count (tests and fuzz seeds want smaller ones).
std::string clipBytes(int width, int height, int frames, FrameKind kind = FrameKind::RunLength8);

/// A movie file of the starter data: its name under "movie/" and its clip.
struct MovieFile {
    const char* name;
    int width;
    int height;
    int frames;
};

/// Every movie the starter data holds: the starter clip, and a second each
/// of the same picture at half its size for the title menu's intro play
/// list (the names are what the game asks for; the content is an AVI, which
/// the movie layer tells by its bytes), and the starter campaign's ferry
/// film, two seconds at half size, which the wrist computer's archives keep.
inline constexpr MovieFile kMovieFiles[] = {
    {"starter.avi", kWidth, kHeight, kFrameCount},
    {"intro.bik", kWidth / 2, kHeight / 2, kFramesPerSecond},
    {"ss00.bik", kWidth / 2, kHeight / 2, kFramesPerSecond},
    {"ferry.avi", kWidth / 2, kHeight / 2, 2 * kFramesPerSecond},
};

}  // namespace starterclip
