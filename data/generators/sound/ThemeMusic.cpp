// Writes the themes the title menu and the world map play in turn, each
// once with a pause between, and the quiet theme the starter missions play
// between battles: four bars of held chords under a slow melody and a bass,
// the menus' over a soft drum, the world map's with a walking bass and a
// shaker, the missions' over wind. They go under music/gui/ and
// music/mission/ with the names the music asks for. Mixed at half the
// sounds' rate: held chords need no more, and the files stay small. The
// player recognises WAV data by its content.
//
//   make_theme_music <data folder>          writes <data folder>/music/gui/MX_*.mp3 and music/mission/calm*.mp3
//   make_theme_music --check <data folder>  exit 0 when they are current
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "MusicShapes.h"

namespace {

using musicshapes::attack;
using musicshapes::glidePhase;
using musicshapes::Mix;
using musicshapes::Noise;
using musicshapes::noiseSamples;
using musicshapes::noteHz;
using soundshapes::kPi;

constexpr int kThemeRate = soundshapes::kRate / 2;
constexpr int kRest = -100;

struct Chord {
    /// Semitones from the theme's root.
    int offset;
    bool minor;
};

struct Theme {
    const char* fileName;
    int beatsPerMinute;
    /// The chords' reference note (MIDI number); the melody sounds an octave above.
    int root;
    std::array<Chord, 4> chords;
    /// A quarter note each, semitones over the melody's root; kRest rests.
    std::array<int, 16> melody;
    /// Eighth notes of root and fifth and a shaker, for travelling.
    bool walking;
    /// A soft drum at each bar's start.
    bool pulse;
    /// Wind under everything, and a bass only at each bar's start.
    bool wind;
    std::uint32_t seed;
};

// clang-format off
const Theme kThemes[] = {
    {"gui/MX_ENV_MENU_MAIN1.mp3", 76, 57, {{{0, true}, {-4, false}, {3, false}, {-2, false}}},
     {0, 3, 7, 5, 3, 0, -4, 0, 7, 3, 7, 12, 10, 5, 2, kRest}, false, true, false, 5},
    {"gui/MX_ENV_MENU_MAIN2.mp3", 70, 62, {{{0, true}, {-4, false}, {3, false}, {-2, false}}},
     {7, 5, 3, 0, -4, -2, 0, 3, 3, 7, 12, 10, 7, 5, 2, 0}, false, true, false, 7},
    {"gui/MX_MENU_WORLDMAP1.mp3", 96, 64, {{{0, true}, {-4, false}, {3, false}, {-2, false}}},
     {0, 3, 7, 10, 8, 7, 3, 0, 3, 7, 10, 15, 14, 10, 7, 2}, true, true, false, 13},
    {"gui/MX_MENU_WORLDMAP2.mp3", 104, 55, {{{0, false}, {-3, true}, {5, false}, {7, false}}},
     {4, 7, 12, 11, 9, 7, 4, 2, 4, 5, 7, 9, 11, 12, 14, 12}, true, true, false, 17},
    // The missions' "calm", its two tracks drawn in turn at random.
    {"mission/calm1.mp3", 60, 50, {{{0, true}, {-2, false}, {-4, false}, {-2, false}}},
     {kRest, 7, kRest, 5, kRest, 3, kRest, kRest, kRest, 2, kRest, 3, 5, kRest, kRest, kRest}, false, false, true, 19},
    {"mission/calm2.mp3", 56, 57, {{{0, true}, {-2, false}, {-4, false}, {-5, false}}},
     {kRest, kRest, 12, 10, kRest, 8, kRest, 7, kRest, kRest, 5, 3, kRest, 2, kRest, kRest}, false, false, true, 23},
};
// clang-format on

double secondsOf(int frame) { return musicshapes::secondsOf(frame, kThemeRate); }

/// A held chord tone: three sines a little apart, swelling in and fading at its end.
double padTone(double t, double hz, double length) {
    const double swell = std::min(1.0, t / 0.4);
    const double fade = std::min(1.0, std::max(0.0, (length - t) / 0.5));
    const double s = std::sin(2 * kPi * hz * t) + 0.6 * std::sin(2 * kPi * hz * 1.003 * t) +
                     0.6 * std::sin(2 * kPi * hz * 0.997 * t);
    return s * swell * fade;
}

/// A melody note: a sine with its octave, a soft start and a long decay.
double melodyNote(double t, double hz) {
    const double rise = std::min(1.0, t / 0.02);
    return (std::sin(2 * kPi * hz * t) + 0.3 * std::sin(4 * kPi * hz * t)) * std::exp(-t * 2.2) * rise;
}

double bassNote(double t, double hz) { return std::sin(2 * kPi * hz * t) * std::exp(-t * 3.0) * attack(t); }

/// A soft low drum at each bar's start.
double pulse(double t) { return std::sin(glidePhase(t, 58.0, 30.0, 18.0)) * std::exp(-t * 7.0) * attack(t); }

std::vector<std::int16_t> themeOf(const Theme& theme) {
    const int beat = kThemeRate * 60 / theme.beatsPerMinute;
    const int bar = 4 * beat;
    // Two seconds after the last bar for the held notes to die away.
    const int frames = 4 * bar + 2 * kThemeRate;
    Mix mix(frames, false);
    Noise noise(theme.seed);
    for (int b = 0; b < 4; ++b) {
        const Chord& chord = theme.chords[static_cast<std::size_t>(b)];
        const int chordRoot = theme.root + chord.offset;
        const int start = b * bar;
        // The last chord is held into the tail.
        const int length = b == 3 ? bar + 2 * kThemeRate : bar + beat / 2;
        const double seconds = secondsOf(length);
        for (const int interval : {0, chord.minor ? 3 : 4, 7, 12}) {
            const double hz = noteHz(chordRoot + interval);
            mix.add(start, length, [hz, seconds](int i) { return 0.07 * padTone(secondsOf(i), hz, seconds); });
        }
        if (theme.pulse) mix.add(start, kThemeRate, [](int i) { return 0.35 * pulse(secondsOf(i)); });
        const double bassRoot = noteHz(chordRoot - 24);
        const double bassFifth = noteHz(chordRoot - 17);
        const int bassNotes = theme.walking ? 8 : theme.wind ? 1 : 4;
        for (int step = 0; step < bassNotes; ++step) {
            const int at = start + step * (theme.walking ? beat / 2 : beat);
            const double hz = theme.walking && step % 2 == 1 ? bassFifth : bassRoot;
            mix.add(at, beat, [hz](int i) { return 0.3 * bassNote(secondsOf(i), hz); });
            if (theme.walking) {
                const int length = kThemeRate / 25;
                const std::vector<double> hiss = noiseSamples(noise, static_cast<std::size_t>(length) + 1);
                const double level = step % 2 == 1 ? 0.06 : 0.035;
                mix.add(at, length, [&hiss, level](int i) {
                    const auto k = static_cast<std::size_t>(i);
                    return level * (hiss[k + 1] - hiss[k]) * std::exp(-secondsOf(i) * 60.0);
                });
            }
        }
        for (int q = 0; q < 4; ++q) {
            const int note = theme.melody[static_cast<std::size_t>(4 * b + q)];
            if (note == kRest) continue;
            const double hz = noteHz(theme.root + 12 + note);
            // The last note rings on.
            const int length = b == 3 && q == 3 ? 2 * kThemeRate : 2 * beat;
            mix.add(start + q * beat, length, [hz](int i) { return 0.22 * melodyNote(secondsOf(i), hz); });
        }
    }
    if (theme.wind) {
        // Noise through a low-pass, swelling and ebbing slowly.
        double low = 0.0;
        mix.add(0, frames, [&noise, &low](int i) {
            low += 0.12 * (noise.next() - low);
            const double t = secondsOf(i);
            return 0.5 * low * (0.6 + 0.4 * std::sin(2 * kPi * 0.11 * t)) * std::min(1.0, t / 2.0);
        });
    }
    return mix.finish(0.7, kThemeRate * 3 / 2);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<soundshapes::GeneratedFile> files;
    for (const Theme& theme : kThemes)
        files.push_back({theme.fileName, soundshapes::wavOfSamples(themeOf(theme), kThemeRate)});
    return soundshapes::writeOrCheck(argc, argv, "make_theme_music", files, "music");
}
