#pragma once
// A character's 75 x 100 portrait: head and shoulders with a face (hair,
// brows, eyes, nose and mouth), its hair, eyes and clothes varied by the
// seed so that a squad's faces differ. A letter on a blank figure read as a
// missing picture, not as a person.

#include <algorithm>
#include <string_view>

#include "data/generators/gui/ColourCanvas.h"

namespace starter {

/// Where a portrait's eyes sit: the pupils' centres on one row.
inline constexpr int kPortraitEyeRow = 35;
inline constexpr int kPortraitLeftEyeX = 31;
inline constexpr int kPortraitRightEyeX = 43;

inline ColourCanvas portraitOf(int seed, Color ground, Color skin, Color clothes) {
    ColourCanvas c(75, 100, ground);
    static const Color kHair[] = {rgb(38, 28, 20), rgb(96, 62, 30),    rgb(168, 136, 72),
                                  rgb(22, 22, 24), rgb(128, 120, 110), rgb(120, 48, 28)};
    static const Color kIris[] = {rgb(60, 90, 140), rgb(70, 50, 30), rgb(60, 110, 70), rgb(90, 90, 90)};
    const Color hair = kHair[seed % 6];
    const Color iris = kIris[seed % 4];
    const Color shade = rgb(skin.r * 3 / 4, skin.g * 3 / 4, skin.b * 3 / 4);

    // Shoulders, collar and neck.
    c.fill(12, 66, 63, 100, clothes);
    c.disc(20, 70, 8, clothes);
    c.disc(54, 70, 8, clothes);
    c.fill(31, 50, 44, 64, shade);
    c.stroke(30, 64, 37, 72, 2, rgb(clothes.r / 2, clothes.g / 2, clothes.b / 2));
    c.stroke(45, 64, 38, 72, 2, rgb(clothes.r / 2, clothes.g / 2, clothes.b / 2));

    // Ears, then the head over them; long hair falls behind the head.
    if (seed % 3 == 2) c.fill(20, 26, 55, 56, hair);
    c.ellipse(22, 37, 3, 5, shade);
    c.ellipse(52, 37, 3, 5, shade);
    c.ellipse(37, 36, 15, 18, skin);
    // The hair over the crown, cropped or with a fringe.
    c.ellipse(37, 22, 16, 8 + seed % 3, hair);
    if (seed % 2 == 0) c.fill(25, 22, 40, 28, hair);

    // Brows, eyes with their irises, nose and mouth.
    c.stroke(kPortraitLeftEyeX - 3, kPortraitEyeRow - 5, kPortraitLeftEyeX + 3, kPortraitEyeRow - 6, 2, hair);
    c.stroke(kPortraitRightEyeX - 3, kPortraitEyeRow - 6, kPortraitRightEyeX + 3, kPortraitEyeRow - 5, 2, hair);
    for (const int x : {kPortraitLeftEyeX, kPortraitRightEyeX}) {
        c.fill(x - 3, kPortraitEyeRow - 1, x + 4, kPortraitEyeRow + 2, rgb(236, 236, 228));
        c.fill(x - 1, kPortraitEyeRow - 1, x + 2, kPortraitEyeRow + 2, iris);
        c.set(x, kPortraitEyeRow, rgb(12, 12, 14));
    }
    c.stroke(37, kPortraitEyeRow + 2, 36, kPortraitEyeRow + 9, 2, shade);
    c.fill(31, kPortraitEyeRow + 13, 44, kPortraitEyeRow + 15, rgb(150, 70, 64));
    if (seed % 4 == 1) c.fill(27, kPortraitEyeRow + 15, 48, kPortraitEyeRow + 19, hair);  // a beard
    return c;
}

/// Whether a race is a beast's: its portrait is a beast's head, not a face.
inline bool isBeastRace(const char* race) {
    for (const char* beast : {"Dog", "Wolf", "Rat", "Vorrak"})
        if (std::string_view(race) == beast) return true;
    return false;
}

/// A beast's 75 x 100 portrait: pointed ears, a furred head with a long
/// muzzle and a dark nose over a furred chest; the fur varies by the seed.
inline ColourCanvas beastPortraitOf(int seed, Color ground) {
    static const Color kFur[] = {rgb(120, 92, 60), rgb(80, 74, 68), rgb(164, 140, 104), rgb(58, 48, 40)};
    const Color fur = kFur[seed % 4];
    const Color dark = rgb(fur.r * 2 / 3, fur.g * 2 / 3, fur.b * 2 / 3);
    const Color light = rgb(std::min(255, fur.r + 60), std::min(255, fur.g + 56), std::min(255, fur.b + 50));
    ColourCanvas c(75, 100, ground);
    // The chest, then the ears behind the head.
    c.ellipse(37, 92, 26, 22, dark);
    c.ellipse(37, 84, 14, 16, light);
    c.stroke(25, 34, 17, 10, 8, dark);
    c.stroke(49, 34, 57, 10, 8, dark);
    c.ellipse(37, 40, 17, 16, fur);
    // The muzzle reaching down, its nose, mouth and the eyes above it.
    c.ellipse(37, 58, 10, 12, light);
    c.ellipse(37, 50, 5, 3, rgb(20, 18, 16));
    c.stroke(37, 53, 37, 61, 1, rgb(40, 30, 26));
    c.stroke(31, 63, 43, 63, 1, rgb(40, 30, 26));
    for (const int x : {29, 45}) {
        c.disc(x, 36, 3, rgb(150, 110, 30));
        c.disc(x, 36, 1, rgb(12, 10, 8));
    }
    return c;
}

}  // namespace starter
