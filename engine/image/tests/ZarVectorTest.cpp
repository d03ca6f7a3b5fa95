// The byte-permute copies of opaque 16-bit and 32-bit runs and the vector
// blends against the scalar loops: the same draws with the vector paths on
// and off must write the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/image/CpuVectorSupport.h"
#include "engine/image/Image16.h"
#include "engine/image/Image32.h"
#include "engine/image/Image8.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"
#include "engine/image/ZarDrawState.h"
#include "engine/image/ZarVectorBlend.h"
#include "engine/image/ZarVectorCopy.h"
#include "engine/image/tests/ImageGen.h"

using imagegen::Lcg;

namespace {

/// Each vector path this machine runs, its name as the test's.
std::vector<CpuVectorPath> vectorPaths() {
    std::vector<CpuVectorPath> paths = cpuVectorPathsSupported();
    paths.erase(std::remove(paths.begin(), paths.end(), CpuVectorPath::Plain), paths.end());
    return paths;
}

std::string pathName(const ::testing::TestParamInfo<CpuVectorPath>& info) { return cpuVectorPathName(info.param); }

/// A test run once per vector path, each draw made on the plain path and on that one.
class VectorPathTest : public ::testing::TestWithParam<CpuVectorPath> {
protected:
    void SetUp() override {
        startPath_ = cpuVectorPath();
        resetZarDrawStateForTests();
    }
    void TearDown() override {
        setCpuVectorPath(startPath_);
        resetZarDrawStateForTests();
    }
    static void takePlainPath() { ASSERT_TRUE(setCpuVectorPath(CpuVectorPath::Plain)); }
    void takeVectorPath() const { ASSERT_TRUE(setCpuVectorPath(GetParam())); }

private:
    CpuVectorPath startPath_ = CpuVectorPath::Plain;
};

class ZarVectorTest : public VectorPathTest {};
INSTANTIATE_TEST_SUITE_P(Paths, ZarVectorTest, ::testing::ValuesIn(vectorPaths()), pathName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ZarVectorTest);

/// Mostly opaque pictures (long and short opaque runs, with transparent,
/// translucent and shadow pixels between), encoded by the image itself so
/// that every run-length limit is met. Short palettes leave indices past
/// their end, which draw the table's zero padding.
Ref<ImageZAR> randomPicture(Lcg& random) {
    const Point size(1 + static_cast<std::int32_t>(random.next() % 300),
                     1 + static_cast<std::int32_t>(random.next() % 6));
    Ref<Image8Pal> colour = makeRef<Image8Pal>(size);
    Ref<Palette> palette = makeRef<Palette>();
    const std::size_t colours = random.next() % 3 == 0 ? 1 + random.next() % 200 : 256;
    for (std::size_t i = 0; i < colours; ++i)
        palette->colors().push_back(Color(random.byte(), random.byte(), random.byte(), 255));
    colour->setPalette(palette);
    Ref<Image8Gray> alpha = makeRef<Image8Gray>(size);
    const std::uint32_t opaqueShare = 4 + random.next() % 60;
    ImageLock colourLock(*colour);
    ImageLock alphaLock(*alpha);
    for (std::int32_t y = 0; y < size.y; ++y) {
        for (std::int32_t x = 0; x < size.x; ++x) {
            colour->row(y)[x] = static_cast<std::uint8_t>(random.next() % colours);
            alpha->row(y)[x] = random.next() % 64 < opaqueShare ? 255 : random.byte();
        }
    }
    return makeRef<ImageZAR>(*colour, *alpha, false);
}

void randomCopyState(Lcg& random) {
    resetZarDrawState();
    switch (random.next() % 6) {
        case 0:
            ZarDrawState::alphaTest = true;
            ZarDrawState::alphaThreshold = random.byte();
            break;
        case 1:
            ZarDrawState::opacity = random.byte();
            break;
        case 2:
            ZarDrawState::checker = true;
            ZarDrawState::checkerPhase = random.next() % 2 == 0;
            break;
        default:  // the plain draw, which the vector copy serves
            break;
    }
}

TEST_P(ZarVectorTest, opaqueRunsMatchTheScalarCopyOnRandomDraws) {
    Lcg random(4646);
    for (int round = 0; round < 600; ++round) {
        Ref<ImageZAR> zar = randomPicture(random);
        const bool is565 = random.next() % 2 == 0;
        const Point size(1 + static_cast<std::int32_t>(random.next() % 320),
                         1 + static_cast<std::int32_t>(random.next() % 8));
        const PixelFormat format = is565 ? PixelFormat::rgb565() : PixelFormat::rgb555();
        Image16 scalar(format, size);
        Image16 vector(format, size);
        {
            ImageLock a(scalar);
            ImageLock b(vector);
            for (std::int32_t y = 0; y < size.y; ++y) {
                for (std::int32_t i = 0; i < size.x * 2; ++i) scalar.row(y)[i] = random.byte();
                std::memcpy(vector.row(y), scalar.row(y), static_cast<std::size_t>(size.x) * 2);
            }
        }
        randomCopyState(random);
        const Point at(static_cast<std::int32_t>(random.next() % (size.x + 40)) - 20,
                       static_cast<std::int32_t>(random.next() % (size.y + 4)) - 2);
        // A source rectangle that starts inside a run now and then.
        const std::int32_t left = static_cast<std::int32_t>(random.next() % static_cast<std::uint32_t>(zar->width()));
        const Rect source(left, 0, zar->width(), zar->height());
        const bool clipped = random.next() % 2 == 0;

        takePlainPath();
        zar->copyTo(scalar, at, clipped ? &source : nullptr, nullptr);
        takeVectorPath();
        zar->copyTo(vector, at, clipped ? &source : nullptr, nullptr);
        ASSERT_EQ(imagegen::rowBytesOf(vector), imagegen::rowBytesOf(scalar))
            << "round " << round << (is565 ? " 565" : " 555") << " width " << zar->width() << " at " << at.x;
    }
}

// The vector blends of translucent, shadow and (blended or shaded) opaque
// runs against the scalar loops: the same random draws into every
// destination format with the vector runs on and off write the same bytes.

class ZarVectorBlendTest : public VectorPathTest {};
INSTANTIATE_TEST_SUITE_P(Paths, ZarVectorBlendTest, ::testing::ValuesIn(vectorPaths()), pathName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ZarVectorBlendTest);

/// Runs of every kind in mixed lengths: a few near-black colours make
/// translucent pixels shadow runs.
Ref<ImageZAR> randomRunsPicture(Lcg& random) {
    const Point size(1 + static_cast<std::int32_t>(random.next() % 200),
                     1 + static_cast<std::int32_t>(random.next() % 6));
    Ref<Image8Pal> colour = makeRef<Image8Pal>(size);
    Ref<Palette> palette = makeRef<Palette>();
    const std::size_t colours = random.next() % 3 == 0 ? 1 + random.next() % 200 : 256;
    for (std::size_t i = 0; i < colours; ++i) {
        palette->colors().push_back(i % 7 == 0 ? Color(random.byte() % 10, random.byte() % 10, random.byte() % 10, 255)
                                               : Color(random.byte(), random.byte(), random.byte(), 255));
    }
    colour->setPalette(palette);
    Ref<Image8Gray> alpha = makeRef<Image8Gray>(size);
    const std::uint32_t opaqueShare = random.next() % 64;
    const std::uint32_t clearShare = random.next() % 16;
    ImageLock colourLock(*colour);
    ImageLock alphaLock(*alpha);
    // Pixels come in stretches of one kind so that long runs of each occur.
    std::uint8_t a = 0;
    for (std::int32_t y = 0; y < size.y; ++y) {
        for (std::int32_t x = 0; x < size.x; ++x) {
            if (random.next() % 8 == 0) {
                const std::uint32_t pick = random.next() % 64;
                a = pick < opaqueShare ? 255 : pick % 16 < clearShare ? 0 : random.byte();
            }
            colour->row(y)[x] = static_cast<std::uint8_t>(random.next() % colours);
            alpha->row(y)[x] = a == 0 || a == 255 ? a : static_cast<std::uint8_t>(1 + random.next() % 254);
        }
    }
    return makeRef<ImageZAR>(*colour, *alpha, false);
}

/// Blends, scan lines and shades (which the vector runs serve) with now and
/// then an alpha test or a checkerboard (which they leave to the scalar loops).
void randomBlendState(Lcg& random) {
    resetZarDrawState();
    if (random.next() % 3 != 0) ZarDrawState::opacity = random.byte();
    if (random.next() % 3 == 0) ZarDrawState::scanlines = true;
    if (random.next() % 2 == 0) {
        Color corners[4];
        for (Color& c : corners) c = Color(random.byte(), random.byte(), random.byte(), random.byte());
        setZarShade(corners);
    }
    if (random.next() % 8 == 0) {
        ZarDrawState::alphaTest = true;
        ZarDrawState::alphaThreshold = random.byte();
    }
    if (random.next() % 8 == 0) {
        ZarDrawState::checker = true;
        ZarDrawState::checkerPhase = random.next() % 2 == 0;
    }
}

Ref<Image> blankOfFormat(int format, Point size) {
    switch (format) {
        case 0:
            return makeRef<Image32Masked>(PixelFormat::standard32(), size);
        case 1:
            return makeRef<Image32Masked>(PixelFormat(32, 0xFF, 0xFF00, 0xFF0000), size);
        case 2:
            return makeRef<Image16>(PixelFormat::rgb565(), size);
        default:
            return makeRef<Image16>(PixelFormat::rgb555(), size);
    }
}

/// Two targets of one format holding the same random pixels: one for the
/// scalar loops, one for the vector paths.
std::pair<Ref<Image>, Ref<Image>> twinTargets(int format, Point size, Lcg& random) {
    Ref<Image> scalar = blankOfFormat(format, size);
    Ref<Image> vector = blankOfFormat(format, size);
    ImageLock a(*scalar);
    ImageLock b(*vector);
    const std::size_t rowBytes = static_cast<std::size_t>(size.x) * (scalar->format().bitsPerPixel / 8);
    for (std::int32_t y = 0; y < size.y; ++y) {
        for (std::size_t i = 0; i < rowBytes; ++i) scalar->row(y)[i] = random.byte();
        std::memcpy(vector->row(y), scalar->row(y), rowBytes);
    }
    return {scalar, vector};
}

TEST_P(ZarVectorBlendTest, blendedAndShadedRunsMatchTheScalarLoopsOnRandomDraws) {
    const char* formatNames[] = {"32-bit", "32-bit red low", "565", "555"};
    Lcg random(5252);
    for (int round = 0; round < 1200; ++round) {
        Ref<ImageZAR> zar = randomRunsPicture(random);
        const int format = static_cast<int>(random.next() % 4);
        const Point size(1 + static_cast<std::int32_t>(random.next() % 240),
                         1 + static_cast<std::int32_t>(random.next() % 8));
        const auto [scalar, vector] = twinTargets(format, size, random);
        randomBlendState(random);
        const Point at(static_cast<std::int32_t>(random.next() % (size.x + 40)) - 20,
                       static_cast<std::int32_t>(random.next() % (size.y + 4)) - 2);
        // A source rectangle that starts inside a run now and then.
        const std::int32_t left = static_cast<std::int32_t>(random.next() % static_cast<std::uint32_t>(zar->width()));
        const Rect source(left, 0, zar->width(), zar->height());
        const bool clipped = random.next() % 2 == 0;

        takePlainPath();
        zar->copyTo(*scalar, at, clipped ? &source : nullptr, nullptr);
        takeVectorPath();
        zar->copyTo(*vector, at, clipped ? &source : nullptr, nullptr);
        ASSERT_EQ(imagegen::rowBytesOf(*vector), imagegen::rowBytesOf(*scalar))
            << "round " << round << " " << formatNames[format] << " width " << zar->width() << " at " << at.x
            << " opacity " << int{ZarDrawState::opacity} << (ZarDrawState::shaded ? " shaded" : "")
            << (ZarDrawState::scanlines ? " scanlines" : "");
    }
}

/// Rows of opaque stretches whose lengths sit on and around the vector
/// steps (and past the longest stored run, so neighbouring opaque runs
/// follow each other), with a pixel or two of another kind between them.
Ref<ImageZAR> longOpaqueRunsPicture(Lcg& random) {
    static constexpr std::int32_t kLengths[] = {1, 7, 8, 9, 31, 32, 33, 40, 63, 64, 65, 95, 96, 97, 127, 128, 190, 300};
    const std::int32_t height = 1 + static_cast<std::int32_t>(random.next() % 5);
    std::vector<std::vector<std::uint8_t>> alphas(static_cast<std::size_t>(height));
    std::int32_t width = 1;
    for (auto& row : alphas) {
        while (row.size() < 400) {
            const std::int32_t length = kLengths[random.next() % std::size(kLengths)];
            row.insert(row.end(), static_cast<std::size_t>(length), 255);
            const std::uint32_t gap = random.next() % 3;
            for (std::uint32_t i = 0; i < gap; ++i) row.push_back(random.next() % 2 == 0 ? 0 : 1 + random.byte() % 254);
        }
        width = std::max(width, static_cast<std::int32_t>(row.size()));
    }
    const Point size(width, height);
    Ref<Image8Pal> colour = makeRef<Image8Pal>(size);
    Ref<Palette> palette = makeRef<Palette>();
    for (int i = 0; i < 256; ++i) palette->colors().push_back(Color(random.byte(), random.byte(), random.byte(), 255));
    colour->setPalette(palette);
    Ref<Image8Gray> alpha = makeRef<Image8Gray>(size);
    ImageLock colourLock(*colour);
    ImageLock alphaLock(*alpha);
    for (std::int32_t y = 0; y < height; ++y) {
        const auto& row = alphas[static_cast<std::size_t>(y)];
        for (std::int32_t x = 0; x < width; ++x) {
            colour->row(y)[x] = random.byte();
            alpha->row(y)[x] = static_cast<std::size_t>(x) < row.size() ? row[static_cast<std::size_t>(x)] : 255;
        }
    }
    return makeRef<ImageZAR>(*colour, *alpha, false);
}

TEST_P(ZarVectorBlendTest, longOpaqueRunsMatchTheScalarLoopsWhenBlendedOrShaded) {
    // Opacity, scan lines, shade: the three ways an opaque run is blended or shaded, alone and together.
    const struct {
        bool blended;
        bool scanlines;
        bool shaded;
    } states[] = {{true, false, false}, {false, true, false}, {false, false, true},
                  {true, false, true},  {false, true, true},  {true, true, true}};
    const char* formatNames[] = {"32-bit", "32-bit red low", "565", "555"};
    Lcg random(6161);
    for (int round = 0; round < 480; ++round) {
        const auto& state = states[round % std::size(states)];
        const int format = static_cast<int>(random.next() % 4);
        Ref<ImageZAR> zar = longOpaqueRunsPicture(random);
        const Point size(zar->width() + 40, zar->height() + 4);
        const auto [scalar, vector] = twinTargets(format, size, random);
        resetZarDrawState();
        if (state.blended) ZarDrawState::opacity = random.byte();
        ZarDrawState::scanlines = state.scanlines;
        if (state.shaded) {
            Color corners[4];
            for (Color& c : corners) c = Color(random.byte(), random.byte(), random.byte(), random.byte());
            setZarShade(corners);
        }
        // Now and then off the left or right edge, or from a source column inside a run.
        const Point at(static_cast<std::int32_t>(random.next() % 80) - 40,
                       static_cast<std::int32_t>(random.next() % 3));
        const std::int32_t left = static_cast<std::int32_t>(random.next() % static_cast<std::uint32_t>(zar->width()));
        const Rect source(left, 0, zar->width(), zar->height());
        const bool clipped = random.next() % 2 == 0;

        takePlainPath();
        zar->copyTo(*scalar, at, clipped ? &source : nullptr, nullptr);
        takeVectorPath();
        zar->copyTo(*vector, at, clipped ? &source : nullptr, nullptr);
        ASSERT_EQ(imagegen::rowBytesOf(*vector), imagegen::rowBytesOf(*scalar))
            << "round " << round << " " << formatNames[format] << " at " << at.x << " opacity "
            << int{ZarDrawState::opacity} << (state.shaded ? " shaded" : "") << (state.scanlines ? " scanlines" : "");
    }
}

TEST_P(ZarVectorBlendTest, wholeOpaqueRowsMatchTheScalarLoopsAcrossTheirWholeWidth) {
    // Rows with no other kind of run: the opaque row functions take many
    // neighbouring runs in one go, so wide rows show where a long row is cut
    // into parts (the shade must carry on across the cut).
    static constexpr std::int32_t kWidths[] = {1, 15, 16, 17, 63, 64, 65, 511, 512, 513, 520, 575, 1024, 1100, 1600};
    const char* formatNames[] = {"32-bit", "32-bit red low", "565", "555"};
    Lcg random(7373);
    for (int round = 0; round < 240; ++round) {
        const std::int32_t width = kWidths[round % std::size(kWidths)];
        const Point pictureSize(width, 1 + static_cast<std::int32_t>(random.next() % 3));
        Ref<Image8Pal> colour = makeRef<Image8Pal>(pictureSize);
        Ref<Palette> palette = makeRef<Palette>();
        for (int i = 0; i < 256; ++i)
            palette->colors().push_back(Color(random.byte(), random.byte(), random.byte(), 255));
        colour->setPalette(palette);
        {
            ImageLock lock(*colour);
            for (std::int32_t y = 0; y < pictureSize.y; ++y)
                for (std::int32_t x = 0; x < width; ++x) colour->row(y)[x] = random.byte();
        }
        Ref<ImageZAR> zar = makeRef<ImageZAR>(*colour, false);
        const int format = static_cast<int>(random.next() % 4);
        const Point size(width + 8, pictureSize.y);
        const auto [scalar, vector] = twinTargets(format, size, random);
        resetZarDrawState();
        const std::uint32_t way = random.next() % 3;
        if (way == 0) ZarDrawState::opacity = random.byte();
        if (way == 1) ZarDrawState::scanlines = true;
        if (way == 2) {
            Color corners[4];
            for (Color& c : corners) c = Color(random.byte(), random.byte(), random.byte(), random.byte());
            setZarShade(corners);
        }
        const Point at(static_cast<std::int32_t>(random.next() % 8), 0);

        takePlainPath();
        zar->copyTo(*scalar, at, nullptr, nullptr);
        takeVectorPath();
        zar->copyTo(*vector, at, nullptr, nullptr);
        ASSERT_EQ(imagegen::rowBytesOf(*vector), imagegen::rowBytesOf(*scalar))
            << "round " << round << " " << formatNames[format] << " width " << width << " opacity "
            << int{ZarDrawState::opacity} << (way == 2 ? " shaded" : "") << (way == 1 ? " scanlines" : "");
    }
}

// The byte-permute copy of plain opaque 32-bit runs against the scalar copy.

class ZarCopy32Test : public VectorPathTest {};
INSTANTIATE_TEST_SUITE_P(Paths, ZarCopy32Test, ::testing::ValuesIn(vectorPaths()), pathName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ZarCopy32Test);

/// The pixels around an opaque stretch: none, transparent, translucent,
/// shadow (translucent near-black) or a single opaque pixel of its own run
/// once the stretch passes the longest stored run.
enum class Neighbour { None, Transparent, Translucent, Shadow, Opaque };

/// Rows of one opaque stretch of the given length between neighbours:
/// alone, after one neighbour pixel and before two, twice with three
/// neighbour pixels between, and at the row's end. Indices of 8 and above
/// are bright colours of every index bit; 0 to 7 are the shadows' colours.
Ref<ImageZAR> stretchPicture(std::int32_t length, Neighbour lead, Neighbour trail, Lcg& random) {
    const auto pixelOf = [&](Neighbour kind, std::uint8_t& index, std::uint8_t& alpha) {
        index = static_cast<std::uint8_t>(8 + random.next() % 248);
        switch (kind) {
            case Neighbour::None:
            case Neighbour::Transparent:
                alpha = 0;
                break;
            case Neighbour::Translucent:
                alpha = static_cast<std::uint8_t>(1 + random.next() % 254);
                break;
            case Neighbour::Shadow:
                index = static_cast<std::uint8_t>(random.next() % 8);
                alpha = static_cast<std::uint8_t>(1 + random.next() % 254);
                break;
            case Neighbour::Opaque:
                alpha = 255;
                break;
        }
    };
    std::vector<std::vector<std::pair<Neighbour, std::int32_t>>> rows = {
        {{Neighbour::Opaque, length}},
        {{lead, 1}, {Neighbour::Opaque, length}, {trail, 2}},
        {{lead, 2}, {Neighbour::Opaque, length}, {trail, 3}, {Neighbour::Opaque, length}, {trail, 1}},
        {{trail, 3}, {Neighbour::Opaque, length}},
    };
    std::int32_t width = 1;
    for (const auto& row : rows) {
        std::int32_t w = 0;
        for (const auto& [kind, count] : row) w += kind == Neighbour::None ? 0 : count;
        width = std::max(width, w);
    }
    const Point size(width, static_cast<std::int32_t>(rows.size()));
    Ref<Image8Pal> colour = makeRef<Image8Pal>(size);
    Ref<Palette> palette = makeRef<Palette>();
    for (int i = 0; i < 256; ++i) {
        palette->colors().push_back(i < 8 ? Color(random.byte() % 10, random.byte() % 10, random.byte() % 10, 255)
                                          : Color(random.byte(), random.byte(), random.byte(), 255));
    }
    colour->setPalette(palette);
    Ref<Image8Gray> alpha = makeRef<Image8Gray>(size);
    ImageLock colourLock(*colour);
    ImageLock alphaLock(*alpha);
    for (std::int32_t y = 0; y < size.y; ++y) {
        std::int32_t x = 0;
        for (const auto& [kind, count] : rows[static_cast<std::size_t>(y)]) {
            for (std::int32_t i = 0; kind != Neighbour::None && i < count; ++i, ++x)
                pixelOf(kind, colour->row(y)[x], alpha->row(y)[x]);
        }
        // The rest of a short row stays clear.
        for (; x < width; ++x) alpha->row(y)[x] = 0;
    }
    return makeRef<ImageZAR>(*colour, *alpha, false);
}

/// The neighbours a stretch picture's opaque stretch can have.
const Neighbour kStretchNeighbours[] = {Neighbour::None, Neighbour::Transparent, Neighbour::Translucent,
                                        Neighbour::Shadow, Neighbour::Opaque};
const char* const kStretchNeighbourNames[] = {"none", "transparent", "translucent", "shadow", "opaque"};

/// One draw of a stretch picture: where it goes and the part of it drawn.
struct StretchDraw {
    ImageZAR& picture;
    std::int32_t length;
    int lead;
    int trail;
    Point at;
    Rect source;
};

/// Stretches 0 to 70 pixels long (across the 16-pixel steps, the 64-pixel
/// lookups and the longest stored run) between every kind of neighbour, each
/// drawn whole, cut by the left and the right edge, across the middle and
/// from a source column inside it; stops at the first fatal failure.
template <typename Draw>
void forEveryStretchDraw(Lcg& random, Draw&& draw) {
    for (std::int32_t length = 0; length <= 70; ++length) {
        for (int lead = 0; lead < 5; ++lead) {
            const int trail = (lead + length) % 5;
            Ref<ImageZAR> zar = stretchPicture(length, kStretchNeighbours[lead], kStretchNeighbours[trail], random);
            const std::int32_t width = zar->width();
            const struct {
                Point at;
                std::int32_t sourceLeft;
            } placements[] = {{{4, 0}, 0},         {{-3, 1}, 0},        {{-(width / 2), 0}, 0},
                              {{width / 2, 1}, 0}, {{width - 5, 0}, 0}, {{2, 0}, std::min(width - 1, 5)}};
            for (const auto& placement : placements) {
                draw(StretchDraw{*zar, length, lead, trail, placement.at,
                                 Rect(placement.sourceLeft, 0, width, zar->height())});
                if (testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

TEST_P(ZarCopy32Test, opaqueStretchesOfEveryLengthMatchTheScalarCopy) {
    const char* formatNames[] = {"32-bit", "32-bit red low"};
    Lcg random(8484);
    forEveryStretchDraw(random, [&](const StretchDraw& d) {
        const int format = static_cast<int>(random.next() % 2);
        const Point size(d.picture.width() + 8, d.picture.height() + 1);
        const auto [scalar, vector] = twinTargets(format, size, random);
        resetZarDrawState();
        if (random.next() % 3 == 0) {
            // The alpha test draws opaque runs with the same copy.
            ZarDrawState::alphaTest = true;
            ZarDrawState::alphaThreshold = random.byte();
        }
        takePlainPath();
        d.picture.copyTo(*scalar, d.at, &d.source, nullptr);
        takeVectorPath();
        d.picture.copyTo(*vector, d.at, &d.source, nullptr);
        ASSERT_EQ(imagegen::rowBytesOf(*vector), imagegen::rowBytesOf(*scalar))
            << "length " << d.length << " between " << kStretchNeighbourNames[d.lead] << " and "
            << kStretchNeighbourNames[d.trail] << " at " << d.at.x << " from column " << d.source.left << " into "
            << formatNames[format] << (ZarDrawState::alphaTest ? " with the alpha test" : "");
    });
}

TEST_P(ZarCopy32Test, randomDrawsMatchTheScalarCopy) {
    Lcg random(9595);
    for (int round = 0; round < 600; ++round) {
        Ref<ImageZAR> zar = randomPicture(random);
        const int format = static_cast<int>(random.next() % 2);
        const Point size(1 + static_cast<std::int32_t>(random.next() % 320),
                         1 + static_cast<std::int32_t>(random.next() % 8));
        const auto [scalar, vector] = twinTargets(format, size, random);
        randomCopyState(random);
        const Point at(static_cast<std::int32_t>(random.next() % (size.x + 40)) - 20,
                       static_cast<std::int32_t>(random.next() % (size.y + 4)) - 2);
        const std::int32_t left = static_cast<std::int32_t>(random.next() % static_cast<std::uint32_t>(zar->width()));
        const Rect source(left, 0, zar->width(), zar->height());
        const bool clipped = random.next() % 2 == 0;

        takePlainPath();
        zar->copyTo(*scalar, at, clipped ? &source : nullptr, nullptr);
        takeVectorPath();
        zar->copyTo(*vector, at, clipped ? &source : nullptr, nullptr);
        ASSERT_EQ(imagegen::rowBytesOf(*vector), imagegen::rowBytesOf(*scalar))
            << "round " << round << " width " << zar->width() << " at " << at.x;
    }
}

TEST_P(ZarVectorBlendTest, opaqueStretchesOfEveryLengthMatchTheScalarLoopsAtEveryOpacity) {
    // The blended and shaded opaque rows over the same stretches as the
    // copy: lengths 0 to 70 between neighbours of every kind, cut by either
    // edge or started inside, into every format, at the opacities that
    // weigh differently (none, the least, half either side, nearly all, all
    // but dimmed rows, shaded at full and at part opacity).
    const struct {
        std::uint8_t opacity;
        bool scanlines;
        bool shaded;
    } ways[] = {{0, false, false},  {1, false, false},  {127, false, false}, {128, false, false}, {254, false, false},
                {255, true, false}, {200, true, false}, {255, false, true},  {160, false, true},  {90, true, true}};
    const char* formatNames[] = {"32-bit", "32-bit red low", "565", "555"};
    Lcg random(9191);
    int draw = 0;
    forEveryStretchDraw(random, [&](const StretchDraw& d) {
        for (int format = 0; format < 4; ++format, ++draw) {
            const auto& way = ways[static_cast<std::size_t>(draw) % std::size(ways)];
            const auto [scalar, vector] =
                twinTargets(format, Point(d.picture.width() + 8, d.picture.height() + 1), random);
            resetZarDrawState();
            ZarDrawState::opacity = way.opacity;
            ZarDrawState::scanlines = way.scanlines;
            if (way.shaded) {
                Color corners[4];
                for (Color& c : corners) c = Color(random.byte(), random.byte(), random.byte(), random.byte());
                setZarShade(corners);
            }
            takePlainPath();
            d.picture.copyTo(*scalar, d.at, &d.source, nullptr);
            takeVectorPath();
            d.picture.copyTo(*vector, d.at, &d.source, nullptr);
            ASSERT_EQ(imagegen::rowBytesOf(*vector), imagegen::rowBytesOf(*scalar))
                << "length " << d.length << " at " << d.at.x << " from column " << d.source.left << " into "
                << formatNames[format] << " opacity " << int{way.opacity} << (way.scanlines ? " scanlines" : "")
                << (way.shaded ? " shaded" : "");
        }
    });
}

}  // namespace

namespace {

// Unshaded blends of an image drawn again with the same colours and opacity
// take its ready products instead of its indices: the same pixels.

/// Draws once into a scratch image of the target's size and format, so the
/// next draw of the same image, colours and opacity finds them ready.
void warmUpReadyPixels(ImageZAR& zar, int format, const Image& like, Point at, const Rect* source) {
    Ref<Image> scratch = blankOfFormat(format, Point(like.width(), like.height()));
    zar.copyTo(*scratch, at, source, nullptr);
}

TEST_P(ZarVectorBlendTest, readyOpaqueStretchesOfEveryLengthMatchTheScalarLoopsAtEveryOpacity) {
    // Lengths 0 to 70 cross the 16-pixel steps and the longest stored run;
    // neighbours of every kind; cut by either edge or started inside a run;
    // both 32-bit byte orders, 565 and 555; every opacity class, and scan
    // lines, whose dimmed rows keep the table lookups beside ready rows.
    const struct {
        std::uint8_t opacity;
        bool scanlines;
    } ways[] = {{0, false},   {1, false},   {127, false}, {128, false},
                {160, false}, {254, false}, {255, true},  {200, true}};
    const char* formatNames[] = {"32-bit", "32-bit red low", "565", "555"};
    Lcg random(1313);
    int draw = 0;
    forEveryStretchDraw(random, [&](const StretchDraw& d) {
        for (int format = 0; format < 4; ++format, ++draw) {
            const auto& way = ways[static_cast<std::size_t>(draw) % std::size(ways)];
            const auto [scalar, vector] =
                twinTargets(format, Point(d.picture.width() + 8, d.picture.height() + 1), random);
            resetZarDrawState();
            ZarDrawState::opacity = way.opacity;
            ZarDrawState::scanlines = way.scanlines;
            takePlainPath();
            d.picture.copyTo(*scalar, d.at, &d.source, nullptr);
            takeVectorPath();
            warmUpReadyPixels(d.picture, format, *vector, d.at, &d.source);
            d.picture.copyTo(*vector, d.at, &d.source, nullptr);
            ASSERT_TRUE(d.picture.hasReadyPixels());
            ASSERT_EQ(imagegen::rowBytesOf(*vector), imagegen::rowBytesOf(*scalar))
                << "length " << d.length << " at " << d.at.x << " from column " << d.source.left << " into "
                << formatNames[format] << " opacity " << int{way.opacity}
                << (way.scanlines ? " scanlines" : "");
        }
    });
}

TEST_P(ZarVectorBlendTest, readyPixelsFollowTheColoursOpacityAndRunsOfEachDraw) {
    // One image drawn over and over while its opacity, its palette's colours,
    // its runs or the target's format change now and then: no draw may
    // use products made for another table, opacity or picture, and a draw
    // like the one before reuses them.
    Lcg random(2424);
    for (int round = 0; round < 40; ++round) {
        Ref<ImageZAR> zar = longOpaqueRunsPicture(random);
        std::uint8_t opacity = random.byte();
        int format = 0;
        for (int step = 0; step < 12; ++step) {
            const std::uint32_t change = step == 0 ? 0 : random.next() % 5;
            std::string what = "nothing";
            if (change == 1) {
                opacity = static_cast<std::uint8_t>(opacity ^ (1u << random.next() % 8));
                what = "opacity";
            } else if (change == 2) {
                std::vector<Color> colours = zar->palette()->colors();
                colours[random.next() % colours.size()].g ^= 0x10;
                zar->palette()->replaceColors(colours);
                what = "colours";
            } else if (change == 3) {
                Ref<ImageZAR> other = longOpaqueRunsPicture(random);
                Ref<Image32> decoded = other->createImage32(Rect(0, 0, other->width(), other->height()));
                ASSERT_TRUE(zar->encode(*decoded, false));
                what = "runs";
            } else if (change == 4) {
                format = (format + 1 + static_cast<int>(random.next() % 3)) % 4;
                what = "format";
            }
            const auto [scalar, vector] = twinTargets(format, Point(zar->width() + 8, zar->height() + 2), random);
            resetZarDrawState();
            ZarDrawState::opacity = opacity;
            const Point at(static_cast<std::int32_t>(random.next() % 8) - 4,
                           static_cast<std::int32_t>(random.next() % 2));
            takePlainPath();
            zar->copyTo(*scalar, at, nullptr, nullptr);
            takeVectorPath();
            zar->copyTo(*vector, at, nullptr, nullptr);
            ASSERT_EQ(imagegen::rowBytesOf(*vector), imagegen::rowBytesOf(*scalar))
                << "round " << round << " step " << step << " after a change of " << what << " opacity "
                << int{opacity};
            // At full opacity nothing blends.
            if (step > 0 && change == 0 && opacity != 255) {
                EXPECT_TRUE(zar->hasReadyPixels()) << "round " << round << " step " << step;
            }
        }
    }
}

TEST_P(ZarVectorBlendTest, readyPixelsAreBuiltOnTheSecondDrawAndDroppedWithNewRuns) {
    const char* formatNames[] = {"32-bit", "32-bit red low", "565", "555"};
    Lcg random(3535);
    for (int format = 0; format < 4; ++format) {
        SCOPED_TRACE(formatNames[format]);
        Ref<ImageZAR> zar = longOpaqueRunsPicture(random);
        Ref<Image> target = blankOfFormat(format, Point(zar->width(), zar->height()));
        ZarDrawState::opacity = 100;
        zar->copyTo(*target, Point(0, 0), nullptr, nullptr);
        EXPECT_FALSE(zar->hasReadyPixels());
        zar->copyTo(*target, Point(0, 0), nullptr, nullptr);
        EXPECT_TRUE(zar->hasReadyPixels());
        // Six bytes for each pixel from a row's first opaque pixel to its last.
        EXPECT_GE(zar->readyPixelBytes(), std::size_t{6} * static_cast<std::size_t>(zar->width() / 2));
        const std::size_t imageBytes = zar->memorySize();
        Ref<Image32> decoded = zar->createImage32(Rect(0, 0, zar->width(), zar->height()));
        ASSERT_TRUE(zar->encode(*decoded, false));
        EXPECT_FALSE(zar->hasReadyPixels());
        EXPECT_EQ(zar->readyPixelBytes(), 0u);
        EXPECT_LT(zar->memorySize(), imageBytes);
    }
}


/// One run of a kind and length in each row, preceded by 0 to 3 transparent
/// pixels (so its first pixel lands at every offset of a vector step) and
/// followed by two: runs past the longest stored run follow each other.
Ref<ImageZAR> oneRunPicture(ZarRunKind kind, std::int32_t length, Lcg& random) {
    const Point size(length + 5, 4);
    Ref<Image8Pal> colour = makeRef<Image8Pal>(size);
    std::vector<Color> colours;
    // Entries 0 to 7 are near black: translucent pixels of them become shadow.
    for (int i = 0; i < 256; ++i)
        colours.push_back(i < 8 ? Color(static_cast<std::uint8_t>(i), 1, 2, 255)
                                : Color(random.byte(), random.byte(), random.byte(), 255));
    colour->setPalette(imagegen::paletteOf(colours));
    Ref<Image8Gray> alpha = makeRef<Image8Gray>(size);
    ImageLock colourLock(*colour);
    ImageLock alphaLock(*alpha);
    for (std::int32_t y = 0; y < size.y; ++y) {
        for (std::int32_t x = 0; x < size.x; ++x) {
            const bool inRun = x >= y && x < y + length;
            std::uint8_t index = static_cast<std::uint8_t>(8 + random.next() % 248);
            std::uint8_t a = 0;
            if (inRun && kind == ZarRunKind::Opaque) a = 255;
            if (inRun && kind == ZarRunKind::Translucent) a = static_cast<std::uint8_t>(1 + random.next() % 254);
            if (inRun && kind == ZarRunKind::Shadow) {
                index = static_cast<std::uint8_t>(random.next() % 8);
                a = static_cast<std::uint8_t>(1 + random.next() % 254);
            }
            colour->row(y)[x] = index;
            alpha->row(y)[x] = a;
        }
    }
    return makeRef<ImageZAR>(*colour, *alpha, false);
}

TEST_P(ZarVectorBlendTest, everyRunKindLengthAndStartMatchesThePlainLoopInEveryFormatAndMode) {
    static constexpr ZarRunKind kKinds[] = {ZarRunKind::Opaque, ZarRunKind::Translucent, ZarRunKind::Shadow};
    static constexpr std::int32_t kLengths[] = {1, 2, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 63, 64, 65, 100};
    const char* kindNames[] = {"", "opaque", "translucent", "shadow"};
    const char* formatNames[] = {"32-bit", "32-bit red low", "565", "555"};
    enum class Mode { Plain, Blend, Scanlines, Shaded, ShadedBlend };
    const struct {
        Mode mode;
        const char* name;
    } modes[] = {{Mode::Plain, "plain"},
                 {Mode::Blend, "blend"},
                 {Mode::Scanlines, "scan lines"},
                 {Mode::Shaded, "shaded"},
                 {Mode::ShadedBlend, "shaded blend"}};
    const Color corners[4] = {Color(250, 240, 230, 0), Color(200, 180, 160, 0), Color(90, 120, 150, 0),
                              Color(40, 60, 80, 0)};
    Lcg random(8181);
    for (const ZarRunKind kind : kKinds) {
        for (const std::int32_t length : kLengths) {
            Ref<ImageZAR> zar = oneRunPicture(kind, length, random);
            for (int format = 0; format < 4; ++format) {
                for (const auto& m : modes) {
                    resetZarDrawState();
                    if (m.mode == Mode::Blend || m.mode == Mode::ShadedBlend) ZarDrawState::opacity = 150;
                    if (m.mode == Mode::Scanlines) ZarDrawState::scanlines = true;
                    if (m.mode == Mode::Shaded || m.mode == Mode::ShadedBlend) setZarShade(corners);
                    const auto [plain, vector] = twinTargets(format, Point(zar->width() + 3, zar->height()), random);
                    // Two draws: the second takes what the image keeps for blends drawn again alike.
                    for (int draw = 0; draw < 2; ++draw) {
                        const Point at(draw, 0);
                        takePlainPath();
                        zar->copyTo(*plain, at, nullptr, nullptr);
                        takeVectorPath();
                        zar->copyTo(*vector, at, nullptr, nullptr);
                    }
                    resetZarDrawState();
                    ASSERT_EQ(imagegen::rowBytesOf(*vector), imagegen::rowBytesOf(*plain))
                        << kindNames[static_cast<int>(kind)] << " run of " << length << " in "
                        << formatNames[format] << ", " << m.name;
                }
            }
        }
    }
}

}  // namespace
