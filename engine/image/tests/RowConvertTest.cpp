// The row conversions of 32-bit pictures into 565, 555 and 24-bit images
// against the generic pixel-by-pixel copy, on every path this machine runs:
// random pictures, positions and clips must give the same bytes and warnings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/image/CpuVectorSupport.h"
#include "engine/image/Image16.h"
#include "engine/image/Image24.h"
#include "engine/image/Image32.h"
#include "engine/image/ImageRowConvert.h"
#include "engine/image/tests/ImageGen.h"
#include "tests/support/WarningCapture.h"

using imagegen::Lcg;
using testsupport::WarningCapture;

namespace {

// The kind is also the index into kindNames in the test below, so both must keep the same order.
// Other values fall through to the 24-bit image.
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

TEST(RowConvertTest, everyPathMatchesTheGenericCopyOnRandomPictures) {
    const char* kindNames[] = {"565", "555", "24-bit"};
    // The chosen path outlives the test, so it is remembered here and set back at the end.
    const CpuVectorPath startPath = cpuVectorPath();
    const std::vector<CpuVectorPath> paths = cpuVectorPathsSupported();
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
        // Keeps the background as it was before the copy. Each path's target starts from these
        // bytes, so pixels the copy must not touch are compared too.
        const std::vector<std::uint8_t> before = imagegen::rowBytesOf(*generic);
        // The position runs from 10 columns left of the target to 9 past its last-column edge, and
        // from 2 rows above to 1 below, so some copies are cut or miss the target.
        const Point at(static_cast<std::int32_t>(random.next() % (size.x + 20)) - 10,
                       static_cast<std::int32_t>(random.next() % (size.y + 4)) - 2);
        // The left edge varies while the right stays at the source's end, so row conversions begin
        // at different columns and have different lengths.
        const Rect part(static_cast<std::int32_t>(random.next() % static_cast<std::uint32_t>(sourceSize.x)), 0,
                        sourceSize.x, sourceSize.y);
        // Cuts off the first target column. In a target one pixel wide this clip is empty.
        const Rect clip(1, 0, size.x, size.y);
        const Rect* sourceRect = random.next() % 2 == 0 ? &part : nullptr;
        const Rect* clipRect = random.next() % 2 == 0 ? &clip : nullptr;

        std::vector<std::string> genericWarnings;
        // Reset before the generic copy and before each path, so that every copy starts from the
        // same warning state and the captured lines can be compared.
        Image::resetCopyWarningsForTests();
        {
            WarningCapture capture;
            // The qualified name calls the base class copy directly, past the Image32 override. It
            // is the yardstick for the paths below.
            source.Image::copyTo(*generic, at, sourceRect, clipRect);
            genericWarnings = capture.lines();
        }
        for (const CpuVectorPath path : paths) {
            Ref<Image> target = blankOfKind(kind, size);
            {
                // The inner block releases this lock before the copy starts. Rows are filled one
                // at a time because the saved bytes are packed without gaps.
                ImageLock lock(*target);
                const std::size_t rowBytes = static_cast<std::size_t>(size.x) * (target->format().bitsPerPixel / 8);
                for (std::int32_t y = 0; y < size.y; ++y)
                    std::memcpy(target->row(y), before.data() + rowBytes * static_cast<std::size_t>(y), rowBytes);
            }
            Image::resetCopyWarningsForTests();
            // The path must be set before the copy. A path listed as supported has to be accepted,
            // or the comparison would repeat another one.
            ASSERT_TRUE(setCpuVectorPath(path));
            std::vector<std::string> warnings;
            {
                WarningCapture capture;
                source.copyTo(*target, at, sourceRect, clipRect);
                warnings = capture.lines();
            }
            const std::string where =
                "round " + std::to_string(round) + " " + kindNames[kind] + " on " + cpuVectorPathName(path);
            ASSERT_EQ(imagegen::rowBytesOf(*target), imagegen::rowBytesOf(*generic)) << where;
            ASSERT_EQ(warnings, genericWarnings) << where;
        }
        Image::resetCopyWarningsForTests();
    }
    setCpuVectorPath(startPath);
}
