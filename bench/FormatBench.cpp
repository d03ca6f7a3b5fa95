// Loading images by name: a PNG and a JPEG file read through
// ImageFormatManager::getImage (file manager, header sniff, decode, ImageZAR
// conversion) and through the format devices alone, each against a bare
// libpng or libjpeg decode of the same bytes from memory into a new, unset
// buffer (every load makes a new picture; a buffer kept warm across
// iterations would measure what no load can do). The references run
// first; every other benchmark reports ratio_to_libpng or ratio_to_libjpeg:
// its time per iteration over its reference's (the median of its
// repetitions), measured in the same run.
//
// The whole load is split in two: *LoadByName decodes by name (file
// manager, sniff, decode; the goal is within 10% of the bare library) and
// *ConvertToZar turns the decoded image into an ImageZAR (palette choice,
// dithering, run encoding), reported apart against the same reference.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/format/JpegFormat.h"
#include "engine/format/PngFormat.h"
#include "engine/format/tests/FormatFixtures.h"
#include "engine/image/ImageZAR.h"
#include "engine/report/ErrorReporter.h"

namespace {

constexpr int kSide = 256;

using benchratio::PairTimer;

/// Counts the pixels and sets the counter against the reference named by work.
void reportRatio(benchmark::State& state, const PairTimer& timer, const char* work, const char* counter) {
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
    benchratio::reportRatio(state, work, counter, timer);
}

/// Interface art: colour with a soft alpha edge.
const std::string& pngFile() {
    static const std::string file = [] {
        formatfixtures::PngSpec spec;
        spec.width = kSide;
        spec.height = kSide;
        spec.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const int edge = std::min({x, y, kSide - 1 - x, kSide - 1 - y});
                spec.samples.insert(spec.samples.end(), {static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                                                         static_cast<std::uint16_t>((x * y) >> 8),
                                                         static_cast<std::uint16_t>(edge >= 16 ? 255 : edge * 16)});
            }
        }
        return formatfixtures::encodePng(spec);
    }();
    return file;
}

const std::string& jpegFile() {
    static const std::string file =
        formatfixtures::encodeJpeg(formatfixtures::gradientRgb(kSide, kSide), kSide, kSide, 3, 85);
    return file;
}

// --- bare library decodes -----------------------------------------------

struct MemoryReader {
    const std::string* bytes;
    std::size_t position;
};

void readMemory(png_structp png, png_bytep data, std::size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (reader->bytes->size() - reader->position < length) png_error(png, "short");
    std::memcpy(data, reader->bytes->data() + reader->position, length);
    reader->position += length;
}

bool decodePng(png_structp png, png_infop info, MemoryReader* reader, std::unique_ptr<std::uint8_t[]>* pixels,
               std::vector<png_bytep>* rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, reader, readMemory);
    png_read_info(png, info);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const std::size_t stride = png_get_rowbytes(png, info);
    pixels->reset(new std::uint8_t[stride * height]);
    rows->resize(height);
    for (png_uint_32 y = 0; y < height; ++y) (*rows)[y] = pixels->get() + y * stride;
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    return true;
}

void BM_LibpngDecodeReference(benchmark::State& state) {
    std::vector<png_bytep> rows;
    const PairTimer timer;
    for (auto _ : state) {
        std::unique_ptr<std::uint8_t[]> pixels;
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        MemoryReader reader{&pngFile(), 0};
        if (!decodePng(png, info, &reader, &pixels, &rows)) state.SkipWithError("libpng failed");
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels.get());
    }
    benchratio::recordReference(state, "libpng", timer);
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_LibjpegDecodeReference(benchmark::State& state) {
    const PairTimer timer;
    for (auto _ : state) {
        std::unique_ptr<std::uint8_t[]> pixels;
        jpeg_decompress_struct cinfo{};
        formatfixtures::detail::JpegFixtureError error{};
        cinfo.err = jpeg_std_error(&error.pub);
        error.pub.error_exit = formatfixtures::detail::jpegFixtureError;
        const bool read = formatfixtures::detail::readJpegFromMemory(&cinfo, &jpegFile(), [&pixels](std::size_t size) {
            pixels.reset(new std::uint8_t[size]);
            return pixels.get();
        });
        if (!read) state.SkipWithError("libjpeg failed");
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels.get());
    }
    benchratio::recordReference(state, "libjpeg", timer);
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

// --- the engine's paths -------------------------------------------------

void BM_PngFormatRead(benchmark::State& state) {
    PngFormat format;
    const PairTimer timer;
    for (auto _ : state) {
        Ref<Image> image = formatfixtures::readWith(format, pngFile());
        if (!image) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(image.get());
    }
    reportRatio(state, timer, "libpng", "ratio_to_libpng");
}

void BM_JpegFormatRead(benchmark::State& state) {
    JpegFormat format;
    const PairTimer timer;
    for (auto _ : state) {
        Ref<Image> image = formatfixtures::readWith(format, jpegFile());
        if (!image) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(image.get());
    }
    reportRatio(state, timer, "libjpeg", "ratio_to_libjpeg");
}

/// A data folder holding both files, searched by the file manager, with an
/// image format manager over it; removed at the end.
class DataFolder {
public:
    DataFolder() : path_(std::filesystem::temp_directory_path() / ("qel-format-bench-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path_ / "art");
        std::ofstream(path_ / "art/panel.png", std::ios::binary) << pngFile();
        std::ofstream(path_ / "art/photo.jpg", std::ios::binary) << jpegFile();
        fileManager().resetForTests();
        fileManager().create();
        fileManager().setSearchPath(String(path_.string().c_str()));
        imageFormatManager().resetForTests();
        imageFormatManager().create();
    }
    ~DataFolder() {
        imageFormatManager().resetForTests();
        fileManager().resetForTests();
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

private:
    std::filesystem::path path_;
};

/// Loads the name through the cache, dropped every time so that each
/// iteration opens, sniffs, decodes and converts.
void loadByName(benchmark::State& state, const char* name, const char* work, const char* counter) {
    const DataFolder folder;
    ImageFormatManager& manager = imageFormatManager();
    const PairTimer timer;
    for (auto _ : state) {
        manager.cache().clear();
        Ref<Image> image = manager.getImage(name, false);
        if (!image) state.SkipWithError("getImage failed");
        benchmark::DoNotOptimize(image.get());
    }
    reportRatio(state, timer, work, counter);
}

/// Decodes the file by name each iteration: open, sniff, decode; no ZAR.
void loadImageByName(benchmark::State& state, const char* path, const char* work, const char* counter) {
    const DataFolder folder;
    ImageFormatManager& manager = imageFormatManager();
    const PairTimer timer;
    for (auto _ : state) {
        Ref<Image> image = manager.loadImage(path);
        if (!image) state.SkipWithError("loadImage failed");
        benchmark::DoNotOptimize(image.get());
    }
    reportRatio(state, timer, work, counter);
}

/// The ImageZAR conversion alone, from the decoded picture, each iteration.
void convertToZar(benchmark::State& state, const std::string& file, ImageFormatDevice& format, const char* work,
                  const char* counter) {
    Ref<Image> decoded = formatfixtures::readWith(format, file);
    if (!decoded) {
        state.SkipWithError("read failed");
        return;
    }
    const PairTimer timer;
    for (auto _ : state) {
        Ref<ImageZAR> zar = makeRef<ImageZAR>(*decoded, false);
        benchmark::DoNotOptimize(zar.get());
    }
    reportRatio(state, timer, work, counter);
}

void BM_PngLoadByName(benchmark::State& state) { loadImageByName(state, "art/panel.png", "libpng", "ratio_to_libpng"); }

void BM_JpegLoadByName(benchmark::State& state) {
    loadImageByName(state, "art/photo.jpg", "libjpeg", "ratio_to_libjpeg");
}

void BM_PngConvertToZar(benchmark::State& state) {
    PngFormat format;
    convertToZar(state, pngFile(), format, "libpng", "ratio_to_libpng");
}

void BM_JpegConvertToZar(benchmark::State& state) {
    JpegFormat format;
    convertToZar(state, jpegFile(), format, "libjpeg", "ratio_to_libjpeg");
}

void BM_PngGetImageToZar(benchmark::State& state) { loadByName(state, "art/panel", "libpng", "ratio_to_libpng"); }

void BM_JpegGetImageToZar(benchmark::State& state) {
    loadByName(state, "art/photo.jpg", "libjpeg", "ratio_to_libjpeg");
}

}  // namespace

BENCHMARK(BM_LibpngDecodeReference);
BENCHMARK(BM_LibjpegDecodeReference);
BENCHMARK(BM_PngFormatRead);
BENCHMARK(BM_JpegFormatRead);
BENCHMARK(BM_PngLoadByName);
BENCHMARK(BM_JpegLoadByName);
BENCHMARK(BM_PngConvertToZar);
BENCHMARK(BM_JpegConvertToZar);
BENCHMARK(BM_PngGetImageToZar);
BENCHMARK(BM_JpegGetImageToZar);
