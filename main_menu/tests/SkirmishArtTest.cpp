// The skirmish's pictures as the generator draws them: a fighter sprite whose
// every sequence a character plays shows in eight directions, the postures
// and the death drawn apart, tiles whose pictures fill the boxes they stand
// for, and impact effects that play for as long as the effects step them.
// The races' bodies as the starter data holds them: one for every race, sex
// and armour a new character can have, each with every sequence, the
// fighter's feet, a height a wall hides, and a look of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/generators/art/SkirmishArt.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/file/RamFile.h"
#include "engine/image/ImageZAR.h"
#include "engine/map/Tile.h"
#include "engine/map/TileData.h"
#include "engine/sprite/Sprite.h"
#include "engine/stream/BIStream.h"
#include "game/core/Appearance.h"
#include "game/core/GameData.h"

namespace {

/// The sequence player's frame list codes that carry three values after them.
constexpr std::int16_t kImpactWithData = -43;
/// The frame list code that sounds an attack.
constexpr std::int16_t kAttackSound = -44;

/// A read-only file over bytes that it keeps.
struct BytesFile {
    explicit BytesFile(std::string text) : bytes(std::move(text)), file(makeRef<RamFile>()) {
        file->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    }
    std::string bytes;
    Ref<RamFile> file;
};

Ref<Sprite> readSprite(std::string text) {
    Ref<Sprite> sprite = makeRef<Sprite>();
    BytesFile bytes(std::move(text));
    BIStream in(true, bytes.file.get());
    sprite->readWithImages(in);
    return in.failed() ? nullptr : sprite;
}

Ref<Sprite> readFighter() { return readSprite(skirmishart::spriteBytes()); }

/// A file of the starter data as it is committed; empty when missing.
std::string committedStarterFile(const std::string& path) {
    std::ifstream in(std::string(QEL_STARTER_DATA) + "/" + path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

ImageZAR* picture(const Sprite& sprite, int sequence, int entry, int direction) {
    const int animation = sprite.getSequenceAnimation(sequence);
    const int frame = sprite.getSequenceFrame(sequence, entry);
    const SpriteCell* cell = sprite.getAnimation(animation)->cell(frame, direction);
    return cell != nullptr ? cell->parts[0].image.get() : nullptr;
}

/// The first row with an opaque pixel; the height when none has one.
std::int32_t topRow(ImageZAR& image) {
    for (std::int32_t y = 0; y < image.height(); ++y) {
        for (std::int32_t x = 0; x < image.width(); ++x) {
            if (image.getPixel(Point(x, y)).a != 0) return y;
        }
    }
    return image.height();
}

bool samePicture(ImageZAR& a, ImageZAR& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (std::int32_t y = 0; y < a.height(); ++y) {
        for (std::int32_t x = 0; x < a.width(); ++x) {
            const Color p = a.getPixel(Point(x, y));
            const Color q = b.getPixel(Point(x, y));
            if (p.a != q.a || (p.a != 0 && p.word() != q.word())) return false;
        }
    }
    return true;
}

/// Every name a character's posture and action compose, the changes of posture and the violent deaths.
std::vector<std::string> sequencesACharacterPlays() {
    std::vector<std::string> names = {
        "StandCrouch",    "CrouchStand",    "CrouchProne",    "ProneCrouch",    "StandClimb",   "StandClimbup",
        "StandClimbdown", "StandMagichigh", "StandMagiclow",  "CrouchMagiclow", "DeathExplode", "DeathElectrify",
        "DeathFire",      "DeathMelt",      "DeathCutinhalf", "DeathBighole",   "DeathRiddled"};
    for (const char* posture : {"Stand", "Crouch", "Prone"}) {
        names.push_back(posture);
        for (const char* action :
             {"Walk",         "Run",      "Attack",      "Single",     "Burst",         "Breathe",
              "Death",        "Fallback", "Fallforward", "Fallenback", "Fallenforward", "Getupback",
              "Getupforward", "Pickup",   "Armed",       "Unarmed",    "Arming",        "Unarming",
              "Recoil",       "Dodge",    "DodgeOne",    "DodgeTwo",   "Magic"})
            names.push_back(std::string(posture) + action);
    }
    return names;
}

void expectEverySequenceShowsInEightDirections(const Sprite& sprite) {
    // Sequences share animations: each frame's pictures are looked at once.
    std::set<std::pair<int, int>> seen;
    for (const std::string& name : sequencesACharacterPlays()) {
        SCOPED_TRACE(name);
        const int sequence = sprite.findSequence(String(name.c_str()));
        ASSERT_NE(sequence, -1);
        const SpriteAnimation* animation = sprite.getAnimation(sprite.getSequenceAnimation(sequence));
        ASSERT_NE(animation, nullptr);
        ASSERT_EQ(animation->directionCount(), 8);
        for (int entry = 0; entry < sprite.getSequenceFrameCount(sequence); ++entry) {
            const int frame = sprite.getSequenceFrame(sequence, entry);
            if (frame < 0) {
                // A command; the impact's three values follow it.
                if (frame == kImpactWithData) entry += 3;
                continue;
            }
            ASSERT_LT(frame, animation->frameCount());
            if (!seen.insert({sprite.getSequenceAnimation(sequence), frame}).second) continue;
            for (int d = 0; d < 8; ++d) {
                ImageZAR* image = picture(sprite, sequence, entry, d);
                ASSERT_NE(image, nullptr);
                EXPECT_LT(topRow(*image), image->height());
            }
        }
    }
    EXPECT_NE(sprite.findSequence(String("default")), -1);
    EXPECT_NE(sprite.findSequence(String("Death")), -1);
}

TEST(SkirmishArtTest, everySequenceACharacterPlaysShowsAPictureInEightDirections) {
    Ref<Sprite> sprite = readFighter();
    ASSERT_TRUE(sprite);
    expectEverySequenceShowsInEightDirections(*sprite);
}

/// The races a new character can take (the race table's usable list), the
/// one the starter missions' and ready-made fighters are, and the beasts the
/// starter campaign's encounters and the ready-made characters bring.
std::vector<String> racesCharactersAreMadeOf() {
    Dictionary table;
    const std::string text = committedStarterFile("tables/races.txt");
    EXPECT_TRUE(table.parse(text.c_str(), String("tables/races.txt")));
    std::vector<String> races = GameData::readNameList(table.Find(String("usable_races")));
    for (const char* race : {"Human", "Dog", "Wolf", "Rat", "Vorrak"}) races.push_back(String(race));
    return races;
}

TEST(SkirmishArtTest, eachBodyACharacterCanWearOpensWithEverySequenceTheFightersFeetAndAHeightAWallHides) {
    const std::vector<String> races = racesCharactersAreMadeOf();
    ASSERT_GE(races.size(), 5u);
    Ref<Sprite> fighter = readFighter();
    ASSERT_TRUE(fighter);
    const Ref<Tile> wall = skirmishart::tileFor(skirmishart::kWallXTile);
    ASSERT_TRUE(wall);
    std::set<std::string> worn;
    for (const String& race : races) {
        for (const char* sex : {"Male", "Female"}) {
            for (const char* armour : {"", "Leather", "Metal", "Environmental", "Power"}) {
                if (*armour != '\0' && !raceSupportsItemType(race, String(armour), String("Stand"))) continue;
                const String path = buildCharacterSpritePath(String(sex), race, String(armour));
                SCOPED_TRACE(std::string(race.c_str()) + " " + sex + " " + armour + ": " + path.c_str());
                ASSERT_FALSE(path.empty());
                if (!worn.insert(path.c_str()).second) continue;
                Ref<Sprite> body = readSprite(committedStarterFile(path.c_str()));
                ASSERT_TRUE(body) << "missing or unreadable";
                expectEverySequenceShowsInEightDirections(*body);
                // As wide and deep as the fighter, standing on the same feet; lower than a wall, which hides it.
                EXPECT_EQ(body->boundingBox()[0], fighter->boundingBox()[0]);
                EXPECT_EQ(body->boundingBox()[2], fighter->boundingBox()[2]);
                EXPECT_GT(body->boundingBox()[1], 0);
                EXPECT_LT(body->boundingBox()[1], wall->size.y);
                EXPECT_EQ(body->footPosition(), fighter->footPosition());
            }
        }
    }
    // Every body drawn is one a character can wear.
    std::set<std::string> drawn;
    for (const skirmishart::ArtFile& art : skirmishart::bodyArtFiles()) drawn.insert(art.path);
    EXPECT_EQ(drawn, worn);
}

TEST(SkirmishArtTest, eachBodysDefaultTurnsTheStandingFigureRoundFrameByFrame) {
    for (const skirmishart::ArtFile& art : skirmishart::bodyArtFiles()) {
        SCOPED_TRACE(art.path);
        Ref<Sprite> body = readSprite(art.bytes);
        ASSERT_TRUE(body);
        // The character window's preview steps the default's frames, facing as the body does.
        const SpriteAnimation* turn =
            body->getAnimation(body->getSequenceAnimation(body->findSequence(String("default"))));
        ASSERT_NE(turn, nullptr);
        ASSERT_EQ(turn->frameCount(), 8);
        const int stand = body->findSequence(String("Stand"));
        for (int step = 0; step < 8; ++step) {
            for (int direction = 0; direction < 8; ++direction) {
                ImageZAR* shown = turn->cell(step, direction)->parts[0].image.get();
                ImageZAR* standing = picture(*body, stand, 0, (direction + step) % 8);
                ASSERT_TRUE(shown && standing);
                EXPECT_TRUE(samePicture(*shown, *standing)) << step << " " << direction;
            }
        }
    }
}

TEST(SkirmishArtTest, eachBodyLooksUnlikeTheOthersAndTheFighter) {
    std::vector<std::pair<std::string, Ref<Sprite>>> sprites = {{"fighter", readFighter()}};
    for (const skirmishart::ArtFile& art : skirmishart::bodyArtFiles())
        sprites.emplace_back(art.path, readSprite(art.bytes));
    for (const auto& [path, sprite] : sprites) ASSERT_TRUE(sprite) << path;
    // Standing, seen from the front and from the side.
    for (const int direction : {1, 3}) {
        for (std::size_t i = 0; i < sprites.size(); ++i) {
            for (std::size_t j = i + 1; j < sprites.size(); ++j) {
                const auto stand = [&](const Sprite& s) {
                    return picture(s, s.findSequence(String("StandBreathe")), 0, direction);
                };
                ImageZAR* a = stand(*sprites[i].second);
                ImageZAR* b = stand(*sprites[j].second);
                ASSERT_TRUE(a && b);
                EXPECT_FALSE(samePicture(*a, *b))
                    << sprites[i].first << " and " << sprites[j].first << " in " << direction;
            }
        }
    }
}

TEST(SkirmishArtTest, eachImpactEffectOpensWithADefaultAndFramesEnoughForItsSteps) {
    struct Case {
        const char* path;
        int fewestFrames;
    };
    // A pool grows until its seventh frame; a trail starts as late as its sixth.
    const Case cases[] = {{"sprites/impactfx/bloodspurting.spr", 2}, {"sprites/impactfx/bloodspraying.spr", 2},
                          {"sprites/impactfx/bloodgushing.spr", 2},  {"sprites/impactfx/robotsparks.spr", 2},
                          {"sprites/impactfx/BloodPools.spr", 7},    {"sprites/impactfx/BloodTrails.spr", 7}};
    const std::vector<skirmishart::ArtFile> files = skirmishart::artFiles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto art =
            std::find_if(files.begin(), files.end(), [&](const skirmishart::ArtFile& f) { return f.path == c.path; });
        ASSERT_NE(art, files.end());
        Ref<Sprite> sprite = makeRef<Sprite>();
        BytesFile bytes(art->bytes);
        BIStream in(true, bytes.file.get());
        sprite->readWithImages(in);
        ASSERT_FALSE(in.failed());
        ASSERT_NE(sprite->findSequence(String("default")), -1);
        for (int sequence = 0; sequence < static_cast<int>(sprite->sequences().size()); ++sequence) {
            ASSERT_GE(sprite->getSequenceFrameCount(sequence), c.fewestFrames);
            for (int entry = 0; entry < sprite->getSequenceFrameCount(sequence); ++entry) {
                ImageZAR* image = picture(*sprite, sequence, entry, 0);
                ASSERT_NE(image, nullptr);
                EXPECT_LT(topRow(*image), image->height()) << sequence << " " << entry;
            }
        }
    }
}

TEST(SkirmishArtTest, postureMovesAndDeathAreDrawnApart) {
    Ref<Sprite> sprite = readFighter();
    ASSERT_TRUE(sprite);
    const auto seq = [&](const char* name) { return sprite->findSequence(String(name)); };
    ImageZAR* stand = picture(*sprite, seq("StandBreathe"), 0, 0);
    ImageZAR* crouch = picture(*sprite, seq("CrouchBreathe"), 0, 0);
    ImageZAR* prone = picture(*sprite, seq("ProneBreathe"), 0, 0);
    ImageZAR* dead = picture(*sprite, seq("StandDeath"), 3, 0);
    ASSERT_TRUE(stand && crouch && prone && dead);
    // Lower postures reach less high above the same feet.
    EXPECT_LT(topRow(*stand), topRow(*crouch));
    EXPECT_LT(topRow(*crouch), topRow(*prone));
    EXPECT_LT(topRow(*stand), topRow(*dead));
    // A walk's frames and a figure's directions differ.
    EXPECT_FALSE(samePicture(*picture(*sprite, seq("StandWalk"), 0, 0), *picture(*sprite, seq("StandWalk"), 1, 0)));
    for (int d = 1; d < 8; ++d) EXPECT_FALSE(samePicture(*stand, *picture(*sprite, seq("StandBreathe"), 0, d))) << d;
    // An attack sounds as the shot leaves and shows it on the frame around
    // its impact, one the aim does not.
    const int attack = seq("StandAttack");
    bool impact = false;
    int sound = -1;
    for (int entry = 0; entry < sprite->getSequenceFrameCount(attack); ++entry) {
        const int frame = sprite->getSequenceFrame(attack, entry);
        impact = impact || frame == kImpactWithData;
        if (frame == kAttackSound && sound < 0) sound = entry;
    }
    EXPECT_TRUE(impact);
    ASSERT_GT(sound, 0) << "the attack's sound code, after the aim";
    const int shot = sound + 1;
    ASSERT_GE(sprite->getSequenceFrame(attack, shot), 0);
    EXPECT_FALSE(samePicture(*picture(*sprite, attack, 0, 0), *picture(*sprite, attack, shot, 0)));
}

// Scrip dropped on the ground shows as plainly as the medical kit: a small
// dark square was lost on the ground, and nobody found it to pick it up.
TEST(SkirmishArtTest, scripOnTheGroundShowsAsPlainlyAsTheMedicalKit) {
    const auto brightPixels = [](const char* path) {
        Ref<Sprite> sprite = readSprite(committedStarterFile(path));
        EXPECT_NE(sprite, nullptr) << path;
        ImageZAR* image = sprite != nullptr ? picture(*sprite, 0, 0, 0) : nullptr;
        if (image == nullptr) return 0;
        int bright = 0;
        for (std::int32_t y = 0; y < image->height(); ++y) {
            for (std::int32_t x = 0; x < image->width(); ++x) {
                const Color c = image->getPixel(Point(x, y));
                bright += c.a != 0 && c.r + c.g + c.b > 300 ? 1 : 0;
            }
        }
        return bright;
    };
    const int kit = brightPixels(skirmishart::kMedicalKitSprite);
    ASSERT_GT(kit, 0);
    EXPECT_GE(brightPixels(skirmishart::kDiskSprite) * 2, kit) << "the scrip's picture";
}

// The large cells (the hands, the equipment slots, the count keypad) draw an
// item's "guibig" picture from their left edge: a list cell's small picture
// there sat as a speck in the slot's corner.
TEST(SkirmishArtTest, aCarriedItemsLargePictureIsLargerAndSitsInTheMiddleOfAnEquipmentSlot) {
    constexpr std::int32_t kSlotWidth = 132;
    constexpr std::int32_t kSlotHeight = 55;
    struct Extent {
        std::int32_t left, top, right, bottom;
    };
    const auto coveredExtent = [](ImageZAR& image) {
        Extent e{image.width(), image.height(), -1, -1};
        for (std::int32_t y = 0; y < image.height(); ++y) {
            for (std::int32_t x = 0; x < image.width(); ++x) {
                if (image.getPixel(Point(x, y)).a == 0) continue;
                e = {std::min(e.left, x), std::min(e.top, y), std::max(e.right, x), std::max(e.bottom, y)};
            }
        }
        return e;
    };
    int items = 0;
    for (const skirmishart::ArtFile& art : skirmishart::itemArtFiles()) {
        if (art.path.rfind("sprites/items/", 0) != 0 || art.path == skirmishart::kTurretGunSprite) continue;
        SCOPED_TRACE(art.path);
        ++items;
        Ref<Sprite> sprite = readSprite(committedStarterFile(art.path));
        ASSERT_TRUE(sprite);
        const int large = sprite->findSequence(String("guibig"));
        const int small = sprite->findSequence(String("guismall"));
        ASSERT_GE(large, 0);
        ASSERT_GE(small, 0);
        ImageZAR* big = picture(*sprite, large, 0, 0);
        ImageZAR* list = picture(*sprite, small, 0, 0);
        ASSERT_TRUE(big != nullptr && list != nullptr);
        EXPECT_LE(big->width(), kSlotWidth);
        EXPECT_LE(big->height(), kSlotHeight);
        const Extent drawn = coveredExtent(*big);
        const Extent listed = coveredExtent(*list);
        ASSERT_GE(drawn.right, drawn.left) << "the large picture shows something";
        EXPECT_GE(drawn.bottom - drawn.top, 3 * (listed.bottom - listed.top) / 2) << "larger than in the list";
        const std::int32_t middle = (drawn.left + drawn.right) / 2;
        EXPECT_NEAR(middle, kSlotWidth / 2, kSlotWidth / 8) << "in the middle of the slot, drawn from its left edge";
    }
    EXPECT_GT(items, 10);
}

TEST(SkirmishArtTest, eachTileFileHoldsItsBoxAndAPictureThatFillsIt) {
    for (const skirmishart::ArtFile& art : skirmishart::artFiles()) {
        if (art.path.rfind("tiles/", 0) != 0) continue;
        SCOPED_TRACE(art.path);
        const Ref<Tile> wanted = skirmishart::tileFor(art.path.c_str());
        ASSERT_TRUE(wanted);
        Tile tile;
        {
            BytesFile bytes(art.bytes);
            BIStream in(true, bytes.file.get());
            ASSERT_EQ(tile.read(in), Tile::kVersion);
        }
        EXPECT_EQ(tile.size, wanted->size);
        EXPECT_EQ(tile.kind, wanted->kind);
        BytesFile bytes(art.bytes);
        BIStream in(true, bytes.file.get());
        Ref<TileData> data = TileData::readTileFile(in);
        ASSERT_TRUE(data);
        ASSERT_EQ(data->frames().size(), 1u);
        ImageZAR& image = *data->frames()[0];
        ASSERT_EQ(image.width(), tile.imageSize.x);
        ASSERT_EQ(image.height(), tile.imageSize.y);
        // Above the feet: the near corner's top; the image's corners lie outside the box.
        EXPECT_NE(image.getPixel(Point(tile.footPosition.x, tile.footPosition.y - 2)).a, 0);
        EXPECT_EQ(image.getPixel(Point(0, 0)).a, 0);
        EXPECT_EQ(image.getPixel(Point(image.width() - 1, image.height() - 1)).a, 0);
    }
}

}  // namespace
