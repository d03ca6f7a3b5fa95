// Bounded sniffing of sound files: the WAV chunk walk and the first mp3 frames.
#include <cstring>

#include "platform/sound/Sound.h"

namespace platform {
namespace {

constexpr int kWavPcm = 1;
constexpr int kWavMsAdpcm = 2;
constexpr int kWavImaAdpcm = 0x11;
constexpr int kWavMpegLayer3 = 0x55;
constexpr int kWavExtensible = 0xFFFE;
constexpr int kMaxChunks = 64;
/// How far past the tag a first mp3 frame may start.
constexpr std::size_t kMp3SyncWindow = 4096;

// Assembled byte by byte, so p needs no alignment and the host's byte order does not matter.
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

int typeOfWavFormat(int format) {
    switch (format) {
        case kWavPcm:
            return 1;
        case kWavMsAdpcm:
        case kWavImaAdpcm:
            return 2;
        case kWavMpegLayer3:
            return 13;
        default:
            return 0;
    }
}

// Answers true for any WAV with a usable format chunk, even of unknown type, which keeps
// sniffSoundFile from trying it as mp3. info may be partly filled when the answer is false.
bool sniffWav(const std::uint8_t* bytes, std::size_t size, SoundFileInfo& info) {
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return false;
    std::size_t at = 12;
    bool haveFormat = false;
    // size - at cannot wrap: at starts at 12 and moves only by what is available.
    for (int chunk = 0; chunk < kMaxChunks && size - at >= 8; ++chunk) {
        const std::uint8_t* head = bytes + at;
        const std::uint32_t length = u32(head + 4);
        const std::size_t body = at + 8;
        const std::size_t available = size - body;
        if (std::memcmp(head, "fmt ", 4) == 0 && length >= 16 && available >= 16) {
            info.format = u16(head + 8);
            info.channels = u16(head + 10);
            // Masked so that the value stays non-negative as an int.
            info.sampleRate = static_cast<int>(u32(head + 12) & 0x7FFFFFFF);
            info.bytesPerSecond = u32(head + 16) & 0x7FFFFFFF;
            info.blockAlign = u16(head + 20);
            info.bits = u16(head + 22);
            // The extensible format keeps the real code in the first two bytes of its sub-format
            // field, 24 bytes into the chunk body.
            if (info.format == kWavExtensible && length >= 40 && available >= 40) info.format = u16(head + 32);
            haveFormat = true;
        } else if (std::memcmp(head, "data", 4) == 0) {
            info.dataOffset = static_cast<std::uint32_t>(body);
            // A data chunk longer than the file is cut to what is there, and said so:
            // decoders size their buffers from the claim.
            info.dataBytes = static_cast<std::uint32_t>(length < available ? length : available);
            info.dataCut = length > available;
            // The walk ends here, so a format chunk placed after the data is not seen and the file
            // is not taken for a WAV.
            break;
        }
        // Chunks are padded to an even length: a length of 5 moves on by 6.
        const std::size_t advance = std::size_t{length} + (length & 1u);
        if (advance > available) break;
        at = body + advance;
    }
    if (!haveFormat) return false;
    info.wav = true;
    info.type = info.channels > 0 ? typeOfWavFormat(info.format) : 0;
    return true;
}

struct Mp3Frame {
    int channels = 0;
    int sampleRate = 0;
    std::size_t length = 0;
};

/// The frame header at p (4 bytes), when it is a valid layer III header.
bool readMp3Frame(const std::uint8_t* p, Mp3Frame& frame) {
    static const int kBitratesV1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int kBitratesV2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    static const int kRates[4] = {44100, 48000, 32000, 0};
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
    const int version = (p[1] >> 3) & 3;  // 0: 2.5, 2: 2, 3: 1
    const int layer = (p[1] >> 1) & 3;    // 1: layer III
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    // Besides reserved values this refuses bit rate index 0, which names no rate to compute a
    // length from, and rate index 3, whose table entry of 0 would be a divisor below.
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return false;
    const bool mpeg1 = version == 3;
    const int bitrate = (mpeg1 ? kBitratesV1 : kBitratesV2)[bitrateIndex] * 1000;
    int rate = kRates[rateIndex];
    // kRates holds MPEG-1 rates; 44100 becomes 22050 for version 2 and 11025 for 2.5.
    if (version == 2) rate /= 2;
    if (version == 0) rate /= 4;
    const int padding = (p[2] >> 1) & 1;
    frame.sampleRate = rate;
    frame.channels = (p[3] >> 6) == 3 ? 1 : 2;
    // Whole division: 128 kbit/s at 44100 Hz gives 144 * 128000 / 44100 = 417 bytes, or 418 with
    // padding.
    frame.length = static_cast<std::size_t>((mpeg1 ? 144 : 72) * bitrate / rate + padding);
    return true;
}

bool sniffMp3(const std::uint8_t* bytes, std::size_t size, SoundFileInfo& info) {
    std::size_t start = 0;
    if (size >= 10 && std::memcmp(bytes, "ID3", 3) == 0) {
        // Each size byte carries seven bits, so a set top bit means the tag is malformed.
        if ((bytes[6] | bytes[7] | bytes[8] | bytes[9]) & 0x80) return false;
        const std::size_t tag =
            (std::size_t{bytes[6]} << 21) | (std::size_t{bytes[7]} << 14) | (std::size_t{bytes[8]} << 7) | bytes[9];
        // The size leaves out the 10-byte tag header and the 10-byte footer that flag 0x10
        // announces. Size bytes 0, 0, 2, 1 mean 257, so the search starts at 267 without a footer.
        start = 10 + tag + ((bytes[5] & 0x10) ? 10 : 0);
    }
    // A tag may claim more than the file holds; at < size is tested first so the subtraction
    // cannot wrap.
    for (std::size_t at = start; at < start + kMp3SyncWindow && at < size && size - at >= 4; ++at) {
        Mp3Frame frame;
        if (!readMp3Frame(bytes + at, frame)) continue;
        // Away from the start a lone sync pattern proves little: ask for a second frame.
        const std::size_t next = at + frame.length;
        Mp3Frame second;
        const bool secondFits = next <= size && size - next >= 4;
        // When the file ends before a second header would fit, a lone frame is accepted only right
        // at the start; otherwise the second header must be valid too.
        if (secondFits ? !readMp3Frame(bytes + next, second) : at != start) continue;
        info.type = 13;
        info.channels = frame.channels;
        info.sampleRate = frame.sampleRate;
        info.dataOffset = static_cast<std::uint32_t>(at);
        // Counts everything up to the end of the file, including whatever follows the last frame.
        info.dataBytes = static_cast<std::uint32_t>(size - at);
        return true;
    }
    return false;
}

}  // namespace

SoundFileInfo sniffSoundFile(const void* data, std::size_t size) {
    SoundFileInfo info;
    if (data == nullptr || size > kMaxSoundFileBytes) return info;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (sniffWav(bytes, size, info)) return info;
    // Clears what a failed WAV walk may have left, such as a data chunk found without a format
    // chunk.
    info = SoundFileInfo();
    sniffMp3(bytes, size, info);
    return info;
}

}  // namespace platform
