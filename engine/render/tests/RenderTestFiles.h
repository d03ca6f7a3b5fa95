#pragma once
// Small generators for render tests and benchmarks: tile files ("<tile>"
// then "<tiledata>") whose frames are ZAR images drawn from a fixed pattern,
// written where the file manager's search path finds them. Header-only.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/JpegFormat.h"
#include "engine/image/Image32.h"
#include "engine/image/ImageZAR.h"
#include "engine/map/MapManager.h"
#include "engine/map/tests/MapGen.h"
#include "engine/render/software/SoftwareRender.h"
#include "engine/map/Tile.h"
#include "engine/map/TileData.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"

namespace rendertest {

/// An opaque image of three colours picked by the seed, with a transparent
/// column on the left and a transparent corner, as tile pictures have.
inline Ref<ImageZAR> patternImage(std::int32_t width, std::int32_t height, std::uint32_t seed) {
    Image32 source(Point(width, height));
    const Color colours[3] = {Color(static_cast<std::uint8_t>(30 + seed * 40), 90, 200, 255),
                              Color(20, static_cast<std::uint8_t>(160 + seed * 17), 60, 255),
                              Color(250, 250, static_cast<std::uint8_t>(seed * 50), 255)};
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const bool clear = x == 0 || (x + y < 3);
            source.setPixel(Point(x, y), clear ? Color(0, 0, 0, 0) : colours[(x / 3 + y / 2 + seed) % 3]);
        }
    }
    return makeRef<ImageZAR>(source, false);
}

/// The bytes of a tile file: the tile record, then its frames and offsets.
inline std::string tileFileBytes(const Tile& tile, const std::vector<Ref<ImageZAR>>& frames,
                                 const std::vector<TileFrameOffset>& offsets) {
    TileData data;
    for (std::size_t i = 0; i < frames.size(); ++i) data.addFrame(frames[i].get(), offsets[i]);
    if (!frames.empty()) data.setPalette(frames.front()->palette());
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        tile.write(out);
        data.write(out);
    }
    const String& text = file->text();
    return std::string(text.c_str(), text.length());
}

inline void writeFile(const std::filesystem::path& root, const std::string& relative, const std::string& bytes) {
    const std::filesystem::path path = root / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// A tile file for every tile of the map, each one frame of its own pattern (seeded by the tile id).
inline void writePatternTiles(const std::filesystem::path& root, const MapManager& map) {
    for (std::uint16_t id = 1; id < map.getTileCount(); ++id) {
        const Tile& tile = *map.getTile(id);
        writeFile(root, map.getTileFileName(id).c_str(),
                  tileFileBytes(tile, {patternImage(tile.imageSize.x, tile.imageSize.y, id)}, {{}}));
    }
}

/// Fills the map with generated tiles (no entities) whose files are written
/// under root as pattern pictures, makes the whole map the play area, and sets
/// a new prepared software render on it.
inline Ref<SoftwareRender> patternMapRender(const std::filesystem::path& root, MapManager& map,
                                            std::int32_t regionsPerSide, std::int32_t tiles) {
    mapgen::Options options;
    options.regionsPerSide = regionsPerSide;
    options.tiles = tiles;
    options.entities = 0;
    mapgen::fillTiles(map, options);
    writePatternTiles(root, map);
    map.setPlayArea(map.getBounds());
    Ref<SoftwareRender> render = makeRef<SoftwareRender>(nullptr, nullptr);
    map.setRender(render.get());
    render->prepare(nullptr);
    return render;
}

/// The pixels of an image brighter than near-black (channel sum above 60).
inline std::int64_t brightPixels(Image& image) {
    ImageLock lock(image);
    std::int64_t n = 0;
    for (std::int32_t y = 0; y < image.height(); ++y) {
        for (std::int32_t x = 0; x < image.width(); ++x) {
            const Color c = image.getPixel(Point(x, y));
            n += c.r + c.g + c.b > 60 ? 1 : 0;
        }
    }
    return n;
}

/// A JPEG picture read through the file manager; null when it cannot be opened or read.
inline Ref<Image> readJpeg(const String& path) {
    Ref<File> file = fileManager().openRef(path, 1);
    if (!file) return nullptr;
    BIStream in(true, file.get());
    JpegFormat jpeg;
    return jpeg.read(in);
}

}  // namespace rendertest
