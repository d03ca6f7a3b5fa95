// Writes the starter actor sounds as 16-bit mono PCM WAVs under sound/game/:
// the footsteps of people standing and crawling, of normal and heavy build,
// bare or in leather or metal armour, on every floor material and on a
// ladder's rungs; the hit and death cries of every human voice (eight men's,
// four women's), of the Brakka's and the Sereth's two and of the beasts, and
// each voice's cries at a violent death; the sounds of violent deaths; and
// the body falls of people bare or armoured. Steps are short bursts of
// noise, voices gliding tones. With --check, compares the files already in the folder
// with what it would write and fails when any differs or is missing.
//
//   make_actor_sounds <data folder>          writes <data folder>/sound/game/*.wav
//   make_actor_sounds --check <data folder>  exit 0 when they are current
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "SoundShapes.h"

namespace {

using soundshapes::SoundShape;

/// A named glide with its noise: the sound's or its file name's stem, where it starts and ends.
struct Glide {
    const char* name;
    double high, low;
    int milliseconds;
    double noise;
};

std::vector<SoundShape> shapes() {
    std::vector<SoundShape> list;
    for (int n = 1; n <= 4; ++n) {
        list.push_back({"StandNormalGravel" + std::to_string(n) + ".wav", 90.0 + 15 * n, 60.0, 90, 0.40, 0.8,
                        static_cast<std::uint32_t>(11 * n)});
    }
    // Every other step: a floor gives the step its pitch and grain, a heavy
    // build lowers and lengthens it, armour adds a creak or a clink, and a
    // crawl is a long soft scuff.
    struct Floor {
        const char* name;
        double pitch;
        double noise;
    };
    const Floor floors[] = {
        {"Stone", 190.0, 0.55}, {"Gravel", 90.0, 0.8}, {"Wood", 140.0, 0.45}, {"Metal", 420.0, 0.35}};
    // Four variants of one stance, build, armour and floor.
    const auto addSteps = [&list](const std::string& stance, const std::string& weight, const std::string& body,
                                  const Floor& floor, std::uint32_t& seed) {
        const bool crawl = stance == "Prone";
        const bool heavy = weight == "Heavy";
        const std::string stem = stance + weight + body + floor.name;
        for (int n = 1; n <= 4; ++n) {
            double high = floor.pitch + 15 * n;
            double low = floor.pitch * 0.66;
            int milliseconds = 90;
            double level = 0.40;
            double noise = floor.noise;
            if (heavy) {
                high *= 0.7;
                low *= 0.7;
                milliseconds += 30;
                level = 0.48;
            }
            if (body == "Leath") noise = std::min(0.95, noise + 0.1);
            if (body == "Metal") low = high * 1.4;
            if (crawl) {
                milliseconds = 2 * milliseconds + 40;
                level *= 0.6;
                noise = 0.9;
            }
            SoundShape step{stem + std::to_string(n) + ".wav", high, low, milliseconds, level, noise, seed++};
            // A scuff is long and dull: half the rate keeps it small.
            if (crawl) step.rate = soundshapes::kRate / 2;
            list.push_back(step);
        }
    };
    std::uint32_t stepSeed = 1000;
    for (const char* stance : {"Stand", "Prone"}) {
        for (const char* weight : {"Normal", "Heavy"}) {
            for (const char* body : {"", "Leath", "Metal"}) {
                for (const Floor& floor : floors) {
                    if (std::string(stance).append(weight).append(body).append(floor.name) == "StandNormalGravel") continue;
                    addSteps(stance, weight, body, floor, stepSeed);
                }
            }
        }
    }
    // Wading, snow underfoot, and the rungs of a ladder (climbed standing).
    const Floor softFloors[] = {{"Water", 110.0, 0.92}, {"Snow", 70.0, 0.95}};
    std::uint32_t softSeed = 3000;
    std::uint32_t ladderSeed = 4000;
    for (const char* weight : {"Normal", "Heavy"}) {
        for (const char* body : {"", "Leath", "Metal"}) {
            for (const char* stance : {"Stand", "Prone"}) {
                for (const Floor& floor : softFloors) addSteps(stance, weight, body, floor, softSeed);
            }
            addSteps("Stand", weight, body, Floor{"Ladder", 330.0, 0.3}, ladderSeed);
        }
    }
    for (int n = 1; n <= 5; ++n) {
        list.push_back({"NormalM1Hit" + std::to_string(n) + ".wav", 240.0 + 20 * n, 170.0, 220, 0.40, 0.15,
                        static_cast<std::uint32_t>(23 * n)});
    }
    for (int n = 1; n <= 3; ++n) {
        list.push_back({"NormalM1Death" + std::to_string(n) + ".wav", 260.0 + 15 * n, 90.0, 700, 0.40, 0.10,
                        static_cast<std::uint32_t>(37 * n)});
    }
    // The other voices a character speaks with (its race's sound type, its
    // sex and a number): each a little higher or lower than the one before,
    // shorter than the first so they take less room.
    struct Voice {
        const char* type;
        char sex;
        int count;
        double pitch;
    };
    const Voice voices[] = {
        {"Normal", 'M', 8, 240.0}, {"Normal", 'F', 4, 380.0}, {"Brakka", 'M', 2, 150.0}, {"Sereth", 'M', 2, 320.0}};
    for (const Voice& voice : voices) {
        for (int v = 1; v <= voice.count; ++v) {
            // The first man's hit and death cries are the ones made above.
            const bool first = voice.type == std::string("Normal") && voice.sex == 'M' && v == 1;
            const std::string stem = std::string(voice.type) + voice.sex + std::to_string(v);
            const double pitch = voice.pitch * (1.0 + 0.06 * static_cast<double>(v - 1));
            const auto seed = static_cast<std::uint32_t>(101 * v + voice.sex + 7 * voice.count);
            for (int n = 1; n <= 5 && !first; ++n) {
                list.push_back({stem + "Hit" + std::to_string(n) + ".wav", pitch + 18 * n, pitch * 0.7, 180, 0.40, 0.15,
                                seed + static_cast<std::uint32_t>(3 * n)});
            }
            for (int n = 1; n <= 3 && !first; ++n) {
                list.push_back({stem + "Death" + std::to_string(n) + ".wav", pitch * 1.05 + 12 * n, pitch * 0.38, 500,
                                0.40, 0.10, seed + static_cast<std::uint32_t>(5 * n)});
            }
            // A violent death's cry: a scream for a blast, a shock, a burn or
            // melting, a gasp for a body cut or riddled. At half the rate:
            // sixteen voices cry six ways three times.
            // Their glide's ends are factors of the voice's pitch.
            const Glide cries[] = {{"Explode", 1.3, 0.35, 380, 0.25},  {"Electrify", 1.5, 1.1, 380, 0.35},
                                   {"Fire", 1.4, 0.6, 420, 0.3},       {"Melt", 1.2, 0.45, 420, 0.2},
                                   {"Cutinhalf", 1.1, 0.4, 320, 0.15}, {"Riddled", 1.0, 0.5, 340, 0.2}};
            for (std::size_t c = 0; c < std::size(cries); ++c) {
                const Glide& cry = cries[c];
                for (int n = 1; n <= 3; ++n) {
                    SoundShape shape{stem + cry.name + std::to_string(n) + ".wav",
                                     pitch * cry.high + 10 * n,
                                     pitch * cry.low,
                                     cry.milliseconds,
                                     0.40,
                                     cry.noise,
                                     seed + static_cast<std::uint32_t>(500 + 7 * c + n)};
                    shape.rate = soundshapes::kRate / 2;
                    list.push_back(shape);
                }
            }
        }
    }
    for (int n = 1; n <= 2; ++n) {
        list.push_back({"bfall_Normal_Cloth" + std::to_string(n) + ".wav", 70.0 + 10 * n, 40.0, 260, 0.45, 0.7,
                        static_cast<std::uint32_t>(41 * n)});
    }
    // An armoured or heavy body falls lower, with a creak or a clatter.
    std::uint32_t fallSeed = 1900;
    for (const char* weight : {"Normal", "Heavy"}) {
        for (const char* material : {"Cloth", "Leath", "Metal"}) {
            const std::string stem = std::string("bfall_") + weight + "_" + material;
            if (stem == "bfall_Normal_Cloth") continue;
            const double scale = weight == std::string("Heavy") ? 0.75 : 1.0;
            const bool metal = material == std::string("Metal");
            for (int n = 1; n <= 2; ++n) {
                list.push_back({stem + std::to_string(n) + ".wav", (metal ? 260.0 : 70.0 + 10 * n) * scale,
                                (metal ? 520.0 : 40.0) * scale, static_cast<int>(260 / scale), 0.45,
                                material == std::string("Leath") ? 0.8 : 0.7, fallSeed++});
            }
        }
    }
    // What a violent death does to a body, heard as it falls: a person's,
    // a beast's and a machine's (the machine's blast and shock are the
    // machine sounds').
    const Glide gore[] = {{"HumanExplode", 120.0, 40.0, 700, 0.85},       {"HumanElectrify", 900.0, 700.0, 600, 0.5},
                          {"HumanFire", 300.0, 200.0, 800, 0.9},          {"HumanMelt", 500.0, 120.0, 800, 0.6},
                          {"HumanCutinhalf", 200.0, 90.0, 400, 0.7},      {"HumanBighole", 160.0, 70.0, 400, 0.75},
                          {"HumanRiddled", 180.0, 120.0, 500, 0.8},       {"OvrLyMNSTExplode", 110.0, 35.0, 700, 0.85},
                          {"OvrLyMNSTElectrify", 850.0, 650.0, 600, 0.5}, {"OvrLyMNSTFire", 280.0, 180.0, 800, 0.9},
                          {"OvrLyMNSTMelt", 460.0, 110.0, 800, 0.6},      {"OvrLyRBTFire", 320.0, 220.0, 800, 0.9}};
    for (std::size_t i = 0; i < std::size(gore); ++i) {
        const Glide& g = gore[i];
        list.push_back({std::string(g.name) + ".wav", g.high, g.low, g.milliseconds, 0.45, g.noise,
                        static_cast<std::uint32_t>(211 + 13 * i)});
    }
    // The beasts' cries (their race's sound type): a fall and a hit, then a
    // death by each kind of blow (plain, violent, electric, fire, melting).
    struct Beast {
        const char* type;
        double pitch;
        double noise;
    };
    const Beast beasts[] = {{"Dog", 820.0, 0.15}, {"Rat", 2100.0, 0.1}, {"Vorrak", 140.0, 0.45}};
    for (const Beast& beast : beasts) {
        const std::string type = beast.type;
        const auto seed = static_cast<std::uint32_t>(beast.pitch);
        list.push_back({type + "Hit1.wav", beast.pitch * 0.8, beast.pitch * 0.5, 160, 0.40, beast.noise, seed + 1});
        list.push_back({type + "Hit2.wav", beast.pitch, beast.pitch * 0.6, 160, 0.40, beast.noise, seed + 2});
        for (int n = 1; n <= 5; ++n) {
            list.push_back({type + std::to_string(n) + ".wav", beast.pitch * (0.9 + 0.05 * n), beast.pitch * 0.25,
                            450 + 30 * n, 0.40, beast.noise + 0.05 * (n - 1),
                            seed + static_cast<std::uint32_t>(10 + n)});
        }
    }
    return list;
}

}  // namespace

int main(int argc, char** argv) { return soundshapes::generateSounds(argc, argv, "make_actor_sounds", shapes()); }
