/*
 * Builds an AVI file in memory as nested strings, innermost first, because each chunk states its
 * size ahead of its body. clipBytes encodes the pictures first, since the headers need the largest
 * one's size, then writes the headers, the interleaved picture and sound chunks, and the index.
 * Both picture encoders ask pixelIndex for each pixel, so the run-length and plain forms show the
 * same scene. Nothing is kept between calls; the bytes depend on the arguments and the header's
 * constants alone.
 */
#include "StarterClip.h"

#include <vector>

namespace starterclip {
namespace {

// Low byte first, whatever the host's byte order: 0x1234 becomes 34 12. Bits above the low sixteen
// are dropped.
void put16(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Exactly four characters are read, so a shorter tag must be padded with spaces, as "AVI " is.
void putTag(std::string& out, const char* tag) { out.append(tag, 4); }

/// A chunk: tag, size, body, and a pad byte to keep chunks on even offsets.
std::string chunk(const char* tag, const std::string& body) {
    std::string out;
    putTag(out, tag);
    // The size leaves out the pad byte: a 3-byte body is stored with size 3 but takes 12 bytes in
    // all.
    put32(out, static_cast<std::uint32_t>(body.size()));
    out += body;
    if (body.size() % 2 != 0) out.push_back('\0');
    return out;
}

// The kind is part of the body, so the stated size is four more than that of the chunks inside.
std::string list(const char* kind, const std::string& body) {
    std::string inner;
    putTag(inner, kind);
    inner += body;
    return chunk("LIST", inner);
}

// Palette indices of the colours.
constexpr std::uint8_t kIndexTopLeft = 1;
constexpr std::uint8_t kIndexTopRight = 2;
constexpr std::uint8_t kIndexBottomLeft = 3;
constexpr std::uint8_t kIndexBottomRight = 4;
constexpr std::uint8_t kIndexSquare = 5;

// Tests the square before the quarters, so it covers them. With an odd width or height the middle
// column or row falls in the right or lower half.
std::uint8_t pixelIndex(int width, int height, int frame, int x, int y) {
    // A picture lower than the square shrinks it to the picture's height, which keeps top from
    // going negative.
    const int side = height < kSquareSide ? height : kSquareSide;
    const int top = height / 2 - side / 2;
    // The square starts again at the left before it would leave the picture: at width 160 the
    // modulus is 128, so frame 15 has it at 120 and frame 16 at 0. A picture no wider than the
    // square uses modulus 1, which holds it at 0.
    const int left = squareLeft(frame) % (width > side ? width - side : 1);
    if (x >= left && x < left + side && y >= top && y < top + side) return kIndexSquare;
    const bool upper = y < height / 2;
    const bool leftHalf = x < width / 2;
    if (upper) return leftHalf ? kIndexTopLeft : kIndexTopRight;
    return leftHalf ? kIndexBottomLeft : kIndexBottomRight;
}

/// One frame in 8-bit run-length form: rows bottom up, runs of at most 255,
/// an end of line after each row and an end of picture.
std::string encodeFrame(int width, int height, int frame) {
    std::string out;
    for (int y = height - 1; y >= 0; --y) {
        int x = 0;
        while (x < width) {
            const std::uint8_t colour = pixelIndex(width, height, frame, x, y);
            // A run starts at 1 and so is never zero; a zero count would be read as an escape
            // code.
            int run = 1;
            while (x + run < width && run < 255 && pixelIndex(width, height, frame, x + run, y) == colour) ++run;
            out.push_back(static_cast<char>(run));
            out.push_back(static_cast<char>(colour));
            x += run;
        }
        out.push_back('\0');
        // The last row written, y 0, gets the end of picture (0, 1) in place of its end of line
        // (0, 0).
        out.push_back(y == 0 ? '\1' : '\0');
    }
    return out;
}

/// One frame's share of a 440 Hz triangle tone (integer maths: the bytes
/// must not depend on a maths library).
std::string soundFor(int frame, int samplesPerFrame) {
    std::string out;
    // Integer division gives 50 samples a period, and so a half of 25.
    constexpr int kPeriod = kSampleRate / 440;
    constexpr int kAmplitude = 6000;
    for (int i = 0; i < samplesPerFrame; ++i) {
        // Counting from the clip's start keeps the wave unbroken between frames: with 2205 samples
        // a frame, frame 1 begins at t = 5.
        const int t = (frame * samplesPerFrame + i) % kPeriod;
        const int half = kPeriod / 2;
        const int ramp = t < half ? t : kPeriod - t;
        // Multiplying before dividing keeps the precision: ramp 0 gives -6000, ramp 1 gives -5520
        // and ramp 25 gives 6000.
        const int value = -kAmplitude + 2 * kAmplitude * ramp / half;
        put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(value)));
    }
    return out;
}

/// One frame of plain 24-bit pixels (blue, green, red), rows bottom up,
/// each padded to four bytes.
std::string plainFrame(int width, int height, int frame) {
    // The order must match the kIndex constants, as in paletteBytes, since pixelIndex's result
    // picks the entry.
    const std::uint32_t colours[] = {0x000000, kTopLeft, kTopRight, kBottomLeft, kBottomRight, kSquare};
    std::string out;
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t rgb = colours[pixelIndex(width, height, frame, x, y)];
            out.push_back(static_cast<char>(rgb & 0xFF));
            out.push_back(static_cast<char>((rgb >> 8) & 0xFF));
            out.push_back(static_cast<char>((rgb >> 16) & 0xFF));
        }
        while (out.size() % 4 != 0) out.push_back('\0');
    }
    return out;
}

// Gives 256 entries of four bytes, blue first, with black in the entries no pixel uses.
std::string paletteBytes() {
    const std::uint32_t colours[] = {0x000000, kTopLeft, kTopRight, kBottomLeft, kBottomRight, kSquare};
    std::string out;
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t rgb = i < 6 ? colours[i] : 0;
        out.push_back(static_cast<char>(rgb & 0xFF));
        out.push_back(static_cast<char>((rgb >> 8) & 0xFF));
        out.push_back(static_cast<char>((rgb >> 16) & 0xFF));
        out.push_back('\0');
    }
    return out;
}

}  // namespace

std::string clipBytes() { return clipBytes(kWidth, kHeight, kFrameCount); }

std::string clipBytes(int width, int height, int frames, FrameKind kind) {
    const bool plain = kind == FrameKind::Plain24;
    const int samplesPerFrame = kSampleRate / kFramesPerSecond;
    const std::uint32_t soundBytesPerFrame = static_cast<std::uint32_t>(samplesPerFrame) * 2;

    std::vector<std::string> pictures;
    std::uint32_t largest = 0;
    for (int f = 0; f < frames; ++f) {
        pictures.push_back(plain ? plainFrame(width, height, f) : encodeFrame(width, height, f));
        if (pictures.back().size() > largest) largest = static_cast<std::uint32_t>(pictures.back().size());
    }

    std::string mainHeader;
    // Microseconds per frame: 100000 at 10 frames a second.
    put32(mainHeader, 1000000 / kFramesPerSecond);
    // Upper bound on the bytes per second, as if each picture were as big as the largest.
    put32(mainHeader, largest * kFramesPerSecond + soundBytesPerFrame * kFramesPerSecond);
    put32(mainHeader, 0);
    put32(mainHeader, 0x10);  // has an index
    put32(mainHeader, static_cast<std::uint32_t>(frames));
    put32(mainHeader, 0);
    put32(mainHeader, 2);
    put32(mainHeader, largest);
    put32(mainHeader, static_cast<std::uint32_t>(width));
    put32(mainHeader, static_cast<std::uint32_t>(height));
    for (int i = 0; i < 4; ++i) put32(mainHeader, 0);

    std::string videoHeader;
    putTag(videoHeader, "vids");
    if (plain)
        put32(videoHeader, 0);
    else
        putTag(videoHeader, "mrle");
    put32(videoHeader, 0);
    put16(videoHeader, 0);
    put16(videoHeader, 0);
    put32(videoHeader, 0);
    // Scale 1 under the rate on the next line gives the frames per second.
    put32(videoHeader, 1);
    put32(videoHeader, kFramesPerSecond);
    put32(videoHeader, 0);
    put32(videoHeader, static_cast<std::uint32_t>(frames));
    put32(videoHeader, largest);
    put32(videoHeader, 0xFFFFFFFFu);
    put32(videoHeader, 0);
    put16(videoHeader, 0);
    put16(videoHeader, 0);
    put16(videoHeader, static_cast<std::uint32_t>(width));
    put16(videoHeader, static_cast<std::uint32_t>(height));

    std::string videoFormat;
    put32(videoFormat, 40);
    put32(videoFormat, static_cast<std::uint32_t>(width));
    put32(videoFormat, static_cast<std::uint32_t>(height));
    put16(videoFormat, 1);
    put16(videoFormat, plain ? 24 : 8);
    put32(videoFormat, plain ? 0 : 1);  // plain, or 8-bit run-length
    put32(videoFormat, largest);
    put32(videoFormat, 0);
    put32(videoFormat, 0);
    put32(videoFormat, plain ? 0 : 256);
    put32(videoFormat, 0);
    // The palette directly follows the 40-byte header and must hold the 256 colours declared
    // above, making this format 1064 bytes long.
    if (!plain) videoFormat += paletteBytes();

    std::string soundHeader;
    putTag(soundHeader, "auds");
    put32(soundHeader, 0);
    put32(soundHeader, 0);
    put16(soundHeader, 0);
    put16(soundHeader, 0);
    put32(soundHeader, 0);
    // Scale 2 under a rate in bytes per second counts the stream in 16-bit samples, the unit of
    // the length below.
    put32(soundHeader, 2);
    put32(soundHeader, kSampleRate * 2);
    put32(soundHeader, 0);
    put32(soundHeader, static_cast<std::uint32_t>(samplesPerFrame * frames));
    put32(soundHeader, soundBytesPerFrame);
    put32(soundHeader, 0xFFFFFFFFu);
    put32(soundHeader, 2);
    for (int i = 0; i < 4; ++i) put16(soundHeader, 0);

    std::string soundFormat;
    put16(soundFormat, 1);  // PCM
    put16(soundFormat, 1);
    put32(soundFormat, kSampleRate);
    put32(soundFormat, kSampleRate * 2);
    put16(soundFormat, 2);
    put16(soundFormat, 16);

    const std::string headers =
        list("hdrl", chunk("avih", mainHeader) + list("strl", chunk("strh", videoHeader) + chunk("strf", videoFormat)) +
                         list("strl", chunk("strh", soundHeader) + chunk("strf", soundFormat)));

    // Picture and sound chunks interleaved; index offsets count from the "movi" tag.
    std::string movieBody;
    std::string index;
    for (int f = 0; f < frames; ++f) {
        const std::string picture = chunk("00dc", pictures[f]);
        putTag(index, "00dc");
        put32(index, 0x10);
        // Taken before the chunk is appended, so it points at the chunk's own tag; the 4 is the
        // "movi" tag. The first picture is at 4, and if it has 100 bytes its sound is at 112.
        put32(index, static_cast<std::uint32_t>(4 + movieBody.size()));
        put32(index, static_cast<std::uint32_t>(pictures[f].size()));
        movieBody += picture;
        const std::string sound = soundFor(f, samplesPerFrame);
        putTag(index, "01wb");
        put32(index, 0x10);
        put32(index, static_cast<std::uint32_t>(4 + movieBody.size()));
        put32(index, static_cast<std::uint32_t>(sound.size()));
        movieBody += chunk("01wb", sound);
    }

    std::string body;
    putTag(body, "AVI ");
    body += headers;
    body += list("movi", movieBody);
    body += chunk("idx1", index);
    return chunk("RIFF", body);
}

}  // namespace starterclip
