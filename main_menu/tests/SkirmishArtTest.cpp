// The skirmish's pictures as the generator draws them: a fighter sprite whose
// every sequence a character plays shows in eight directions, the postures
// and the death drawn apart, tiles whose pictures fill the boxes they stand
// for, and impact effects that play for as long as the effects step them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/core/art/generator/SkirmishArt.h"
#include "engine/file/RamFile.h"
#include "engine/image/ImageZAR.h"
#include "engine/map/Tile.h"
#include "engine/map/TileData.h"
#include "engine/sprite/Sprite.h"
#include "engine/stream/BIStream.h"

namespace {

/// The sequence player's frame list codes that carry three values after them.
constexpr std::int16_t kImpactWithData = -43;

/// A read-only file over bytes that it keeps.
struct BytesFile {
    explicit BytesFile(std::string text) : bytes(std::move(text)), file(makeRef<RamFile>()) {
        file->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    }
    std::string bytes;
    Ref<RamFile> file;
};

Ref<Sprite> readFighter() {
    Ref<Sprite> sprite = makeRef<Sprite>();
    BytesFile bytes(skirmishart::spriteBytes());
    BIStream in(true, bytes.file.get());
    sprite->readWithImages(in);
    return in.failed() ? nullptr : sprite;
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

TEST(SkirmishArtTest, everySequenceACharacterPlaysShowsAPictureInEightDirections) {
    Ref<Sprite> sprite = readFighter();
    ASSERT_TRUE(sprite);
    // Every name a character's posture and action compose, the changes of posture and the violent deaths.
    std::vector<std::string> names = {"StandCrouch",   "CrouchStand",    "CrouchProne",     "ProneCrouch",
                                      "StandClimb",    "StandClimbup",   "StandClimbdown",  "StandMagichigh",
                                      "StandMagiclow", "CrouchMagiclow", "DeathExplode",    "DeathElectrify",
                                      "DeathFire",     "DeathMelt",      "DeathCutinhalf",  "DeathBighole",
                                      "DeathRiddled"};
    for (const char* posture : {"Stand", "Crouch", "Prone"}) {
        names.push_back(posture);
        for (const char* action :
             {"Walk", "Run", "Attack", "Single", "Burst", "Breathe", "Death", "Fallback", "Fallforward", "Fallenback",
              "Fallenforward", "Getupback", "Getupforward", "Pickup", "Armed", "Unarmed", "Arming", "Unarming",
              "Recoil", "Dodge", "DodgeOne", "DodgeTwo", "Magic"})
            names.push_back(std::string(posture) + action);
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const int sequence = sprite->findSequence(String(name.c_str()));
        ASSERT_NE(sequence, -1);
        const SpriteAnimation* animation = sprite->getAnimation(sprite->getSequenceAnimation(sequence));
        ASSERT_NE(animation, nullptr);
        ASSERT_EQ(animation->directionCount(), 8);
        for (int entry = 0; entry < sprite->getSequenceFrameCount(sequence); ++entry) {
            const int frame = sprite->getSequenceFrame(sequence, entry);
            if (frame < 0) {
                // A command; the impact's three values follow it.
                if (frame == kImpactWithData) entry += 3;
                continue;
            }
            ASSERT_LT(frame, animation->frameCount());
            for (int d = 0; d < 8; ++d) {
                ImageZAR* image = picture(*sprite, sequence, entry, d);
                ASSERT_NE(image, nullptr);
                EXPECT_LT(topRow(*image), image->height());
            }
        }
    }
    EXPECT_NE(sprite->findSequence(String("default")), -1);
    EXPECT_NE(sprite->findSequence(String("Death")), -1);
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
        const auto art = std::find_if(files.begin(), files.end(),
                                      [&](const skirmishart::ArtFile& f) { return f.path == c.path; });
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
    // An attack shows the shot on the frame around its impact, one the aim does not.
    const int attack = seq("StandAttack");
    bool impact = false;
    for (int entry = 0; entry < sprite->getSequenceFrameCount(attack); ++entry)
        impact = impact || sprite->getSequenceFrame(attack, entry) == kImpactWithData;
    EXPECT_TRUE(impact);
    EXPECT_FALSE(samePicture(*picture(*sprite, seq("StandAttack"), 0, 0), *picture(*sprite, seq("StandAttack"), 1, 0)));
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
