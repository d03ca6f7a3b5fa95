#pragma once
// What the music generators share: notes mixed into a buffer of samples (a
// ring for a loop), integer noise and the tones of notes. Every value comes
// from double-precision arithmetic and an integer generator, so the bytes
// never vary.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "SoundShapes.h"

namespace musicshapes {

using soundshapes::kPi;

inline double noteHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

/// Integer white noise in [-1, 1]: the same bytes on every machine.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : seed_(seed) {}
    double next() {
        seed_ = seed_ * 214013u + 2531011u;
        return static_cast<double>((seed_ >> 16) & 0x7FFF) / 16383.5 - 1.0;
    }

private:
    std::uint32_t seed_;
};

/// The next count values of the noise, in order.
inline std::vector<double> noiseSamples(Noise& noise, std::size_t count) {
    std::vector<double> samples(count);
    for (double& s : samples) s = noise.next();
    return samples;
}

/// Samples mixed at positions taken round the ring's length (a loop), or
/// dropped past its end (a sting).
class Mix {
public:
    Mix(int frames, bool ring) : samples_(static_cast<std::size_t>(frames), 0.0), ring_(ring) {}

    /// Mixes voice(i) for the frames i of a note from start on.
    template <typename Voice>
    void add(int start, int frames, Voice voice) {
        const int length = static_cast<int>(samples_.size());
        for (int i = 0; i < frames; ++i) {
            int at = start + i;
            if (ring_) {
                at %= length;
            } else if (at >= length) {
                break;
            }
            samples_[static_cast<std::size_t>(at)] += voice(i);
        }
    }

    /// Scaled to a peak of `peak` of full scale, with a fade to silence over
    /// the last `fadeFrames` (none for a loop).
    std::vector<std::int16_t> finish(double peak, int fadeFrames) const {
        double loudest = 1e-9;
        for (const double s : samples_) loudest = std::max(loudest, std::fabs(s));
        const double gain = peak / loudest;
        const int length = static_cast<int>(samples_.size());
        std::vector<std::int16_t> out;
        out.reserve(samples_.size());
        for (int i = 0; i < length; ++i) {
            double s = samples_[static_cast<std::size_t>(i)] * gain;
            const int left = length - i;
            if (left < fadeFrames) s *= static_cast<double>(left) / fadeFrames;
            out.push_back(static_cast<std::int16_t>(std::lround(s * 32767.0)));
        }
        return out;
    }

private:
    std::vector<double> samples_;
    bool ring_;
};

/// The time of a frame, in seconds.
inline double secondsOf(int frame, int rate = soundshapes::kRate) { return static_cast<double>(frame) / rate; }

/// A 5 ms rise, so no note clicks in.
inline double attack(double t) { return std::min(1.0, t / 0.005); }

/// The phase at t of a tone that starts `span` hertz above `end` and glides
/// down to it, the gap shrinking by e every 1/rate seconds: drums, thumps,
/// zaps and whines.
inline double glidePhase(double t, double end, double span, double rate) {
    return 2 * kPi * (end * t + span * (1.0 - std::exp(-t * rate)) / rate);
}

/// Odd harmonics of a tone falling as 1/n: a sine for one, nearer a square for more.
inline double oddHarmonics(double t, double hz, int harmonics) {
    double s = 0.0;
    for (int n = 0; n < harmonics; ++n) {
        const int k = 2 * n + 1;
        s += std::sin(2 * kPi * hz * k * t) / k;
    }
    return s;
}

/// A lead note: odd harmonics, decaying.
inline double leadNote(double t, double hz, int harmonics) {
    return oddHarmonics(t, hz, harmonics) * std::exp(-t * 9.0) * attack(t);
}

}  // namespace musicshapes
