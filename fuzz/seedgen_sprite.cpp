// Writes seed inputs for fuzz_sprite into the folder given: sprites with
// sequences and animations with images, one without animations, one whose
// image records are version 1, and damaged copies (cut files, counts the
// file cannot hold, bad extents, another version).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/object/Ref.h"
#include "engine/sprite/Sprite.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "fuzz/SeedWriter.h"
#include "fuzz/SpriteSeeds.h"

using seedwriter::writeSeed;

namespace {

// Column 0 clear, a third of the rest translucent.
spriteseeds::SeedImages images(9001, [](std::int32_t x, std::int32_t, seedwriter::SeedBytes& bytes) -> std::uint8_t {
    return x == 0 ? 0 : (bytes.next() % 3 == 0 ? 100 : 255);
});

Ref<SpriteAnimation> animation(const char* name, int frames, int directions) {
    Ref<SpriteAnimation> result = makeRef<SpriteAnimation>();
    result->setName(String(name));
    for (int k = 0; k < kSpritePartCount; ++k)
        for (int i = 0; i < 6 + k; ++i)
            result->palette(k).colors().push_back(Color(images.nextByte(), images.nextByte(), images.nextByte(), 255));
    result->resize(frames, directions);
    for (int f = 0; f < frames; ++f) {
        for (int d = 0; d < directions; ++d) {
            SpriteCell& cell = *result->cell(f, d);
            cell.extents = Rect(-6, -9, 6 + f, 3 + d);
            for (int k = 0; k < kSpritePartCount; k += 1 + (f + d) % 2) {
                cell.parts[static_cast<std::size_t>(k)].offset = Point(f, -d);
                cell.parts[static_cast<std::size_t>(k)].image = images.image(3 + f, 2 + d, result->paletteRef(k));
            }
        }
    }
    return result;
}

SpriteSequence sequence(const char* name, std::uint16_t animation, std::vector<std::int16_t> frames) {
    SpriteSequence s;
    s.name = String(name);
    s.animation = animation;
    s.frames = std::move(frames);
    s.steps.assign(s.frames.size(), 0.25f);
    return s;
}

std::string bytesOf(Sprite& sprite) {
    return spriteseeds::bytesOf([&](BOStream& out) { sprite.write(out); });
}

void put32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

/// A tag and a version, each ended by a NUL.
std::string tagged(const char* tag, const char* version) {
    std::string s(tag);
    s.push_back('\0');
    s += version;
    s.push_back('\0');
    return s;
}

void append32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

/// The tables of the sprite followed by version 1 image records.
std::string withPlainImages(Sprite& sprite) {
    return spriteseeds::bytesOf([&](BOStream& out) {
        StreamHeader(String("<sprite>"), 4).write(out);
        out.writeByte(2).writeByte(3).writeByte(4).writeInt(0).writeInt(0).writeUShort(0).writeByte(100);
        out.writeUInt(0);
        out.writeUInt(static_cast<std::uint32_t>(sprite.getAnimationCount()));
        for (const Ref<SpriteAnimation>& a : sprite.animations()) a->write(out);
        for (const Ref<SpriteAnimation>& a : sprite.animations()) spriteseeds::writePlainImages(out, *a);
    });
}

bool writeAll(const std::string& folder) {
    Ref<Sprite> sprite = makeRef<Sprite>();
    sprite->setBoundingBox(4, 10, 4);
    sprite->setFootPosition(Point(12, 30));
    sprite->addAnimation(animation("walk", 3, 2).get());
    sprite->addAnimation(animation("die", 2, 1).get());
    sprite->addSequence(sequence("walk", 0, {0, 1, 2, -43, 1, 2, 3, -4}));
    sprite->addSequence(sequence("Die", 1, {0, 1, -5, 2, -45}));
    sprite->addSequence(sequence("", 7, {40, -2}));
    const std::string full = bytesOf(*sprite);

    Ref<Sprite> tablesOnly = makeRef<Sprite>();
    tablesOnly->addSequence(sequence("idle", 0, {0}));
    Ref<Sprite> noFrames = makeRef<Sprite>();
    noFrames->addAnimation(makeRef<SpriteAnimation>().get());

    bool ok = writeSeed(folder, "sprite", full);
    ok = writeSeed(folder, "no_animations", bytesOf(*tablesOnly)) && ok;
    ok = writeSeed(folder, "frameless_animation", bytesOf(*noFrames)) && ok;
    ok = writeSeed(folder, "plain_images", withPlainImages(*sprite)) && ok;
    ok = writeSeed(folder, "cut_tables", full.substr(0, 120)) && ok;
    ok = writeSeed(folder, "cut_images", full.substr(0, full.size() - 40)) && ok;

    std::string version = full;
    version[9] = '5';
    ok = writeSeed(folder, "version5", version) && ok;

    // Header (11), box (3), foot (8), material (2), value (1): the sequence count.
    std::string sequences = full;
    put32(sequences, 25, 0x40000000);
    ok = writeSeed(folder, "sequence_count", sequences) && ok;
    std::string entries = full;
    put32(entries, 29, 0x00FFFFFF);
    ok = writeSeed(folder, "entry_count", entries) && ok;

    // A lone animation whose frame table claims far more cells than it has,
    // and one with a negative extent.
    std::string head = full.substr(0, 25);
    append32(head, 0);
    std::string cells = head;
    append32(cells, 1);
    cells += tagged("<spranim>", "1");
    append32(cells, 0);
    append32(cells, 0);
    append32(cells, 50000);
    append32(cells, 50000);
    ok = writeSeed(folder, "cell_count", cells) && ok;
    std::string extents = head;
    append32(extents, 1);
    extents += tagged("<spranim>", "1");
    for (std::uint32_t v : {0u, 0u, 1u, 1u, 10u, 10u, 5u, 20u}) append32(extents, v);
    // Its image record: four empty palettes and four absent parts.
    extents += tagged("<spranim_img>", "1");
    for (int k = 0; k < kSpritePartCount; ++k) append32(extents, 0);
    extents.append(4, '\0');
    ok = writeSeed(folder, "bad_extents", extents) && ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, writeAll); }
