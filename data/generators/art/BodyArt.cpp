// The bodies characters wear, by race, sex and worn armour: the fighter's
// figure in each race's colours and each armour's shapes, so a character
// is told apart at a glance on the map and in the character window; beasts
// on four legs for the creatures.
#include <cstdint>
#include <vector>

#include "SkirmishArt.h"

namespace skirmishart {

namespace {

/// A look's own colours; the muzzle flash and its core are every look's.
struct BodyColours {
    std::uint32_t outline, outfit, legs, skin, helmet, weapon, boots, blood, trim, visor, hair;
};

FigureLook bodyLook(const BodyColours& c) {
    FigureLook look;
    look.colours = {c.outline, c.outfit, c.legs,   c.skin, c.helmet, c.weapon, c.boots,
                    0xFFDC50,  c.blood,  0xFFFFD2, c.trim, c.visor,  c.hair};
    return look;
}

constexpr std::uint32_t kInk = 0x181816;
constexpr std::uint32_t kGun = 0x2C2C30;
constexpr std::uint32_t kRed = 0x961614;
constexpr std::uint32_t kPaleSkin = 0xDEB68C;

/// Plain clothes: a shirt and trousers, short hair for a man, long for a woman.
FigureLook plainHuman(bool female) {
    FigureLook look = female ? bodyLook({kInk, 0xA8443C, 0x3A3A52, kPaleSkin, 0x5A3A22, kGun, 0x382A1E, kRed, 0x6E2A24,
                                         0x000000, 0x8A4A1E})
                             : bodyLook({kInk, 0x4A6E9A, 0x6A5438, kPaleSkin, 0x3A2A1A, kGun, 0x382A1E, kRed, 0x2E4A6A,
                                         0x000000, 0x3A2A1A});
    look.hair = female ? FigureLook::Hair::Long : FigureLook::Hair::Short;
    look.head = FigureLook::Head::Bare;
    if (female) look.bulk = 0.9f;
    return look;
}

/// A leather jacket with pads on the shoulders and a belt, the head bare.
FigureLook leather(bool female) {
    FigureLook look = bodyLook({kInk, 0x7A4E2A, 0x4E3420, kPaleSkin, 0x3A2A1A, kGun, 0x2A1E14, kRed, 0x5A3818, 0x000000,
                                female ? 0x8A4A1Eu : 0x3A2A1Au});
    look.hair = female ? FigureLook::Hair::Long : FigureLook::Hair::Short;
    look.head = FigureLook::Head::Bare;
    look.shoulderPads = true;
    look.belt = true;
    if (female) look.bulk = 0.92f;
    return look;
}

/// Plates of steel on the chest and shoulders, a steel helmet.
FigureLook metal(bool female) {
    FigureLook look =
        bodyLook({kInk, 0x6A6E74, 0x4A4E54, kPaleSkin, 0x9EA4AC, kGun, 0x303236, kRed, 0xB8BEC6, 0x000000, 0x8A4A1E});
    look.hair = female ? FigureLook::Hair::Long : FigureLook::Hair::None;
    look.head = FigureLook::Head::Helmet;
    look.shoulderPads = true;
    look.chestPlate = true;
    if (female) look.bulk = 0.95f;
    return look;
}

/// A sealed yellow suit with a glass visor and an air tank on the back.
FigureLook environmental() {
    FigureLook look =
        bodyLook({kInk, 0xD2AA2E, 0xB08A22, 0xD2AA2E, 0xE6C85A, kGun, 0x2A2A2A, kRed, 0x5A5A5E, 0x3A6E96, 0x000000});
    look.head = FigureLook::Head::Sealed;
    look.bulk = 1.1f;
    look.headScale = 1.1f;
    look.belt = true;
    look.airTank = true;
    return look;
}

/// A bulky sealed armour of dark steel, its visor glowing.
FigureLook power() {
    FigureLook look =
        bodyLook({kInk, 0x3E4650, 0x2E343C, 0x3E4650, 0x4E5864, kGun, 0x1E2226, kRed, 0x6A7684, 0x6AF0A0, 0x000000});
    look.head = FigureLook::Head::Sealed;
    look.bulk = 1.3f;
    look.headScale = 1.05f;
    look.shoulderPads = true;
    look.chestPlate = true;
    return look;
}

/// Slender, grey-blue skinned, a crest over the head, a violet robe.
FigureLook sereth() {
    FigureLook look = bodyLook(
        {kInk, 0x6A4A8A, 0x523A6C, 0x8EA6BE, 0x2E6A7A, kGun, 0x3A2E48, 0x3A6A9A, 0xB89ACE, 0x000000, 0x000000});
    look.head = FigureLook::Head::Crest;
    look.bulk = 0.85f;
    look.headScale = 1.1f;
    look.belt = true;
    return look;
}

/// Broad and green skinned with bare arms and head, a hide vest.
FigureLook brakka() {
    FigureLook look =
        bodyLook({kInk, 0x6A5A3A, 0x4A3E2A, 0x6E9A48, 0x000000, kGun, 0x2A2218, kRed, 0x8A7448, 0x000000, 0x000000});
    look.head = FigureLook::Head::Bare;
    look.bulk = 1.3f;
    look.headScale = 1.15f;
    look.bareArms = true;
    look.belt = true;
    return look;
}

/// A frame of steel limbs round a painted body, a sensor for a head.
FigureLook gearframe() {
    FigureLook look = bodyLook(
        {kInk, 0xC0702A, 0x7A7E86, 0x7A7E86, 0x9A9EA6, kGun, 0x4A4E56, 0x2A2A22, 0x5A5E66, 0xFF3A2A, 0x000000});
    look.head = FigureLook::Head::Sensor;
    look.bulk = 0.8f;
    look.headScale = 0.85f;
    look.bareArms = true;
    look.bareLegs = true;
    look.chestPlate = true;
    return look;
}

/// A beast: its fur, legs, snout, ears and tail, and spines where it has them.
FigureLook beast(std::uint32_t fur, std::uint32_t legs, std::uint32_t snout, std::uint32_t ears, std::uint32_t tail,
                 float size, float bulk, std::uint32_t spines = 0x000000) {
    FigureLook look = bodyLook({kInk, fur, legs, snout, spines, kGun, 0x2A2218, kRed, ears, 0x000000, tail});
    look.fourLegged = true;
    look.size = size;
    look.bulk = bulk;
    if (spines != 0x000000) look.head = FigureLook::Head::Crest;
    return look;
}

/// A Vorrak: a heavy green beast with a ridge of bone spines along its back.
FigureLook vorrak() { return beast(0x4E6A3A, 0x3A4E2A, 0x8A9A6A, 0x2E3E22, 0x3A4E2A, 1.35f, 1.25f, 0xD8CFA8); }

}  // namespace

std::vector<ArtFile> bodyArtFiles() {
    struct Body {
        const char* path;
        FigureLook look;
        /// Map units the body's box stands.
        std::uint8_t height = kBodyHeight;
    };
    const Body bodies[] = {
        {"sprites/characters/HumanMale.spr", plainHuman(false)},
        {"sprites/characters/HumanFemale.spr", plainHuman(true)},
        {"sprites/characters/LeatherMale.spr", leather(false)},
        {"sprites/characters/LeatherFemale.spr", leather(true)},
        {"sprites/characters/MetalMale.spr", metal(false)},
        {"sprites/characters/MetalFemale.spr", metal(true)},
        {"sprites/characters/Environmental.spr", environmental()},
        {"sprites/characters/Power.spr", power()},
        {"sprites/characters/Sereth.spr", sereth()},
        {"sprites/characters/Brakka.spr", brakka()},
        {"sprites/robots/Gearframe.spr", gearframe()},
        // The beasts the starter campaign's encounters and ready-made characters bring.
        {"sprites/critters/Dog.spr", beast(0x8A5A2E, 0x6A4422, 0x3A2A1E, 0x5A3A1E, 0x8A5A2E, 1.0f, 1.0f), 5},
        {"sprites/critters/Wolf.spr", beast(0x7A7A80, 0x5A5A60, 0x2A2A2E, 0x4A4A50, 0x8A8A90, 1.15f, 1.05f), 6},
        {"sprites/critters/Rat.spr", beast(0x6A6258, 0x4E4840, 0xD8A0A0, 0xD8A0A0, 0xD8A0A0, 0.5f, 0.9f), 2},
        {"sprites/critters/Vorrak.spr", vorrak(), 8},
    };
    std::vector<ArtFile> files;
    for (const Body& body : bodies) {
        FigureLook look = body.look;
        look.turning = true;
        look.boxHeight = body.height;
        files.push_back({body.path, figureSpriteBytes(look)});
    }
    return files;
}

}  // namespace skirmishart
