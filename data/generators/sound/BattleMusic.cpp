// Writes the battle music: for each of the nine threat classes a loop of two
// bars (drums, a bass line and an arpeggio over one chord) and the short sting
// that closes a battle, under music/battle/ with the names the mission music
// asks for. Notes are mixed into a ring the loop's length, so the tails of the
// last beats sound under the first and the loop joins without a seam. The
// player recognises WAV data by its content.
//
//   make_battle_music <data folder>          writes <data folder>/music/battle/MX_BA_*.mp3
//   make_battle_music --check <data folder>  exit 0 when they are current
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "MusicShapes.h"

namespace {

using musicshapes::attack;
using musicshapes::glidePhase;
using musicshapes::leadNote;
using musicshapes::Mix;
using musicshapes::Noise;
using musicshapes::noiseSamples;
using musicshapes::noteHz;
using musicshapes::oddHarmonics;
using musicshapes::secondsOf;
using soundshapes::kPi;
using soundshapes::kRate;

/// One threat class's music.
struct BattleTrack {
    const char* stem;
    int beatsPerMinute;
    /// The bass's key note (MIDI number).
    int root;
    /// Eighth notes of the bass, semitones over the root.
    std::array<int, 16> bass;
    /// Sixteenth notes of the arpeggio, semitones over the root's second octave above; -1 rests.
    std::array<int, 32> lead;
    /// Odd harmonics in the lead's tone: 1 a sine, more a harsher square.
    int leadHarmonics;
    /// Low toms on the off-beats of the second bar.
    bool toms;
    /// The sting ends on a major chord rather than a minor one.
    bool majorSting;
    std::uint32_t seed;
};

constexpr int kRest = -1;

// clang-format off
const BattleTrack kTracks[] = {
    // Raiders: driving, in E.
    {"MX_BA_RAI", 132, 40, {0, 0, 12, 0, 0, 0, 10, 12, 0, 0, 12, 0, 7, 7, 10, 12},
     {0, 3, 7, 12, 7, 3, 0, 3, 0, 3, 7, 12, 15, 12, 7, 3, 0, 3, 7, 12, 7, 3, 0, 3, 10, 7, 3, 7, 10, 12, 10, 7},
     3, false, false, 11},
    // Reavers: heavier and slower, in D.
    {"MX_BA_REA", 120, 38, {0, 0, 0, 12, 0, 0, 3, 5, 0, 0, 0, 12, 0, 0, 7, 5},
     {12, kRest, 7, kRest, 3, kRest, 7, kRest, 12, kRest, 15, kRest, 14, kRest, 10, kRest,
      12, kRest, 7, kRest, 3, kRest, 7, kRest, 10, kRest, 8, kRest, 7, kRest, 3, kRest},
     2, true, false, 23},
    // Mutants: lurching, with the minor second against the root, in C.
    {"MX_BA_MUT", 108, 36, {0, 1, 0, 0, 6, 0, 1, 0, 0, 1, 0, 0, 6, 7, 6, 1},
     {0, 1, 6, 1, 0, 1, 6, 7, 0, 1, 6, 1, 12, 13, 12, 6, 0, 1, 6, 1, 0, 1, 6, 7, 13, 12, 6, 1, 0, kRest, 1, kRest},
     2, false, false, 37},
    // Ghouls: slow, diminished, in F.
    {"MX_BA_GHO", 96, 41, {0, kRest, 0, 6, 0, kRest, 3, 6, 0, kRest, 0, 6, 9, kRest, 6, 3},
     {0, kRest, 3, kRest, 6, kRest, 9, kRest, 12, kRest, 9, kRest, 6, kRest, 3, kRest,
      0, kRest, 3, kRest, 6, kRest, 9, kRest, 15, kRest, 12, kRest, 9, kRest, 6, kRest},
     1, true, false, 41},
    // Robots: mechanical sixteenths, in G.
    {"MX_BA_ROB", 140, 43, {0, 0, 0, 0, 12, 12, 0, 0, 0, 0, 0, 0, 10, 10, 7, 7},
     {0, 12, 0, 12, 3, 15, 3, 15, 7, 19, 7, 19, 10, 22, 10, 22, 0, 12, 0, 12, 3, 15, 3, 15, 5, 17, 5, 17, 7, 19, 7, 19},
     4, false, false, 53},
    // Critters: quick and light, in A.
    {"MX_BA_CRI", 150, 45, {0, 7, 0, 7, 0, 7, 0, 7, 5, 12, 5, 12, 3, 10, 3, 10},
     {12, 15, 19, 15, 12, 15, 19, 24, 12, 15, 19, 15, 22, 19, 15, 12, 17, 20, 24, 20, 17, 20, 24, 29, 15, 19, 22, 19, 15, 12, 10, 7},
     1, false, false, 67},
    // Tribals: drums first, in E flat.
    {"MX_BA_TRI", 112, 39, {0, kRest, 0, 0, kRest, 0, 7, kRest, 0, kRest, 0, 0, kRest, 5, 7, kRest},
     {kRest, kRest, 7, kRest, 10, kRest, 12, kRest, kRest, kRest, 10, kRest, 7, kRest, 5, kRest,
      kRest, kRest, 7, kRest, 10, kRest, 12, kRest, 15, kRest, 12, kRest, 10, kRest, 7, kRest},
     1, true, false, 71},
    // Any other foe, in F sharp.
    {"MX_BA_GEN", 126, 42, {0, 0, 7, 0, 0, 0, 10, 0, 0, 0, 7, 0, 5, 5, 3, 3},
     {0, 7, 12, 7, 0, 7, 12, 15, 0, 7, 12, 7, 10, 7, 3, 7, 0, 7, 12, 7, 0, 7, 12, 15, 17, 15, 12, 10, 7, 3, 2, 3},
     2, false, false, 83},
    // The last battle: the fastest and fullest, in C sharp.
    {"MX_BA_FIN", 144, 37, {0, 0, 12, 0, 0, 12, 0, 0, 8, 8, 20, 8, 10, 10, 22, 10},
     {0, 7, 12, 15, 19, 15, 12, 7, 0, 7, 12, 15, 19, 24, 19, 15, 8, 15, 20, 24, 27, 24, 20, 15, 10, 17, 22, 26, 29, 26, 22, 17},
     3, true, true, 97},
};
// clang-format on

double kick(double t) { return std::sin(glidePhase(t, 50.0, 90.0, 30.0)) * std::exp(-t * 12.0) * attack(t); }

double tom(double t, double hz) {
    return 0.7 * std::sin(glidePhase(t, hz, hz / 2.0, 20.0)) * std::exp(-t * 14.0) * attack(t);
}

/// A bass note an eighth long: a sine with its octave, released before the next.
double bassNote(double t, double hz, double length) {
    const double release = t > length * 0.8 ? std::max(0.0, (length - t) / (length * 0.2)) : 1.0;
    return (std::sin(2 * kPi * hz * t) + 0.35 * std::sin(4 * kPi * hz * t)) * std::exp(-t * 4.0) * release * attack(t);
}

/// A chord tone of a sting: the lead's tone held, over a sine an octave down.
double chordNote(double t, double hz, int harmonics) {
    return (oddHarmonics(t, hz, harmonics) + 0.5 * std::sin(kPi * hz * t)) * std::exp(-t * 1.5) * attack(t);
}

/// The steps of the two bars that take a kick: every other beat and the
/// eighth before the second bar's third beat.
bool kickAt(int step) { return step % 8 == 0 || step == 22; }

std::vector<std::int16_t> loopOf(const BattleTrack& track) {
    // Sixteenths a whole number of frames long, so the bars fill the loop exactly.
    const int sixteenth = kRate * 60 / track.beatsPerMinute / 4;
    const int frames = sixteenth * 32;
    Mix mix(frames, true);
    Noise noise(track.seed);
    for (int step = 0; step < 32; ++step) {
        const int at = step * sixteenth;
        if (kickAt(step)) mix.add(at, kRate / 4, [](int i) { return 0.9 * kick(secondsOf(i)); });
        if (step % 8 == 4) {
            // The snare: a noise burst over a short tone.
            const int length = kRate / 5;
            const std::vector<double> burst = noiseSamples(noise, static_cast<std::size_t>(length));
            mix.add(at, length, [&burst](int i) {
                const double t = secondsOf(i);
                return (0.45 * burst[static_cast<std::size_t>(i)] + 0.3 * std::sin(2 * kPi * 190.0 * t)) *
                       std::exp(-t * 22.0) * attack(t);
            });
        }
        if (step % 2 == 0) {
            // A closed hat: noise with its low part taken out (each sample less the one before).
            const int length = kRate / 20;
            const std::vector<double> hiss = noiseSamples(noise, static_cast<std::size_t>(length) + 1);
            const double level = step % 4 == 2 ? 0.16 : 0.09;
            mix.add(at, length, [&hiss, level](int i) {
                const auto k = static_cast<std::size_t>(i);
                return level * (hiss[k + 1] - hiss[k]) * std::exp(-secondsOf(i) * 70.0);
            });
            const int bass = track.bass[static_cast<std::size_t>(step / 2)];
            if (bass != kRest) {
                const double hz = noteHz(track.root + bass);
                const double length = 2.0 * sixteenth / kRate;
                mix.add(at, 2 * sixteenth, [hz, length](int i) { return 0.42 * bassNote(secondsOf(i), hz, length); });
            }
        }
        if (track.toms && step >= 16 && step % 4 == 2) {
            const double hz = step >= 24 ? 80.0 : 105.0;
            mix.add(at, kRate / 4, [hz](int i) { return tom(secondsOf(i), hz); });
        }
        const int lead = track.lead[static_cast<std::size_t>(step)];
        if (lead != kRest) {
            const double hz = noteHz(track.root + 24 + lead);
            const int harmonics = track.leadHarmonics;
            mix.add(at, kRate / 3, [hz, harmonics](int i) { return 0.2 * leadNote(secondsOf(i), hz, harmonics); });
        }
    }
    return mix.finish(0.8, 0);
}

std::vector<std::int16_t> stingOf(const BattleTrack& track) {
    const int frames = kRate * 8 / 5;
    Mix mix(frames, false);
    Noise noise(track.seed + 1);
    mix.add(0, kRate / 4, [](int i) { return kick(secondsOf(i)); });
    // A crash: bright noise dying away over the whole sting.
    const std::vector<double> crash = noiseSamples(noise, static_cast<std::size_t>(frames) + 1);
    mix.add(0, frames, [&crash](int i) {
        const auto k = static_cast<std::size_t>(i);
        const double t = secondsOf(i);
        return 0.25 * (crash[k + 1] - crash[k]) * std::exp(-t * 3.0) * attack(t);
    });
    const int third = track.majorSting ? 4 : 3;
    for (const int interval : {0, third, 7, 12}) {
        const double hz = noteHz(track.root + 12 + interval);
        const int harmonics = track.leadHarmonics;
        mix.add(0, frames, [hz, harmonics](int i) { return 0.3 * chordNote(secondsOf(i), hz, harmonics); });
    }
    return mix.finish(0.8, kRate / 5);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<soundshapes::GeneratedFile> files;
    for (const BattleTrack& track : kTracks) {
        const std::string stem = track.stem;
        files.push_back({stem + ".mp3", soundshapes::wavOfSamples(loopOf(track))});
        files.push_back({stem + "_END.mp3", soundshapes::wavOfSamples(stingOf(track))});
    }
    return soundshapes::writeOrCheck(argc, argv, "make_battle_music", files, "music/battle");
}
