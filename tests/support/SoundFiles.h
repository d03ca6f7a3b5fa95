#pragma once
// Small sound files made in tests: PCM WAVs of tones or silence, an IMA ADPCM
// WAV of silence, and bare mp3 streams of silent layer III frames.

#include <cmath>
#include <cstdint>
#include <string>

#include "tests/support/ByteBuilder.h"

namespace testsupport {

/// A 16-bit PCM WAV of frames frames; every channel plays a sine of the
/// frequency at the amplitude (0 for silence).
inline std::string pcmWav(int channels, int rate, int frames, double frequency = 440.0, double amplitude = 8000.0) {
    const auto block = static_cast<std::uint32_t>(channels * 2);
    const auto dataBytes = static_cast<std::uint32_t>(frames) * block;
    ByteBuilder b;
    b.raw("RIFF").u32(36 + dataBytes).raw("WAVE");
    b.raw("fmt ").u32(16).u16(1).u16(static_cast<std::uint16_t>(channels)).u32(static_cast<std::uint32_t>(rate));
    b.u32(static_cast<std::uint32_t>(rate) * block).u16(static_cast<std::uint16_t>(block)).u16(16);
    b.raw("data").u32(dataBytes);
    for (int i = 0; i < frames; ++i) {
        const double value = amplitude * std::sin(2.0 * 3.141592653589793 * frequency * i / rate);
        for (int c = 0; c < channels; ++c) b.i16(static_cast<std::int16_t>(std::lround(value)));
    }
    return b.str();
}

/// A mono IMA ADPCM WAV of silent 256-byte blocks (505 frames each); its
/// data chunk claims dataClaim bytes when that is not 0 (a file cut short).
inline std::string imaAdpcmWav(int rate, int blocks, std::uint32_t dataClaim = 0) {
    constexpr std::uint16_t kBlock = 256;
    constexpr std::uint16_t kFramesPerBlock = 505;
    const std::uint32_t dataBytes = std::uint32_t{kBlock} * static_cast<std::uint32_t>(blocks);
    ByteBuilder b;
    b.raw("RIFF").u32(4 + 28 + 12 + 8 + dataBytes).raw("WAVE");
    b.raw("fmt ").u32(20).u16(0x11).u16(1).u32(static_cast<std::uint32_t>(rate));
    b.u32(static_cast<std::uint32_t>(rate) * kBlock / kFramesPerBlock).u16(kBlock).u16(4).u16(2).u16(kFramesPerBlock);
    b.raw("fact").u32(4).u32(std::uint32_t{kFramesPerBlock} * static_cast<std::uint32_t>(blocks));
    b.raw("data").u32(dataClaim != 0 ? dataClaim : dataBytes);
    b.fill(dataBytes, 0);
    return b.str();
}

/// A bare mp3 of silent MPEG-2.5 layer III frames at 8 kbit/s and 8000 Hz,
/// mono: 72 bytes hold 576 frames, the most sound per byte an mp3 carries.
inline std::string lowRateMp3(int frames) {
    ByteBuilder b;
    for (int i = 0; i < frames; ++i) {
        b.u8(0xFF).u8(0xE3).u8(0x18).u8(0xC4);
        b.fill(68, 0);
    }
    return b.str();
}

/// A bare mp3 stream of silent MPEG-1 layer III frames at 128 kbit/s and
/// 44100 Hz (417 bytes, 1152 frames each), optionally behind an ID3v2 tag.
inline std::string silentMp3(int frames, bool mono, bool withTag = false) {
    ByteBuilder b;
    if (withTag) b.raw("ID3").u8(3).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0x10).fill(0x10, 0);
    for (int i = 0; i < frames; ++i) {
        b.u8(0xFF).u8(0xFB).u8(0x90).u8(mono ? 0xC4 : 0x44);
        b.fill(413, 0);
    }
    return b.str();
}

}  // namespace testsupport
