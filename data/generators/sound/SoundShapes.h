#pragma once
// Short generated sounds written as 16-bit mono PCM WAVs under sound/game/,
// and the main of a sound generator: with --check it compares the files
// already in the folder with what it would write and fails when any differs
// or is missing.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace soundshapes {

constexpr int kRate = 22050;
constexpr double kPi = 3.141592653589793;

/// A sine gliding from one frequency to another, mixed with noise, with a
/// short attack and a decay to silence, so no click starts or ends it.
struct SoundShape {
    std::string fileName;
    double startHz;
    double endHz;
    int milliseconds;
    double level;
    /// 0 a pure tone, 1 pure noise.
    double noise = 0.0;
    std::uint32_t seed = 0;
    /// Frames a second: long cries many of which lie in the tree take half.
    int rate = kRate;
};

inline void put16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

/// A 16-bit mono PCM WAV of the samples at the rate.
inline std::string wavOfSamples(const std::vector<std::int16_t>& samples, int rate = kRate) {
    std::string out = "RIFF";
    const auto dataBytes = static_cast<std::uint32_t>(2 * samples.size());
    put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);
    put16(out, 1);
    put32(out, static_cast<std::uint32_t>(rate));
    put32(out, static_cast<std::uint32_t>(rate) * 2);
    put16(out, 2);
    put16(out, 16);
    out += "data";
    put32(out, dataBytes);
    for (const std::int16_t sample : samples) put16(out, static_cast<std::uint16_t>(sample));
    return out;
}

/// The WAV file of a shape; samples are rounded from double-precision sines
/// and the noise comes from an integer generator, so the bytes never vary.
inline std::string wavOf(const SoundShape& shape) {
    const int rate = shape.rate;
    const int frames = rate * shape.milliseconds / 1000;
    const int attack = rate / 200;  // 5 ms
    std::uint32_t seed = shape.seed;
    std::vector<std::int16_t> samples;
    samples.reserve(static_cast<std::size_t>(frames));
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / frames;
        const double hz = shape.startHz + (shape.endHz - shape.startHz) * t;
        phase += 2 * kPi * hz / rate;
        seed = seed * 214013u + 2531011u;
        const double noise = static_cast<double>((seed >> 16) & 0x7FFF) / 16383.5 - 1.0;
        double envelope = (1 - t) * (1 - t);
        if (i < attack) envelope *= static_cast<double>(i) / attack;
        const double sample = (1 - shape.noise) * std::sin(phase) + shape.noise * noise;
        samples.push_back(static_cast<std::int16_t>(std::lround(sample * envelope * shape.level * 32767)));
    }
    return wavOfSamples(samples, rate);
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/// A file a generator writes: its name in the sub-folder (which may hold
/// folders) and its bytes.
struct GeneratedFile {
    std::string fileName;
    std::string bytes;
};

/// `tool [--check] <data folder>`: writes or checks every file under the
/// data folder's sub-folder.
inline int writeOrCheck(int argc, char** argv, const char* tool, const std::vector<GeneratedFile>& files,
                        const char* subfolder) {
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: %s [--check] <data folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[argc - 1]) / subfolder;
    if (!check) std::filesystem::create_directories(folder);
    int failures = 0;
    for (const GeneratedFile& file : files) {
        const std::filesystem::path path = folder / file.fileName;
        if (check) {
            if (!std::filesystem::exists(path) || readFile(path) != file.bytes) {
                std::fprintf(stderr, "%s is not current: run %s on the data folder\n", path.string().c_str(), tool);
                ++failures;
            }
            continue;
        }
        // A name may go down into folders of its own.
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

/// writeOrCheck over shapes, under the game's sounds by default.
inline int generateSounds(int argc, char** argv, const char* tool, const std::vector<SoundShape>& shapes,
                          const char* subfolder = "sound/game") {
    std::vector<GeneratedFile> files;
    files.reserve(shapes.size());
    for (const SoundShape& shape : shapes) files.push_back({shape.fileName, wavOf(shape)});
    return writeOrCheck(argc, argv, tool, files, subfolder);
}

}  // namespace soundshapes
