/*
 * Checks how ImageFormatManager picks a device from a stream's first bytes, reads and loads
 * images, converts them to ZAR and serves named images from a cache with a byte budget. Most tests
 * share a fixture whose manager opens names through a MemoryFiles object, which records the path
 * and mode of each attempt. The tests count those attempts to tell a cache hit from a fresh load.
 * A derived fixture shrinks the budget so that a third image forces an eviction. The last two
 * tests use the global file manager instead, and reset it before and after so that no state passes
 * between tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/filemanager/FileManager.h"
#include "engine/format/BmpFormat.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/format/PngFormat.h"
#include "engine/format/TargaFormat.h"
#include "engine/format/tests/FormatFixtures.h"
#include "engine/image/Image24.h"
#include "engine/image/Image32.h"
#include "engine/image/Image8.h"
#include "engine/image/ImageZAR.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/FatalThrows.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/WarningCapture.h"

using formatfixtures::encodePng;
using formatfixtures::patternPng;
using formatfixtures::PngSpec;
using formatfixtures::writeWith;
using testsupport::ByteBuilder;
using testsupport::MemoryFiles;
using testsupport::WarningCapture;

namespace {

/// A colour PNG of the size, different for each seed.
std::string pngOf(int width, int height, int seed = 0) {
    PngSpec spec = patternPng(width, height, PNG_COLOR_TYPE_RGB, 8, false);
    // Adding a constant modulo 256 keeps samples in the 8-bit range, and seed 0 leaves the pattern
    // as it is. Seed 97 adds 3007, which is 191 modulo 256; seed 98 adds 222.
    for (auto& sample : spec.samples) sample = static_cast<std::uint16_t>((sample + seed * 31) & 255);
    return encodePng(spec);
}

/// A 4 x 4 RGBA PNG of one translucent dark grey: the alpha flag decides
/// whether its colour is taken as premultiplied.
std::string translucentPng() {
    PngSpec spec;
    spec.width = 4;
    spec.height = 4;
    spec.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    // Sixteen pixels of four samples, in red, green, blue, alpha order. If 40 is premultiplied by
    // alpha 100, the straight value is 40 * 255 / 100 = 102, which the alpha flag test expects.
    for (int i = 0; i < 16; ++i) spec.samples.insert(spec.samples.end(), {40, 40, 40, 100});
    return encodePng(spec);
}

std::string zarFileOf(Image& image) {
    auto zar = makeRef<ImageZAR>(image, false);
    // writeWith stores a number as the writer's answer, so the lambda returns a dummy 0; just the
    // bytes are used here.
    return writeWith([&](BOStream& out) {
               zar->write(out);
               return 0;
           })
        .bytes;
}

std::string bmp24(int width, int height) {
    auto image = makeRef<Image24>(Point(width, height));
    return writeWith([&](BOStream& out) { return writeBmpImage(*image, out); }).bytes;
}

// Builds 18 bytes: three single bytes, nine zeros, width 1, height 1, the bit depth and a final
// zero. The depth lands at offset 16, so a 17-byte header read just reaches it.
ByteBuilder oneByOneTgaHeader(std::uint8_t colorMapType, std::uint8_t imageType, std::uint8_t bits) {
    ByteBuilder b;
    b.u8(0).u8(colorMapType).u8(imageType).fill(9, 0).u16(1).u16(1).u8(bits).u8(0);
    return b;
}

// Keeps the order of the attempts, failed ones included, so a test can compare the whole sequence
// of names tried.
std::vector<std::string> openedPaths(const MemoryFiles& files) {
    std::vector<std::string> paths;
    for (const auto& [path, mode] : files.opened()) paths.push_back(path);
    return paths;
}

class ImageFormatManagerTest : public ::testing::Test {
protected:
    // Devices are added directly rather than through create(), which would fail fatally unless the
    // global file manager had been created. The opener is installed before a test sets its files,
    // so files added later must still be found through it.
    explicit ImageFormatManagerTest(std::uint32_t budget = ImageFormatManager::kCacheBudget) : manager(budget) {
        manager.addStandardDevices();
        manager.setFileOpener(files.opener());
    }

    Ref<Image> readBytes(const std::string& bytes) {
        auto file = makeRef<RamFile>();
        file->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        BIStream in(true, file.get());
        return manager.readImage(in);
    }

    // Declared before the manager, so it is destroyed after it and the opener's source outlives
    // its user.
    MemoryFiles files;
    ImageFormatManager manager;
};

// The order is part of the contract: the next test takes the Targa device by its index, 3. The
// largest header size, 17, comes from that device.
TEST_F(ImageFormatManagerTest, registersTheSixFormatsInMatchingOrder) {
    std::vector<ImageFormatDevice*> devices;
    manager.listDevices(devices);
    std::vector<std::string> names;
    std::vector<std::string> extensions;
    std::vector<std::uint32_t> headerSizes;
    for (ImageFormatDevice* device : devices) {
        names.emplace_back(device->className().c_str());
        extensions.emplace_back(device->extension().c_str());
        headerSizes.push_back(device->headerSize());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"BmpFormat", "PngFormat", "JpegFormat", "TargaFormat", "PcxFormat",
                                               "ZARFormat"}));
    EXPECT_EQ(extensions, (std::vector<std::string>{"bmp", "png", "jpeg", "tga", "pcx", "zar"}));
    EXPECT_EQ(headerSizes, (std::vector<std::uint32_t>{2, 8, 10, 17, 4, 6}));
    EXPECT_EQ(manager.largestHeaderSize(), 17u);
    EXPECT_EQ(manager.managerClassName(), "ImageFormatManager");
}

TEST_F(ImageFormatManagerTest, removingADeviceRecomputesTheLargestHeaderSize) {
    std::vector<ImageFormatDevice*> devices;
    manager.listDevices(devices);
    // Holds a reference of its own, so the device survives its removal from the manager and its
    // count can be checked at the end.
    Ref<ImageFormatDevice> targa = Ref<ImageFormatDevice>::share(devices[3]);
    // Registers a device that is already there. Duplicates are kept and null is ignored, so six
    // devices become seven; listDevices replaces the vector's old contents, or the count would be
    // 13.
    manager.addDevice(targa.get());
    manager.addDevice(nullptr);
    manager.removeDevice(nullptr);
    manager.listDevices(devices);
    EXPECT_EQ(devices.size(), 7u);
    // One call removes both registrations, taking seven devices to five. With Targa gone the
    // largest header is JPEG's 10 bytes, and the local reference is the last one left.
    manager.removeDevice(targa.get());
    manager.listDevices(devices);
    EXPECT_EQ(devices.size(), 5u);
    EXPECT_EQ(manager.largestHeaderSize(), 10u);
    EXPECT_EQ(targa->refCount(), 1);
}

TEST_F(ImageFormatManagerTest, sniffsTheFormatFromTheFirstBytes) {
    const std::string png = pngOf(2, 2);
    const std::string jfif = formatfixtures::encodeJpeg(formatfixtures::gradientRgb(8, 8), 8, 8, 3);
    // Turns the JFIF file into an Exif one: the marker's second byte at offset 3 becomes E1, and
    // the four-letter identifier at offset 6 is replaced. The JPEG device must then not match.
    std::string exif = jfif;
    exif[3] = static_cast<char>(0xE1);
    exif.replace(6, 4, "Exif");
    const std::string pcxHeader = ByteBuilder().u8(10).u8(5).u8(1).u8(8).fill(124, 0).str();
    struct Case {
        const char* name;
        std::string bytes;
        const char* device;  // null: no device, with the warning
        const char* warning;
    };
    // Short input is not an error in itself: three bytes are enough for the bitmap device though
    // the manager asks for 17. Just the empty stream gives the read warning, whose number is the
    // largest header size and so depends on the registered devices.
    const Case cases[] = {
        {"three bytes beginning BM", "BM!", "BmpFormat", nullptr},
        {"a whole bitmap", bmp24(2, 2), "BmpFormat", nullptr},
        {"empty", "", nullptr, "Cannot read 17 bytes of header during image load"},
        {"PNG", png, "PngFormat", nullptr},
        {"PNG signature alone", png.substr(0, 8), "PngFormat", nullptr},
        {"PNG signature cut to 7 bytes", png.substr(0, 7), nullptr,
         "Could not match file format with any implemented device"},
        {"JFIF", jfif, "JpegFormat", nullptr},
        {"Exif", exif, nullptr, "Could not match file format with any implemented device"},
        {"TGA type 2, 24 bits", oneByOneTgaHeader(0, 2, 24).fill(3, 0).str(), "TargaFormat", nullptr},
        {"TGA type 10, 32 bits, 17 bytes", oneByOneTgaHeader(0, 10, 32).str().substr(0, 17), "TargaFormat", nullptr},
        {"colour-mapped TGA", oneByOneTgaHeader(1, 1, 24).fill(3, 0).str(), nullptr,
         "Could not match file format with any implemented device"},
        {"PCX", pcxHeader, "PcxFormat", nullptr},
        {"ZAR", ByteBuilder().cstr("<zar>").cstr("4").fill(20, 0).str(), "ZARFormat", nullptr},
        {"text", "hello, world, not an image", nullptr, "Could not match file format with any implemented device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Four bytes of padding put the image away from offset 0, so a search that started at the
        // beginning of the stream, or rewound to it, would fail.
        const std::string bytes = "lead" + c.bytes;
        auto file = makeRef<RamFile>();
        file->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        BIStream in(true, file.get());
        in.seek(4);
        // Made anew for each case, so the counts below belong to one call of findDevice.
        WarningCapture warnings;
        ImageFormatDevice* device = manager.findDevice(in);
        if (c.device != nullptr) {
            ASSERT_NE(device, nullptr);
            EXPECT_EQ(device->className(), c.device);
            EXPECT_EQ(warnings.count(), 0u);
        } else {
            EXPECT_EQ(device, nullptr);
            EXPECT_EQ(warnings.count(), 1u);
            EXPECT_TRUE(warnings.contains(c.warning));
            EXPECT_TRUE(warnings.contains("format/format_manager"));
        }
        if (!c.bytes.empty()) {
            // Back where it was, and readable again even after a short header read.
            EXPECT_EQ(in.tell(), 4);
            EXPECT_TRUE(in.good());
        }
    }
}

TEST_F(ImageFormatManagerTest, readsAndLoadsImagesInTheirFilesOwnKind) {
    files.set("gui/back.bmp", bmp24(3, 2));
    files.set("gui/alpha.png", translucentPng());
    Ref<Image> image = manager.loadImage("gui/back.bmp");
    ASSERT_TRUE(image);
    EXPECT_NE(dynamic_cast<Image24*>(image.get()), nullptr);
    EXPECT_EQ(image->size(), Point(3, 2));
    EXPECT_FALSE(manager.loadImage("gui/missing.bmp"));
    // loadImage tries the name as given; the last recorded attempt is that same path, with mode 1.
    EXPECT_EQ(files.opened().back(), std::make_pair(std::string("gui/missing.bmp"), std::int32_t{1}));

    // Starts with one null entry, so a size of 2 after loading shows that the old contents were
    // replaced, not added to.
    std::vector<Ref<Image>> images{Ref<Image>()};
    // A PNG with alpha loads as two images, 24-bit colour first and then 8-bit grey, and the
    // answer is their number. A failed load answers 0 and empties the vector.
    EXPECT_EQ(manager.loadImages("gui/alpha.png", images), 2);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_NE(dynamic_cast<Image24*>(images[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<Image8Gray*>(images[1].get()), nullptr);
    EXPECT_EQ(manager.loadImages("gui/missing.png", images), 0);
    EXPECT_TRUE(images.empty());
}

TEST_F(ImageFormatManagerTest, readAsZarConvertsOtherFormatsAndKeepsZarFilesAsRead) {
    auto source = makeRef<Image32>(Point(5, 3));
    source->rect(Rect(0, 0, 5, 3), Color(10, 20, 30, 255), true, nullptr);
    // One clear pixel in an opaque picture, so the run data compared below has to describe both
    // kinds.
    source->setPixel(Point(2, 1), Color(0, 0, 0, 0));
    const std::string zarFile = zarFileOf(*source);
    auto expected = makeRef<ImageZAR>(*source, false);

    auto file = makeRef<RamFile>();
    file->openReadOnly(zarFile.data(), static_cast<std::int32_t>(zarFile.size()));
    BIStream zarIn(true, file.get());
    Ref<Image> fromZar = manager.readAsZAR(zarIn, false);
    ASSERT_TRUE(fromZar);
    auto* zar = dynamic_cast<ImageZAR*>(fromZar.get());
    ASSERT_NE(zar, nullptr);
    // Equal run data shows that a ZAR file comes back with the same runs as converting the source
    // directly. The count of 1 below shows that the caller holds the sole reference.
    EXPECT_EQ(zar->runData(), expected->runData());
    EXPECT_EQ(fromZar->refCount(), 1);

    const std::string png = pngOf(6, 4);
    auto pngFile = makeRef<RamFile>();
    pngFile->openReadOnly(png.data(), static_cast<std::int32_t>(png.size()));
    BIStream pngIn(true, pngFile.get());
    Ref<Image> fromPng = manager.readAsZAR(pngIn, false);
    ASSERT_TRUE(fromPng);
    EXPECT_EQ(fromPng->format().name, "zar");
    EXPECT_EQ(fromPng->size(), Point(6, 4));
}

TEST_F(ImageFormatManagerTest, getImageFallsBackToZarThenPngNames) {
    files.set("gui/title.png", pngOf(4, 3));
    Ref<Image> image = manager.getImage("gui/title", false);
    ASSERT_TRUE(image);
    EXPECT_NE(dynamic_cast<ImageZAR*>(image.get()), nullptr);
    EXPECT_EQ(image->size(), Point(4, 3));
    // The bare name is tried first, then with .zar, then with .png; the failed attempts are
    // recorded too, which makes three.
    EXPECT_EQ(openedPaths(files), (std::vector<std::string>{"gui/title", "gui/title.zar", "gui/title.png"}));
    for (const auto& [path, mode] : files.opened()) EXPECT_EQ(mode, 1);

    // The same name again is served from the cache.
    Ref<Image> again = manager.getImage("gui/title", false);
    EXPECT_EQ(again.get(), image.get());
    EXPECT_EQ(files.opened().size(), 3u);

    // The name with its extension is another entry, loaded again.
    Ref<Image> byFullName = manager.getImage("gui/title.png", false);
    ASSERT_TRUE(byFullName);
    EXPECT_NE(byFullName.get(), image.get());
    // This name opens at the first attempt, so the total goes from three to four. Cache entries go
    // by the requested name, so one file can be held twice.
    EXPECT_EQ(files.opened().size(), 4u);
    EXPECT_EQ(manager.cache().entryCount(), 2u);
}

// The two files differ in size, so 7 x 2 shows which one was used, and the list of paths shows
// that the PNG was never tried.
TEST_F(ImageFormatManagerTest, getImagePrefersTheZarFileToThePng) {
    auto source = makeRef<Image32>(Point(7, 2));
    files.set("icon.zar", zarFileOf(*source));
    files.set("icon.png", pngOf(4, 3));
    Ref<Image> image = manager.getImage("icon", false);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), Point(7, 2));
    EXPECT_EQ(openedPaths(files), (std::vector<std::string>{"icon", "icon.zar"}));
}

TEST_F(ImageFormatManagerTest, namesAreCachedCaseSensitively) {
    files.set("A", pngOf(2, 2, 1));
    files.set("a", pngOf(3, 3, 2));
    Ref<Image> upper = manager.getImage("A", false);
    Ref<Image> lower = manager.getImage("a", false);
    ASSERT_TRUE(upper);
    ASSERT_TRUE(lower);
    EXPECT_NE(upper.get(), lower.get());
    EXPECT_EQ(lower->size(), Point(3, 3));
    EXPECT_EQ(manager.cache().entryCount(), 2u);
}

TEST_F(ImageFormatManagerTest, aMissingImageIsNullSilentlyAndTriedAgainNextTime) {
    WarningCapture warnings;
    // An empty name is answered at once: no cache entry is made and no file is tried.
    EXPECT_FALSE(manager.getImage("", false));
    EXPECT_EQ(manager.cache().entryCount(), 0u);
    EXPECT_TRUE(files.opened().empty());

    EXPECT_FALSE(manager.getImage("nothing", false));
    EXPECT_EQ(warnings.count(), 0u);
    // The failed request leaves an entry without an image. Such an entry does not block a later
    // request, which goes through the three names again and brings the attempts from 3 to 6.
    EXPECT_EQ(manager.cache().entryCount(), 1u);
    EXPECT_EQ(files.opened().size(), 3u);
    files.set("nothing.png", pngOf(2, 2));
    EXPECT_TRUE(manager.getImage("nothing", false));
    EXPECT_EQ(files.opened().size(), 6u);
}

// Unlike a missing file, one that opens but matches no device gives a warning.
TEST_F(ImageFormatManagerTest, anUnreadableFileWarnsAndYieldsNull) {
    files.set("junk", "this is not an image at all");
    WarningCapture warnings;
    EXPECT_FALSE(manager.getImage("junk", false));
    EXPECT_TRUE(warnings.contains("Could not match file format with any implemented device"));
}

TEST_F(ImageFormatManagerTest, theFirstRequestFixesTheAlphaFlag) {
    files.set("first-false", translucentPng());
    files.set("first-true", translucentPng());
    Ref<Image> kept = manager.getImage("first-false", false);
    Ref<Image> extracted = manager.getImage("first-true", true);
    ASSERT_TRUE(kept);
    ASSERT_TRUE(extracted);
    // The flag is not part of the cache key: asking again with the other value returns the same
    // image, and the entry keeps the flag of the first request.
    EXPECT_EQ(manager.getImage("first-false", true).get(), kept.get());
    EXPECT_EQ(manager.getImage("first-true", false).get(), extracted.get());
    EXPECT_FALSE(manager.cache().find("first-false")->alpha());
    EXPECT_TRUE(manager.cache().find("first-true")->alpha());

    // Copied alpha leaves the colour as stored; extracted alpha unpremultiplies it.
    const Color plain = kept->getPixel(Point(1, 1));
    const Color straight = extracted->getPixel(Point(1, 1));
    EXPECT_EQ(plain.a, 100);
    EXPECT_EQ(straight.a, 100);
    EXPECT_NEAR(plain.r, 40, 2);
    // 40 * 255 / 100 = 102, with a small tolerance for rounding.
    EXPECT_NEAR(straight.r, 102, 3);
}

/// Measures the cache charge of one 16 x 16 image with a scratch manager.
std::uint32_t chargeOf16x16() {
    // Has its own files and manager because it runs while the fixture's base constructor argument
    // is being worked out, before the fixture's members exist. Measuring the size keeps the budget
    // right if an image's memory use changes.
    MemoryFiles files;
    files.set("x", pngOf(16, 16));
    ImageFormatManager scratch;
    scratch.addStandardDevices();
    scratch.setFileOpener(files.opener());
    return static_cast<std::uint32_t>(scratch.getImage("x", false)->memorySize());
}

class ImageFormatManagerBudgetTest : public ImageFormatManagerTest {
protected:
    // Room for two of the test images, not three.
    ImageFormatManagerBudgetTest() : ImageFormatManagerTest(chargeOf16x16() * 5 / 2) {
        // The first letter serves as the seed (97, 98, 99), giving three different pictures of the
        // same dimensions.
        for (const char* name : {"a", "b", "c"}) files.set(name, pngOf(16, 16, name[0]));
    }

    // The name must have been requested before, as the result of find is used unchecked. Eviction
    // drops the image but keeps the entry, so this can still be asked about an evicted name.
    bool loaded(const char* name) { return manager.cache().find(name)->isLoaded(); }
};

// With room for two and a half images, loading c would need three, so a, the oldest, goes. Loading
// a again then pushes out b, which is by now older than c.
TEST_F(ImageFormatManagerBudgetTest, evictsTheLeastRecentlyUsedImageAndReloadsItOnRequest) {
    Ref<Image> a = manager.getImage("a", false);
    ASSERT_TRUE(a);
    ASSERT_TRUE(manager.getImage("b", false));
    ASSERT_TRUE(manager.getImage("c", false));
    EXPECT_FALSE(loaded("a"));
    EXPECT_TRUE(loaded("b"));
    EXPECT_TRUE(loaded("c"));
    EXPECT_LE(manager.cache().bytesInUse(), manager.cache().budget());
    // The caller's reference keeps its image.
    EXPECT_EQ(a->refCount(), 1);
    EXPECT_EQ(a->size(), Point(16, 16));

    const std::size_t opensBefore = files.opened().size();
    Ref<Image> reloaded = manager.getImage("a", false);
    ASSERT_TRUE(reloaded);
    EXPECT_NE(reloaded.get(), a.get());
    // The bare name exists as a file, so a reload costs exactly one attempt.
    EXPECT_EQ(files.opened().size(), opensBefore + 1);
    EXPECT_FALSE(loaded("b"));
    EXPECT_TRUE(loaded("c"));
}

TEST_F(ImageFormatManagerBudgetTest, aRequestMakesAnImageTheMostRecentlyUsed) {
    manager.getImage("a", false);
    manager.getImage("b", false);
    // Served from the cache, but it moves a ahead of b, so c displaces b instead of a.
    manager.getImage("a", false);
    manager.getImage("c", false);
    EXPECT_TRUE(loaded("a"));
    EXPECT_FALSE(loaded("b"));
    EXPECT_TRUE(loaded("c"));
}

TEST(ImageFormatManagerCreateTest, needsTheFileManagerCreatedFirst) {
    fileManager().resetForTests();
    ImageFormatManager manager;
    {
        // Turns a fatal error into an exception that the test can catch; the braces end this
        // before the create() calls that should succeed.
        testsupport::FatalThrows fatal;
        EXPECT_THROW(
            {
                try {
                    manager.create();
                } catch (const testsupport::FatalError& error) {
                    EXPECT_NE(error.line().find("fileManager not created"), std::string::npos);
                    EXPECT_NE(error.line().find("format/format_manager"), std::string::npos);
                    // The inner catch is there to inspect the message; rethrowing lets
                    // EXPECT_THROW see the exception as well.
                    throw;
                }
            },
            testsupport::FatalError);
    }
    std::vector<ImageFormatDevice*> devices;
    manager.listDevices(devices);
    // The failed create() must leave no devices behind.
    EXPECT_TRUE(devices.empty());

    fileManager().create();
    EXPECT_TRUE(manager.create());
    manager.destroy();
    EXPECT_FALSE(manager.isCreated());
    EXPECT_TRUE(manager.create());
    manager.listDevices(devices);
    // Six and not twelve: destroy() removes the devices, so creating again does not double them.
    EXPECT_EQ(devices.size(), 6u);
    fileManager().resetForTests();
}

TEST(ImageFormatManagerCreateTest, getImageOpensFilesThroughTheFileManager) {
    testsupport::TempDir folder;
    folder.write("art/logo.png", pngOf(5, 4));
    fileManager().resetForTests();
    fileManager().create();
    // The names below are relative to this folder, so the files are found through the real search
    // path instead of an installed opener.
    fileManager().setSearchPath(String(folder.path().string().c_str()));
    ImageFormatManager& manager = imageFormatManager();
    // This manager is global and may carry state from earlier use in the same process, so it is
    // reset before create().
    manager.resetForTests();
    ASSERT_TRUE(manager.create());
    Ref<Image> image = manager.getImage("art/logo", false);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), Point(5, 4));
    // loadImage gets the full name because the .zar and .png fallbacks belong to getImage.
    EXPECT_TRUE(manager.loadImage("art/logo.png"));
    image.reset();
    manager.resetForTests();
    fileManager().resetForTests();
}

}  // namespace
