// Writes the starter interface sounds: short tones as 16-bit mono PCM WAVs
// under sound/game/. With --check, compares the files already in the folder
// with what it would write and fails when any differs or is missing.
//
//   make_starter_sounds <data folder>          writes <data folder>/sound/game/*.wav
//   make_starter_sounds --check <data folder>  exit 0 when they are current
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.141592653589793;

/// One tone: a sine gliding from one frequency to another, with a short
/// attack and a decay to silence, so no click starts or ends it.
struct Tone {
    const char* name;
    double startHz;
    double endHz;
    int milliseconds;
    double level;
};

const Tone kTones[] = {
    {"BUTN_BigRed.wav", 520, 390, 120, 0.45},  {"BUTN_InGame2.wav", 700, 700, 70, 0.35},
    {"BUTN_SmallRed.wav", 880, 660, 90, 0.40}, {"BUTN_Number.wav", 990, 990, 50, 0.30},
    {"BUTN_Text.wav", 1320, 1320, 35, 0.25},   {"BUTN_PullDown.wav", 600, 900, 80, 0.30},
    {"guiTabPress.wav", 760, 640, 60, 0.30},   {"endTurn.wav", 660, 330, 300, 0.40},
    {"yourTurn.wav", 440, 880, 300, 0.40},     {"levelup.wav", 523, 1046, 450, 0.40},
    {"BUTN_Slider.wav", 1100, 1000, 30, 0.25}, {"BUTN_CheckBox.wav", 820, 1040, 45, 0.30},
};

void put16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

/// The WAV file of a tone; the samples are rounded from double-precision sines.
std::string wavOf(const Tone& tone) {
    const int frames = kRate * tone.milliseconds / 1000;
    const int attack = kRate / 200;  // 5 ms
    std::string pcm;
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / frames;
        const double hz = tone.startHz + (tone.endHz - tone.startHz) * t;
        phase += 2 * kPi * hz / kRate;
        double envelope = (1 - t) * (1 - t);
        if (i < attack) envelope *= static_cast<double>(i) / attack;
        const long value = std::lround(std::sin(phase) * envelope * tone.level * 32767);
        put16(pcm, static_cast<std::uint32_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(value))));
    }
    std::string out = "RIFF";
    put32(out, static_cast<std::uint32_t>(36 + pcm.size()));
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);
    put16(out, 1);
    put32(out, kRate);
    put32(out, kRate * 2);
    put16(out, 2);
    put16(out, 16);
    out += "data";
    put32(out, static_cast<std::uint32_t>(pcm.size()));
    return out + pcm;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: %s [--check] <data folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[argc - 1]) / "sound" / "game";
    if (!check) std::filesystem::create_directories(folder);
    int failures = 0;
    for (const Tone& tone : kTones) {
        const std::string bytes = wavOf(tone);
        const std::filesystem::path path = folder / tone.name;
        if (check) {
            if (!std::filesystem::exists(path) || readFile(path) != bytes) {
                std::fprintf(stderr, "%s is not current: run make_starter_sounds on the data folder\n",
                             path.string().c_str());
                ++failures;
            }
            continue;
        }
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
