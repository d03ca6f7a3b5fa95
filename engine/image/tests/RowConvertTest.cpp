// The row conversions of 32-bit pictures into 565, 555 and 24-bit images
// against the generic pixel-by-pixel copy, with the vector loops on and off:
// random pictures, positions and clips must give the same bytes and warnings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/image/Image16.h"
#include "engine/image/Image24.h"
#include "engine/image/Image32.h"
#include "engine/image/ImageRowConvert.h"
#include "engine/image/tests/ImageGen.h"
#include "tests/support/WarningCapture.h"

using imagegen::Lcg;
using testsupport::WarningCapture;

namespace {

Ref<Image> blankOfKind(int kind, Point size) {
    switch (kind) {
        case 0:
            return makeRef<Image16>(PixelFormat::rgb565(), size);
        case 1:
            return makeRef<Image16>(PixelFormat::rgb555(), size);
        default:
            return makeRef<Image24>(size);
    }
}

}  // namespace

TEST(RowConvertTest, conversionsMatchTheGenericCopyOnRandomPictures) {
    const char* kindNames[] = {"565", "555", "24-bit"};
    Lcg random(7171);
    for (int round = 0; round < 600; ++round) {
        const Point sourceSize(1 + static_cast<std::int32_t>(random.next() % 90),
                               1 + static_cast<std::int32_t>(random.next() % 6));
        Image32 source(sourceSize);
        imagegen::fillRandom(source, random);
        const int kind = static_cast<int>(random.next() % 3);
        const Point size(1 + static_cast<std::int32_t>(random.next() % 90),
                         1 + static_cast<std::int32_t>(random.next() % 6));
        Ref<Image> generic = blankOfKind(kind, size);
        imagegen::fillRandom(*generic, random);
        Ref<Image> plain = blankOfKind(kind, size);
        Ref<Image> vector = blankOfKind(kind, size);
        {
            ImageLock a(*generic);
            ImageLock b(*plain);
            ImageLock c(*vector);
            const std::size_t rowBytes = static_cast<std::size_t>(size.x) * (generic->format().bitsPerPixel / 8);
            for (std::int32_t y = 0; y < size.y; ++y) {
                std::memcpy(plain->row(y), generic->row(y), rowBytes);
                std::memcpy(vector->row(y), generic->row(y), rowBytes);
            }
        }
        const Point at(static_cast<std::int32_t>(random.next() % (size.x + 20)) - 10,
                       static_cast<std::int32_t>(random.next() % (size.y + 4)) - 2);
        const Rect part(static_cast<std::int32_t>(random.next() % static_cast<std::uint32_t>(sourceSize.x)), 0,
                        sourceSize.x, sourceSize.y);
        const Rect clip(1, 0, size.x, size.y);
        const Rect* sourceRect = random.next() % 2 == 0 ? &part : nullptr;
        const Rect* clipRect = random.next() % 2 == 0 ? &clip : nullptr;

        std::vector<std::string> warnings[3];
        Image::resetCopyWarningsForTests();
        {
            WarningCapture capture;
            source.Image::copyTo(*generic, at, sourceRect, clipRect);
            warnings[0] = capture.lines();
        }
        Image::resetCopyWarningsForTests();
        setRowConvertVector(false);
        {
            WarningCapture capture;
            source.copyTo(*plain, at, sourceRect, clipRect);
            warnings[1] = capture.lines();
        }
        Image::resetCopyWarningsForTests();
        setRowConvertVector(true);
        {
            WarningCapture capture;
            source.copyTo(*vector, at, sourceRect, clipRect);
            warnings[2] = capture.lines();
        }
        Image::resetCopyWarningsForTests();
        const std::string where = "round " + std::to_string(round) + " " + kindNames[kind];
        ASSERT_EQ(imagegen::rowBytesOf(*plain), imagegen::rowBytesOf(*generic)) << where;
        ASSERT_EQ(imagegen::rowBytesOf(*vector), imagegen::rowBytesOf(*generic)) << where;
        ASSERT_EQ(warnings[1], warnings[0]) << where;
        ASSERT_EQ(warnings[2], warnings[0]) << where;
    }
    setRowConvertVector(true);
}

TEST(RowConvertTest, vectorSwitchFollowsTheMachine) {
    setRowConvertVector(false);
    EXPECT_FALSE(rowConvertVectorEnabled());
    setRowConvertVector(true);
    EXPECT_EQ(rowConvertVectorEnabled(), rowConvertVectorSupported());
}
