/*
 * Compares palette results with slow, plainly written models. Colour lookups are checked against a
 * full search over the entries, and shade tables against a table built entry by entry from
 * shadeColor. A lookup runs between beginLookup and endLookup, which count their users and share
 * one table; shading is set first and then turned into a pixel table by selectShade for one pixel
 * format. The stream tests write to and read from memory through RamFile, and WarningCapture shows
 * which searches ran without a table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/file/RamFile.h"
#include "engine/image/ChannelMath.h"
#include "engine/image/Image32.h"
#include "engine/image/Palette.h"
#include "engine/image/tests/ImageGen.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/WarningCapture.h"

using testsupport::ByteBuilder;
using testsupport::WarningCapture;

namespace {

/// The colour at the centre of a lookup key.
Color keyCentre(std::uint32_t key) {
    // Blue takes the low 5 bits in steps of 8, green the next 6 in steps of 4, and red the bits
    // above, also in steps of 4. Key 2085 is 1 << 11 | 1 << 5 | 5, so its centre is blue 44, green
    // 6, red 6. Adding half a step picks the middle of the cell.
    return Color(static_cast<std::uint8_t>((key & 31) * 8 + 4), static_cast<std::uint8_t>(((key >> 5) & 63) * 4 + 2),
                 static_cast<std::uint8_t>((key >> 11) * 4 + 2), 255);
}

/// Plain search over every entry; the lower index wins a tie.
int bruteForceNearest(const std::vector<Color>& colors, Color c) {
    // Stays -1 for an empty list. The strict comparison below lets a later entry win only when it
    // is closer, which is what gives ties to the lower index.
    int best = -1;
    long long bestDistance = std::numeric_limits<long long>::max();
    for (std::size_t i = 0; i < colors.size(); ++i) {
        // The weights are applied before squaring, so green counts by 59 * 59 against 11 * 11 for
        // blue. Alpha takes no part in the distance.
        const long long dr = 30 * (colors[i].r - c.r);
        const long long dg = 59 * (colors[i].g - c.g);
        const long long db = 11 * (colors[i].b - c.b);
        const long long d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

/// Reads a palette from bytes.
bool readPalette(Palette& palette, const std::vector<std::uint8_t>& bytes, std::int32_t* state = nullptr) {
    // The file works on the caller's bytes, so they must last through the call; a temporary passed
    // as the argument does, as it lives to the end of the calling statement. The file is declared
    // before the stream and so is destroyed after it.
    Ref<RamFile> file = makeRef<RamFile>();
    file->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    BIStream in(true, file.get());
    const bool ok = palette.read(in);
    // Taken after the read, so a caller can tell a stream marked as failed from a plain false
    // result.
    if (state != nullptr) *state = in.state();
    return ok;
}

}  // namespace

// --- nearest colour --------------------------------------------------------------

TEST(PaletteLookupTest, everyCellMatchesABruteForceSearch) {
    struct Case {
        const char* name;
        Ref<Palette> palette;
    };
    std::vector<Case> cases = {
        {"random 256 a", imagegen::randomPalette(256, 1)},
        {"random 256 b", imagegen::randomPalette(256, 77)},
        {"random 16", imagegen::randomPalette(16, 5)},
        {"one entry", imagegen::randomPalette(1, 9)},
    };
    // Duplicates and a tight cluster: many ties and near-ties.
    Ref<Palette> ties = imagegen::randomPalette(32, 3);
    // Appends the entries in reverse, so index 32 + i repeats entry 31 - i. Every colour then
    // exists twice and the right answer is never above 31.
    for (int i = 0; i < 32; ++i) {
        const Color twin = ties->colors()[static_cast<std::size_t>(31 - i)];
        ties->colors().push_back(twin);
    }
    cases.push_back({"duplicates", ties});
    Ref<Palette> cluster = makeRef<Palette>();
    imagegen::Lcg random(11);
    // Only 12 * 8 * 16 = 1536 different colours are possible here, packed into a small corner.
    // Cells far away see them all at nearly the same distance, which is hard on any search that
    // skips entries early.
    for (int i = 0; i < 256; ++i)
        cluster->colors().push_back(Color(static_cast<std::uint8_t>(100 + random.next() % 12),
                                          static_cast<std::uint8_t>(120 + random.next() % 8),
                                          static_cast<std::uint8_t>(90 + random.next() % 16), 255));
    cases.push_back({"cluster", cluster});

    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Palette& palette = *c.palette;
        WarningCapture warnings;
        palette.beginLookup();
        ASSERT_EQ(palette.lookupTable().size(), Palette::kLookupSize);
        int mismatches = 0;
        for (std::uint32_t key = 0; key < Palette::kLookupSize; ++key) {
            const Color centre = keyCentre(key);
            // Confirms that keyCentre is the inverse of colorKey. If the two disagreed, the
            // comparison below would test one cell while asking about another.
            ASSERT_EQ(Palette::colorKey(centre), key);
            const int want = bruteForceNearest(palette.colors(), centre);
            // Counts every mismatch but prints only the first four, so a broken table does not
            // flood the log.
            if (palette.findColor(centre) != want && ++mismatches < 5) {
                ADD_FAILURE() << "key " << key << ": table " << palette.findColor(centre) << ", search " << want;
            }
        }
        EXPECT_EQ(mismatches, 0);
        // Every key is now filled.
        for (std::uint16_t entry : palette.lookupTable()) ASSERT_NE(entry, 0);
        palette.endLookup();
        EXPECT_TRUE(palette.lookupTable().empty());
        EXPECT_EQ(warnings.count(), 0u);
    }
}

// Lookups nest: two begins need two ends, and the table lives until the last one. Without a table
// findColor still answers correctly, but warns on the call; the count staying at 1 shows that the
// later searches used the table. The colour with alpha 0 still matches white, as alpha is ignored.
TEST(PaletteLookupTest, findColorWithAndWithoutTheTable) {
    Ref<Palette> palette = imagegen::paletteOf({Color::black, Color::white, Color::red});
    WarningCapture warnings;
    EXPECT_EQ(palette->findColor(Color::red), 2);
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_EQ(warnings.lines()[0], "image/palette(858): warning: Performance issue: call to findColor()\n");
    palette->beginLookup();
    palette->beginLookup();
    EXPECT_EQ(palette->findColor(Color::red), 2);
    EXPECT_EQ(palette->findColor(Color(200, 210, 220, 0)), 1);
    palette->endLookup();
    EXPECT_EQ(palette->lookupUsers(), 1);
    EXPECT_FALSE(palette->lookupTable().empty());
    palette->endLookup();
    palette->endLookup();  // one too many: harmless
    EXPECT_EQ(palette->lookupUsers(), 0);
    EXPECT_EQ(warnings.count(), 1u);
}

// With no entries there is nothing to search, so the result is the grey level of the colour, 53
// for red. This holds inside and outside a lookup and without a warning, and fits a paletted image
// whose bytes are read as grey.
TEST(PaletteLookupTest, emptyPaletteAnswersGreyLevels) {
    Palette palette;
    WarningCapture warnings;
    EXPECT_EQ(palette.findColor(Color::red), 53);
    EXPECT_EQ(palette.findColor(Color::white), 255);
    palette.beginLookup();
    EXPECT_EQ(palette.findColor(Color::red), 53);
    palette.endLookup();
    EXPECT_EQ(warnings.count(), 0u);
}

// At 257 entries beginLookup does not even count a user, so callers cannot rely on lookupUsers
// rising. Each search then goes the slow way and warns every time.
TEST(PaletteLookupTest, paletteOver256EntriesNeverGetsATable) {
    Ref<Palette> palette = imagegen::randomPalette(257, 4);
    palette->beginLookup();
    EXPECT_EQ(palette->lookupUsers(), 0);
    EXPECT_TRUE(palette->lookupTable().empty());
    WarningCapture warnings;
    palette->findColor(Color::red);
    palette->findColor(Color::blue);
    EXPECT_EQ(warnings.count(), 2u);
}

TEST(PaletteLookupTest, equalDistancesGoToTheLowerIndex) {
    // Blue 4 lies halfway between blue 8 and blue 0.
    Ref<Palette> palette = imagegen::paletteOf({Color(8, 0, 0, 255), Color(0, 0, 0, 255), Color(8, 0, 0, 255)});
    WarningCapture warnings;
    // Both distances are (11 * 4) squared = 1936, so only the tie rule decides. The centre of the
    // table cell holding this colour also has blue 4, so the lookup table meets the same tie and
    // has to settle it the same way.
    EXPECT_EQ(palette->findColor(Color(4, 0, 0, 255)), 0);
    palette->beginLookup();
    EXPECT_EQ(palette->findColor(Color(4, 0, 0, 255)), 0);
    palette->endLookup();

    Ref<Palette> twins = imagegen::paletteOf({Color::green, Color::red, Color::red});
    EXPECT_EQ(twins->nearestColor(Color::red), 1);
    twins->beginLookup();
    EXPECT_EQ(twins->findColor(Color::red), 1);
    twins->endLookup();
}

// --- entries and copies ----------------------------------------------------------

TEST(PaletteTest, objectAnswersAndCopies) {
    Ref<Palette> palette = imagegen::randomPalette(10, 2);
    EXPECT_EQ(palette->className(), "Palette");
    // The part that grows with the palette is 10 entries * 4 bytes = 40.
    EXPECT_EQ(palette->memorySize(), 125u + 40u);
    palette->setTint(ColorVector::red, 0.5f, 0.5f);
    // The copy takes the entries only: tint and cached shades stay behind, so it starts unshaded.
    // Passing true makes the size exactly 256, shown by cutting 300 entries.
    Ref<Palette> copy = palette->copyColors(false);
    EXPECT_EQ(copy->colors(), palette->colors());
    EXPECT_EQ(copy->tintStrength(), 0.0f);
    EXPECT_EQ(copy->shadeCacheSize(), 0u);
    Ref<Palette> exact = imagegen::randomPalette(300, 2)->copyColors(true);
    EXPECT_EQ(exact->size(), 256u);

    Palette ramp;
    ramp.setGrayRamp();
    ASSERT_EQ(ramp.size(), 256u);
    EXPECT_EQ(ramp.colors()[77], Color(77, 77, 77, 255));
}

TEST(PaletteTest, drawSwatchesLaysOutSixteenSquaresARow) {
    Ref<Palette> palette = imagegen::randomPalette(20, 8);
    Image32 image(Point(170, 30));
    imagegen::fill(image, Color(0, 0, 0, 0));
    // Squares are 10 pixels wide and high. Entry 15 ends at x = 5 + 16 * 10 - 1 = 164 and y = 14;
    // entry 19 opens the fourth square of the second row, at x = 35, y = 15. The fifth square
    // there has no entry and must stay untouched.
    palette->drawSwatches(image, Point(5, 5));
    EXPECT_EQ(imagegen::pixel(image, 5, 5), palette->colors()[0]);
    EXPECT_EQ(imagegen::pixel(image, 164, 14), palette->colors()[15]);
    EXPECT_EQ(imagegen::pixel(image, 5 + 10 * 3, 15), palette->colors()[19]);
    EXPECT_EQ(imagegen::pixel(image, 5 + 10 * 4, 15), Color(0, 0, 0, 0));
}

// --- shading ---------------------------------------------------------------------

TEST(PaletteShadeTest, tintWithFullDesaturationGivesLuminance) {
    Ref<Palette> palette = imagegen::paletteOf({Color::red, Color::green, Color::white});
    // With both amounts at 1 a colour keeps only its luminance, and the white tint adds no hue.
    // Red becomes 54 and green 182 in all three channels, while alpha stays 255.
    palette->setTint(ColorVector::white, 1.0f, 1.0f);
    palette->selectShade(PixelFormat::standard32());
    ASSERT_EQ(palette->shadedColors().size(), 3u);
    EXPECT_EQ(palette->shadedColors()[0], Color(54, 54, 54, 255));
    EXPECT_EQ(palette->shadedColors()[1], Color(182, 182, 182, 255));
    const PaletteShade* shade = palette->currentShade();
    ASSERT_NE(shade, nullptr);
    // The table always has room for 256 entries, since a pixel byte is used as its index without a
    // check against the palette's size.
    ASSERT_EQ(shade->pixelTable.size(), 256u * 4u);
    EXPECT_EQ(shade->pixelTable[0], 54);
    EXPECT_EQ(shade->pixelTable[3], 255);
}

TEST(PaletteShadeTest, shadeRuleOrderTintBlendScale) {
    Palette palette;
    palette.setBlendColor(ColorVector(0, 0, 1), 0.5f);
    palette.setColorScale(ColorVector(2, 1, 0.5f));
    // ColorVector lists red first, unlike Color. Blending halfway to blue gives (0.5, 0.25, 0.5),
    // and scaling then gives (1, 0.25, 0.25). In the reverse order blue would end at 0.5, so that
    // channel is the one that proves the order.
    const ColorVector c = palette.shadeColor(ColorVector(1, 0.5f, 0));
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 0.25f);
    EXPECT_FLOAT_EQ(c.b, 0.25f);
}

TEST(PaletteShadeTest, sixteenBitTablesFollowTheFormat) {
    Ref<Palette> palette = imagegen::paletteOf({Color::white, Color::red});
    palette->setColorScale(ColorVector(0.5f, 0.5f, 0.5f));
    palette->selectShade(PixelFormat::rgb565());
    const PaletteShade* s565 = palette->currentShade();
    ASSERT_EQ(s565->pixelTable.size(), 256u * 2u);
    // 0.5 * 255 = 127: 565 word (15 << 11) | (31 << 5) | 15.
    const std::uint32_t grey565 = (15u << 11) | (31u << 5) | 15u;
    // The two bytes are joined low byte first. They are promoted to int, so the expected word is
    // cast to int to avoid comparing signed with unsigned.
    EXPECT_EQ(s565->pixelTable[0] | s565->pixelTable[1] << 8, static_cast<int>(grey565));
    EXPECT_EQ(s565->pixelTable[2] | s565->pixelTable[3] << 8, static_cast<int>(15u << 11));

    // Same depth, other masks: a table of its own.
    palette->selectShade(PixelFormat::rgb555());
    const PaletteShade* s555 = palette->currentShade();
    // Red moves from bit 11 to bit 10 between the formats. A cache keyed by depth alone would hand
    // back the 565 table, and the build count of 2 shows that it did not.
    EXPECT_EQ(s555->pixelTable[2] | s555->pixelTable[3] << 8, static_cast<int>(15u << 10));
    EXPECT_EQ(palette->shadeBuildCount(), 2u);

    // An 8-bit format has no words to build, so the shade exists but carries an empty pixel table.
    palette->selectShade(PixelFormat::gray8());
    EXPECT_TRUE(palette->currentShade()->pixelTable.empty());
}

TEST(PaletteShadeTest, shortPalettesGetTablesPaddedWithZerosTo256Entries) {
    Ref<Palette> palette = imagegen::paletteOf({Color::white, Color::red, Color::blue});
    palette->selectShade(PixelFormat::standard32());
    const std::vector<std::uint8_t>& table = palette->currentShade()->pixelTable;
    ASSERT_EQ(table.size(), 256u * 4u);
    EXPECT_EQ(table[2 * 4 + 0], 255);  // blue's low byte is its own
    // Starts at byte 12, just after the three real entries, and checks that the rest is zero,
    // alpha bytes included.
    for (std::size_t i = 3 * 4; i < table.size(); ++i) ASSERT_EQ(table[i], 0) << "byte " << i;
}

TEST(PaletteShadeTest, replacedColoursNeverServeAnOldShadeTable) {
    Ref<Palette> palette = imagegen::paletteOf({Color::white});
    palette->setColorScale(ColorVector(0.5f, 0.5f, 0.5f));
    palette->selectShade(PixelFormat::standard32());
    const std::uint32_t built = palette->shadeBuildCount();

    palette->replaceColors({Color::red});
    // The same scale is set again on purpose: settings and format now equal those of the old
    // table, so only the changed entries can tell them apart. The cache size of 1 shows that the
    // old shade was dropped rather than kept beside the new one.
    palette->setColorScale(ColorVector(0.5f, 0.5f, 0.5f));
    palette->selectShade(PixelFormat::standard32());
    EXPECT_EQ(palette->shadeBuildCount(), built + 1);
    EXPECT_EQ(palette->shadedColors()[0], Color(0, 0, 127, 255));
    EXPECT_EQ(palette->shadeCacheSize(), 1u);
}

TEST(PaletteShadeTest, unchangedSettingDoesNotDirtyThePalette) {
    Ref<Palette> palette = imagegen::randomPalette(8, 1);
    palette->setColorScale(ColorVector(0.5f, 0.5f, 0.5f));
    palette->selectShade(PixelFormat::standard32());
    EXPECT_FALSE(palette->dirty());
    const PaletteShade* first = palette->currentShade();
    // Setting a value that is already in force must not mark the palette dirty, and neither must a
    // blend or tint of strength zero on an unshaded palette. Otherwise each draw would go through
    // shade selection again. The same pointer and a build count of 1 confirm that the first shade
    // is still the current one.
    palette->setColorScale(ColorVector(0.5f, 0.5f, 0.5f));
    palette->setBlendColor(ColorVector::white, 0.0f);
    palette->setTint(ColorVector::white, 0.0f, 0.0f);
    EXPECT_FALSE(palette->dirty());
    palette->selectShade(PixelFormat::standard32());
    EXPECT_EQ(palette->currentShade(), first);
    EXPECT_EQ(palette->shadeBuildCount(), 1u);
    palette->resetShading();
    EXPECT_TRUE(palette->dirty());
}

TEST(PaletteShadeTest, cacheKeepsTheFiveMostRecentShades) {
    // Five tints fit the cache, so rounds two and three build nothing. With six used in turn, each
    // one is dropped just before it is needed again, so every selection builds: 6, 12 and then 18.
    for (int tints : {5, 6}) {
        SCOPED_TRACE(tints);
        Ref<Palette> palette = imagegen::randomPalette(16, 6);
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < tints; ++i) {
                palette->setTint(ColorVector(0.1f * static_cast<float>(i + 1), 1, 1), 0.5f, 0.0f);
                palette->selectShade(PixelFormat::standard32());
            }
            const std::uint32_t wantBuilds = tints == 5 ? 5u : static_cast<std::uint32_t>(tints * (round + 1));
            EXPECT_EQ(palette->shadeBuildCount(), wantBuilds) << "round " << round;
            EXPECT_LE(palette->shadeCacheSize(), Palette::kShadeCacheLimit);
        }
        EXPECT_EQ(palette->shadeCacheSize(), 5u);
    }
}

/// The shaded colours and pixel table of the palette's current shading for
/// the format, worked out entry by entry.
struct PlainShade {
    // One opaque colour per palette entry, without padding, unlike the table below it.
    std::vector<Color> shaded;
    std::vector<std::uint8_t> table;
};

PlainShade plainShade(const Palette& palette, const PixelFormat& format) {
    const std::size_t wordBytes = format.bitsPerPixel / 8u;
    PlainShade plain;
    std::vector<std::uint8_t>& table = plain.table;
    // Sized for at least kMinEntries and filled with zeros first, so the entries past a short
    // palette's end are already right when the loop stops.
    table.assign(std::max<std::size_t>(palette.size(), PaletteShade::kMinEntries) * wordBytes, 0);
    const auto toByte = [](float c) {
        const float v = c * 255.0f;
        // Written as a negated test so that a NaN also becomes 0; converting it to an integer
        // would be undefined. Values from 255 up are clamped, and the rest drop their fraction, so
        // 0.5 gives 127.
        if (!(v > 0.0f)) return std::uint8_t{0};
        if (v >= 255.0f) return std::uint8_t{255};
        return static_cast<std::uint8_t>(static_cast<int>(v));
    };
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const Color& e = palette.colors()[i];
        const ColorVector c = palette.shadeColor(ColorVector(
            e.r * channelmath::kByteToUnit, e.g * channelmath::kByteToUnit, e.b * channelmath::kByteToUnit));
        plain.shaded.push_back(Color(toByte(c.b), toByte(c.g), toByte(c.r), 255));
        const std::uint32_t word = format.imageWord(plain.shaded.back());
        for (std::size_t k = 0; k < wordBytes; ++k)
            table[i * wordBytes + k] = static_cast<std::uint8_t>(word >> (8 * k));
    }
    return plain;
}

TEST(PaletteShadeTest, palettesOfEqualEntriesThroughManyShadingsGetTheirOwnTables) {
    // A font's glyphs: palettes with the same entries, each shaded in more
    // colours than its cache keeps; one glyph's entries differ in one colour.
    std::vector<Ref<Palette>> palettes;
    // The same seed gives the same 40 entries, so these four palettes are equal in content but
    // separate objects. The fifth starts equal and then differs in entry 17 only, which catches
    // any reuse of tables that does not compare every entry.
    for (int i = 0; i < 4; ++i) palettes.push_back(imagegen::randomPalette(40, 9));
    palettes.push_back(imagegen::randomPalette(40, 9));
    palettes.back()->colors()[17] = Color(1, 2, 3, 255);
    palettes.push_back(imagegen::randomPalette(40, 10));
    const PixelFormat formats[] = {PixelFormat::standard32(), PixelFormat::rgb565(), PixelFormat::rgb555()};
    for (int round = 0; round < 3; ++round) {
        for (int colour = 0; colour < 9; ++colour) {
            for (std::size_t p = 0; p < palettes.size(); ++p) {
                Palette& palette = *palettes[p];
                const float level = 0.1f * static_cast<float>(colour + 1);
                // Clears the previous colour's settings. Without it a tint from every third colour
                // would still be active when the next one sets only a scale.
                palette.resetShading();
                if (colour % 3 == 2) {
                    palette.setTint(ColorVector(level, 1, 0.5f), 0.5f, 0.25f);
                } else {
                    palette.setColorScale(ColorVector(level, 1.0f - level, 0.5f));
                }
                // Nine colours in three formats make 27 shades per palette, well over the five
                // that are kept, so the later rounds meet shadings whose tables have been dropped
                // and must be built afresh.
                for (const PixelFormat& format : formats) {
                    palette.selectShade(format);
                    const PlainShade plain = plainShade(palette, format);
                    ASSERT_EQ(palette.currentShade()->pixelTable, plain.table)
                        << "palette " << p << ", colour " << colour << ", " << format.bitsPerPixel << " bits, round "
                        << round;
                    ASSERT_EQ(palette.shadedColors(), plain.shaded) << "palette " << p << ", colour " << colour;
                }
            }
        }
    }
}

// --- stream form -----------------------------------------------------------------

TEST(PaletteStreamTest, writeThenReadReproducesEveryEntry) {
    Ref<Palette> palette = imagegen::paletteOf({Color(1, 2, 3, 4), Color(250, 251, 252, 0)});
    // Exactly 4 bytes of count and 2 * 4 bytes of colour. The filler is nonzero so that a byte
    // left unwritten shows up in the comparison.
    std::vector<std::uint8_t> buffer(12, 0xEE);
    {
        Ref<RamFile> file = makeRef<RamFile>();
        file->open(buffer.data(), static_cast<std::int32_t>(buffer.size()));
        BOStream out(true, file.get());
        palette->write(out);
        EXPECT_TRUE(out.good());
    }
    EXPECT_EQ(buffer, ByteBuilder().u32(2).u8(1).u8(2).u8(3).u8(4).u8(250).u8(251).u8(252).u8(0).data());

    // Reads into a palette that already has 40 entries, which shows that reading replaces the old
    // ones instead of adding to them.
    Ref<Palette> back = imagegen::randomPalette(40, 1);
    EXPECT_TRUE(readPalette(*back, buffer));
    EXPECT_EQ(back->colors(), palette->colors());

    Ref<Palette> random = imagegen::randomPalette(256, 12);
    // randomPalette makes every alpha 255, so one other value is needed to show that alpha
    // survives the round trip.
    random->colors()[5].a = 17;
    std::vector<std::uint8_t> big(4 + 256 * 4);
    {
        Ref<RamFile> file = makeRef<RamFile>();
        file->open(big.data(), static_cast<std::int32_t>(big.size()));
        BOStream out(true, file.get());
        random->write(out);
    }
    Palette again;
    EXPECT_TRUE(readPalette(again, big));
    EXPECT_EQ(again.colors(), random->colors());
}

TEST(PaletteStreamTest, badCountsAndShortDataAreRefused) {
    Ref<Palette> palette = imagegen::paletteOf({Color::red});
    std::int32_t state = 0;
    // Four ways to fail: a count far out of range, a count one above the limit, a count of 3 with
    // data for two entries, and too few bytes for the count itself. The palette must hold its old
    // colours after all of them, so entries may not be replaced before the read has succeeded.
    EXPECT_FALSE(readPalette(*palette, ByteBuilder().u32(0xFFFFFFFFu).data(), &state));
    EXPECT_NE(state & Stream::kFail, 0);
    EXPECT_FALSE(readPalette(*palette, ByteBuilder().u32(Palette::kMaxStreamColors + 1).fill(64, 0).data()));
    EXPECT_FALSE(readPalette(*palette, ByteBuilder().u32(3).u32(0x01020304).u32(0x05060708).data(), &state));
    EXPECT_NE(state & Stream::kFail, 0);
    EXPECT_FALSE(readPalette(*palette, ByteBuilder().u8(1).u8(0).data()));
    EXPECT_EQ(palette->colors(), std::vector<Color>{Color::red});

    // A count of zero is valid and empties the palette, unlike the refused inputs above.
    EXPECT_TRUE(readPalette(*palette, ByteBuilder().u32(0).data()));
    EXPECT_EQ(palette->size(), 0u);
}

TEST(PaletteStreamTest, readingDuringALookupPreparesTheTableAgain) {
    Ref<Palette> palette = imagegen::paletteOf({Color::black, Color::white});
    palette->beginLookup();
    // Black is nearer to red than white is, because the green difference weighs most. This search
    // also fills a table cell that would give the wrong index once the entries change.
    EXPECT_EQ(palette->findColor(Color::red), 0);
    EXPECT_TRUE(readPalette(*palette, ByteBuilder().u32(2).u32(Color::white.word()).u32(Color::red.word()).data()));
    // The running lookup survives the read, but its answers must come from the new entries: red is
    // now index 1, where a stale cell would still say 0.
    EXPECT_EQ(palette->lookupUsers(), 1);
    EXPECT_EQ(palette->findColor(Color::red), 1);

    ByteBuilder many;
    many.u32(300);
    for (int i = 0; i < 300; ++i) many.u32(Color::white.word());
    EXPECT_TRUE(readPalette(*palette, many.data()));
    // 300 entries are too many for a table, so the read ends the lookup by itself, although
    // endLookup was not called.
    EXPECT_EQ(palette->lookupUsers(), 0);
    EXPECT_TRUE(palette->lookupTable().empty());
}
