// Writes the starter weapons' sounds under sound/game/, named as the attack
// and reload sounds are asked for: the weapon's sound type, then the firing
// mode's animation and "2" for an attack ("rifleSingle2.wav"; a knife stabs
// whatever its mode, a thrown weapon is "Throw2", a natural weapon's blow
// "NoneSingle2"), "Reload" and "OutofAmmo"; and what the shots do: hits on a
// body bare or in leather or metal armour, ricochets, a mine's, a grenade's
// and a tank shell's blast and the rustle of gear.
// Shots are a low thump under a crack of noise with a fading tail, bursts a
// run of them; the laser a falling zap; blades and throws a swish.
//
//   make_weapon_sounds <data folder>          writes <data folder>/sound/game/*.wav
//   make_weapon_sounds --check <data folder>  exit 0 when they are current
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
using musicshapes::secondsOf;
using soundshapes::kPi;
using soundshapes::kRate;

/// A gun's report.
struct Report {
    /// Hertz the thump starts and ends at.
    double thumpHigh, thumpLow;
    /// The crack's loudness against the thump's, and how fast it dies.
    double crack, crackDecay;
    /// Seconds of the tail.
    double tail;
};

/// One shot at a frame of the mix.
void shot(Mix& mix, Noise& noise, int at, const Report& r) {
    const int frames = static_cast<int>(r.tail * kRate);
    const std::vector<double> hiss = noiseSamples(noise, static_cast<std::size_t>(frames) + 1);
    mix.add(at, frames, [&hiss, &r](int i) {
        const double t = secondsOf(i);
        const double phase = glidePhase(t, r.thumpLow, r.thumpHigh - r.thumpLow, 30.0);
        const auto k = static_cast<std::size_t>(i);
        const double crack = r.crack * (hiss[k + 1] - 0.5 * hiss[k]) * std::exp(-t * r.crackDecay);
        const double tail = 0.25 * hiss[k] * std::exp(-t * 6.0) * (1.0 - std::exp(-t * 40.0));
        return (std::sin(phase) * std::exp(-t * 18.0) + crack + tail) * attack(t);
    });
}

/// Shots one after another: a single or a burst.
std::vector<std::int16_t> gunfire(const Report& r, int shots, double gap, std::uint32_t seed) {
    const int spacing = static_cast<int>(gap * kRate);
    Mix mix(spacing * (shots - 1) + static_cast<int>(r.tail * kRate), false);
    Noise noise(seed);
    for (int n = 0; n < shots; ++n) shot(mix, noise, n * spacing, r);
    return mix.finish(0.85, kRate / 50);
}

/// A beam's zap: a falling tone that wavers, over a little hiss.
std::vector<std::int16_t> zap(std::uint32_t seed) {
    const int frames = kRate * 3 / 10;
    Mix mix(frames, false);
    Noise noise(seed);
    const std::vector<double> hiss = noiseSamples(noise, static_cast<std::size_t>(frames));
    mix.add(0, frames, [&hiss](int i) {
        const double t = secondsOf(i);
        const double phase = glidePhase(t, 300.0, 1500.0, 12.0) + 0.8 * std::sin(2 * kPi * 35.0 * t);
        return (std::sin(phase) + 0.15 * hiss[static_cast<std::size_t>(i)]) * std::exp(-t * 9.0) * attack(t);
    });
    return mix.finish(0.8, kRate / 50);
}

/// Air cut by a blade or a thrown weight: noise rising and falling, its low
/// part taken out by the more the brighter.
std::vector<std::int16_t> swish(double seconds, double brightness, std::uint32_t seed) {
    const int frames = static_cast<int>(seconds * kRate);
    Mix mix(frames, false);
    Noise noise(seed);
    const std::vector<double> hiss = noiseSamples(noise, static_cast<std::size_t>(frames) + 1);
    mix.add(0, frames, [&hiss, brightness, seconds](int i) {
        const double t = secondsOf(i);
        const auto k = static_cast<std::size_t>(i);
        const double swell = std::sin(kPi * t / seconds);
        return (hiss[k + 1] - brightness * hiss[k]) * swell * swell;
    });
    return mix.finish(0.6, kRate / 100);
}

/// A bare blow: a short swish ending in a thud.
std::vector<std::int16_t> blow(std::uint32_t seed) {
    const int frames = kRate / 4;
    Mix mix(frames, false);
    Noise noise(seed);
    const std::vector<double> hiss = noiseSamples(noise, static_cast<std::size_t>(frames) + 1);
    const int strike = kRate / 10;
    mix.add(0, strike, [&hiss, strike](int i) {
        const auto k = static_cast<std::size_t>(i);
        const double s = std::sin(kPi * static_cast<double>(i) / strike);
        return 0.4 * (hiss[k + 1] - 0.6 * hiss[k]) * s * s;
    });
    mix.add(strike, frames - strike, [&hiss](int i) {
        const double t = secondsOf(i);
        return (std::sin(2 * kPi * 95.0 * t) * std::exp(-t * 28.0) +
                0.4 * hiss[static_cast<std::size_t>(i)] * std::exp(-t * 70.0)) *
               attack(t);
    });
    return mix.finish(0.7, kRate / 100);
}

/// Short dry clicks at the given seconds, with a slide of noise between
/// the first two when there is more than one.
std::vector<std::int16_t> clicks(const std::vector<double>& at, std::uint32_t seed) {
    const int frames = static_cast<int>((at.back() + 0.08) * kRate);
    Mix mix(frames, false);
    Noise noise(seed);
    for (const double when : at) {
        const int length = kRate / 40;
        const std::vector<double> hiss = noiseSamples(noise, static_cast<std::size_t>(length) + 1);
        mix.add(static_cast<int>(when * kRate), length, [&hiss](int i) {
            const auto k = static_cast<std::size_t>(i);
            const double t = secondsOf(i);
            return ((hiss[k + 1] - hiss[k]) + 0.6 * std::sin(2 * kPi * 2400.0 * t)) * std::exp(-t * 160.0);
        });
    }
    if (at.size() > 1) {
        const int start = static_cast<int>((at[0] + 0.03) * kRate);
        const int length = static_cast<int>((at[1] - at[0] - 0.04) * kRate);
        const std::vector<double> hiss = noiseSamples(noise, static_cast<std::size_t>(length) + 1);
        mix.add(start, length, [&hiss, length](int i) {
            const auto k = static_cast<std::size_t>(i);
            const double s = std::sin(kPi * static_cast<double>(i) / length);
            return 0.3 * (hiss[k + 1] - 0.8 * hiss[k]) * s;
        });
    }
    return mix.finish(0.6, kRate / 200);
}

/// Rounds striking a body: a dull thud and a slap, once or `hits` times.
std::vector<std::int16_t> thuds(int hits, double slap, std::uint32_t seed) {
    const int spacing = kRate / 12;
    const int length = kRate * 3 / 20;
    Mix mix(spacing * (hits - 1) + length, false);
    Noise noise(seed);
    for (int n = 0; n < hits; ++n) {
        const std::vector<double> hiss = noiseSamples(noise, static_cast<std::size_t>(length));
        const double pitch = 80.0 + 12.0 * static_cast<double>(seed % 5);
        mix.add(n * spacing, length, [&hiss, slap, pitch](int i) {
            const double t = secondsOf(i);
            return (std::sin(2 * kPi * pitch * t) * std::exp(-t * 30.0) +
                    slap * hiss[static_cast<std::size_t>(i)] * std::exp(-t * 60.0)) *
                   attack(t);
        });
    }
    return mix.finish(0.7, kRate / 100);
}

/// A round glancing off: a whine falling away.
std::vector<std::int16_t> ricochet(double high, std::uint32_t seed) {
    const int frames = kRate * 2 / 5;
    Mix mix(frames, false);
    Noise noise(seed);
    const std::vector<double> hiss = noiseSamples(noise, static_cast<std::size_t>(frames));
    mix.add(0, frames, [&hiss, high](int i) {
        const double t = secondsOf(i);
        const double phase = glidePhase(t, high * 0.35, high * 0.65, 5.0);
        return (std::sin(phase) + 0.2 * hiss[static_cast<std::size_t>(i)]) * std::exp(-t * 7.0) * attack(t);
    });
    return mix.finish(0.5, kRate / 50);
}

/// A blast: a deep falling boom under a roar of noise dying slowly.
std::vector<std::int16_t> blast(std::uint32_t seed) {
    const int frames = kRate * 6 / 5;
    Mix mix(frames, false);
    Noise noise(seed);
    double low = 0.0;
    mix.add(0, frames, [&noise, &low](int i) {
        const double t = secondsOf(i);
        low += 0.2 * (noise.next() - low);
        const double phase = glidePhase(t, 30.0, 50.0, 8.0);
        return (std::sin(phase) * std::exp(-t * 4.0) + 1.5 * low * std::exp(-t * 3.0)) * attack(t);
    });
    return mix.finish(0.9, kRate / 20);
}

/// A gun: its sound type, its reports and the modes it fires.
struct Gun {
    const char* type;
    Report report;
    /// Shots of a burst and seconds between them; no burst where 0.
    int burst;
    double gap;
    bool single;
    std::uint32_t seed;
};

// clang-format off
const Gun kGuns[] = {
    {"rifle",       {170.0, 55.0, 1.0, 28.0, 0.55}, 0, 0.0,   true, 3},
    {"pistolLight", {230.0, 80.0, 0.8, 40.0, 0.35}, 0, 0.0,   true, 5},
    {"SMGLight",    {210.0, 70.0, 0.7, 45.0, 0.30}, 5, 0.085, true, 7},
    {"shotgun",     {140.0, 45.0, 1.3, 18.0, 0.65}, 0, 0.0,   true, 9},
    {"heavy",       {150.0, 50.0, 1.0, 30.0, 0.45}, 10, 0.07, false, 13},
};
// clang-format on

}  // namespace

int main(int argc, char** argv) {
    std::vector<soundshapes::GeneratedFile> files;
    const auto add = [&files](const std::string& name, const std::vector<std::int16_t>& samples) {
        files.push_back({name + ".wav", soundshapes::wavOfSamples(samples)});
    };
    for (const Gun& gun : kGuns) {
        const std::string type = gun.type;
        if (gun.single) add(type + "Single2", gunfire(gun.report, 1, 0.0, gun.seed));
        if (gun.burst > 0) add(type + "Burst2", gunfire(gun.report, gun.burst, gun.gap, gun.seed + 1));
        add(type + "Reload", clicks({0.0, 0.28}, gun.seed + 2));
        add(type + "OutofAmmo", clicks({0.0}, gun.seed + 3));
    }
    add("pistolLaserSingle2", zap(17));
    add("pistolLaserReload", clicks({0.0, 0.2}, 19));
    add("pistolLaserOutofAmmo", clicks({0.0}, 23));
    // A natural weapon (a fist, a kick, a bite) names no sound type of its
    // own: its blows ask for the "None" type's single attack.
    add("NoneSingle2", blow(79));
    add("knifeStab2", swish(0.22, 0.9, 29));
    add("Throw2", swish(0.4, 0.5, 31));
    // What the shots do: hits on a body (single rounds, bursts, shot), rounds
    // glancing off, a mine, a grenade or a tank's shell going off, and gear
    // rustling as its wearer moves.
    for (std::uint32_t n = 1; n <= 3; ++n) {
        const std::string variant = std::to_string(n);
        add("Flesh_bullet" + variant, thuds(1, 0.5, 37 + n));
        add("Flesh_bullet_Burst" + variant, thuds(3, 0.5, 41 + n));
        add("Flesh_shotgun" + variant, thuds(1, 0.9, 43 + n));
    }
    add("rico1", ricochet(2600.0, 47));
    add("rico2", ricochet(2100.0, 53));
    add("mineExplode1", blast(57));
    add("mineExplode2", blast(59));
    add("grenadeExplode1", blast(61));
    add("grenadeExplode2", blast(63));
    add("bigExplode1", blast(71));
    add("bigExplode2", blast(73));
    add("rustle_FleshRustle1", swish(0.18, 0.3, 61));
    add("rustle_FleshRustle2", swish(0.22, 0.4, 67));
    // Armour answers a hit with a duller slap (leather) or a harder one
    // (metal), and rustles darker or brighter.
    const struct {
        const char* material;
        double slap;
        double brightness;
    } armours[] = {{"Leath", 0.8, 0.1}, {"Metal", 1.3, 0.95}};
    std::uint32_t seed = 300;
    for (const auto& armour : armours) {
        const std::string material = armour.material;
        for (int n = 1; n <= 3; ++n) {
            const std::string variant = std::to_string(n);
            add(material + "_bullet" + variant, thuds(1, armour.slap, seed++));
            add(material + "_bullet_Burst" + variant, thuds(3, armour.slap, seed++));
            add(material + "_shotgun" + variant, thuds(1, armour.slap + 0.4, seed++));
        }
        add("rustle_" + material + "Rustle1", swish(0.18, armour.brightness, seed++));
        add("rustle_" + material + "Rustle2", swish(0.22, armour.brightness, seed++));
    }
    return soundshapes::writeOrCheck(argc, argv, "make_weapon_sounds", files, "sound/game");
}
