#pragma once
// Hand-built "<mapManager>" records of any version, field by field, for the
// map file's tests and the map reader's fuzz seeds. Header-only.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "tests/support/ByteBuilder.h"

namespace mapfiletest {

using testsupport::ByteBuilder;

inline void header(ByteBuilder& b, std::string_view tag, std::int32_t version) {
    b.cstr(tag).cstr(std::to_string(version));
}

inline void string(ByteBuilder& b, std::string_view text) { b.u32(static_cast<std::uint32_t>(text.size())).raw(text); }

/// A "<tile>" record of version 10.
struct TileBytes {
    std::uint8_t sizeX = 6, sizeY = 1, sizeZ = 6;
    std::int32_t footX = 12, footY = 3;
    std::int32_t imageX = 24, imageY = 14;
    std::uint8_t kind = 1, material = 0;
    std::uint16_t flags = 0;

    void write(ByteBuilder& b) const {
        header(b, "<tile>", 10);
        b.u8(sizeX).u8(sizeY).u8(sizeZ).i32(footX).i32(footY).i32(imageX).i32(imageY).u8(kind).u8(material);
        b.u16(flags);
    }
};

/// One 56-byte tile instance record (region version 8).
struct InstanceBytes {
    std::uint16_t tileId = 1;
    std::uint16_t flags = 0;
    std::int32_t x = 0, y = 0, z = 0;
    std::int32_t x1 = 6, y1 = 1, z1 = 6;
    std::int32_t left = -12, top = -3, right = 12, bottom = 11;
    std::uint16_t occlusion = 0, autoGroup = 0, underGroup = 0, manualGroup = 0;
    std::uint32_t drawOrder = 0;

    void write(ByteBuilder& b) const {
        b.u16(tileId).u16(flags).i32(x).i32(y).i32(z).i32(x1).i32(y1).i32(z1);
        b.i32(left).i32(top).i32(right).i32(bottom);
        b.u16(occlusion).u16(autoGroup).u16(underGroup).u16(manualGroup).u32(drawOrder);
    }

    /// The forms of region versions 1 to 7; versions 1 and 2 store x, y, z as
    /// byte offsets from the region origin and the box's size in bytes.
    void writeOld(ByteBuilder& b, std::int32_t regionVersion) const {
        if (regionVersion <= 2) {
            b.u16(tileId).u8(static_cast<std::uint8_t>(x)).u8(static_cast<std::uint8_t>(y));
            b.u8(static_cast<std::uint8_t>(z)).u16(autoGroup).u8(0);
            b.u8(static_cast<std::uint8_t>(x1 - x)).u8(static_cast<std::uint8_t>(y1 - y));
            b.u8(static_cast<std::uint8_t>(z1 - z));
            b.i32(left).i32(top).i32(right).i32(bottom);
            return;
        }
        b.u16(tileId).u8(static_cast<std::uint8_t>(flags)).i32(x).i32(y).i32(z).i32(x1).i32(y1).i32(z1);
        b.i32(left).i32(top).i32(right).i32(bottom);
        if (regionVersion >= 7) {
            b.u16(occlusion);
        } else {
            b.u8(0);
        }
        b.u16(autoGroup);
        if (regionVersion >= 4) b.u16(underGroup);
        if (regionVersion >= 6) b.u16(manualGroup);
        if (regionVersion >= 5) b.u32(drawOrder);
    }
};

/// A "<region>" record of the given version holding the instances.
inline void region(ByteBuilder& b, const std::vector<InstanceBytes>& instances, std::int32_t version = 8) {
    header(b, "<region>", version);
    b.u32(static_cast<std::uint32_t>(instances.size()));
    for (const InstanceBytes& i : instances) {
        if (version == 8) {
            i.write(b);
        } else {
            i.writeOld(b, version);
        }
    }
}

/// A group record; before version 8 the name alone.
struct GroupBytes {
    std::string name;
    std::vector<std::int32_t> above;
    std::vector<std::int32_t> second;

    void write(ByteBuilder& b, std::int32_t version) const {
        string(b, name);
        if (version <= 7) return;
        b.i32(static_cast<std::int32_t>(above.size()));
        for (std::int32_t v : above) b.i32(v);
        b.i32(static_cast<std::int32_t>(second.size()));
        for (std::int32_t v : second) b.i32(v);
    }
};

/// A whole record; the fields a version lacks are left out.
struct MapBytes {
    std::string tag = "<mapManager>";
    std::int32_t version = 50;
    float ambient[3] = {0.25f, 0.5f, 0.75f};
    float light[3] = {1.0f, 0.5f, 0.25f};
    float direction[3] = {0.0f, -1.0f, 0.0f};
    std::int32_t playArea[6] = {40, 128, 80, 1000, 128, 960};
    std::vector<std::string> names{""};
    /// Records of ids 1 on (stored from version 12).
    std::vector<TileBytes> tiles;
    std::uint32_t objectTotal = 0;
    std::int32_t bounds[6] = {0, 0, 0, 512, 256, 512};
    /// Defaults to the number of regions given.
    std::int64_t regionCount = -1;
    std::vector<std::vector<InstanceBytes>> regions;
    std::int32_t regionVersion = 8;
    /// The groups chunk, written as given (from version 7); when left empty,
    /// versions 17 on get empty tables (both counts 0).
    ByteBuilder groups;

    ByteBuilder build() const {
        ByteBuilder b;
        header(b, tag, version);
        if (version >= 12) {
            for (float v : ambient) b.f32(v);
            for (float v : light) b.f32(v);
            for (float v : direction) b.f32(v);
        }
        if (version >= 18) {
            for (std::int32_t v : playArea) b.i32(v);
        }
        b.u32(static_cast<std::uint32_t>(names.size()));
        for (const std::string& n : names) string(b, n);
        if (version >= 12) {
            for (const TileBytes& t : tiles) t.write(b);
        }
        if (version >= 16) b.u32(objectTotal);
        for (std::int32_t v : bounds) b.i32(v);
        b.u32(static_cast<std::uint32_t>(regionCount >= 0 ? regionCount : static_cast<std::int64_t>(regions.size())));
        for (const auto& r : regions) region(b, r, regionVersion);
        if (version >= 17 && groups.size() == 0) {
            b.i32(0).i32(0);
        } else if (version >= 7) {
            b.bytes(groups.data());
        }
        return b;
    }
};

/// A current groups chunk: the auto groups, then the manual groups from index 1.
inline ByteBuilder currentGroups(const std::vector<GroupBytes>& autoGroups, std::int32_t manualCount,
                                 const std::vector<GroupBytes>& manualFromOne, std::int32_t version = 50) {
    ByteBuilder b;
    b.i32(static_cast<std::int32_t>(autoGroups.size()));
    for (const GroupBytes& g : autoGroups) g.write(b, version);
    b.i32(manualCount);
    for (const GroupBytes& g : manualFromOne) g.write(b, version);
    return b;
}

/// A read stream over its own copy of the bytes.
class ByteReader {
public:
    explicit ByteReader(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)), file_(makeRef<RamFile>()) {
        file_->openReadOnly(bytes_.data(), static_cast<std::int32_t>(bytes_.size()));
        in.attach(true, file_.get());
    }
    explicit ByteReader(const ByteBuilder& b) : ByteReader(b.data()) {}
    /// Bytes not read yet.
    std::int32_t left() { return static_cast<std::int32_t>(bytes_.size()) - in.tell(); }

    BIStream in;

private:
    std::vector<std::uint8_t> bytes_;
    Ref<RamFile> file_;
};

/// The bytes a writer puts on a fresh stream; good tells whether the stream stayed good.
template <typename Writer>
std::vector<std::uint8_t> writtenBytes(Writer&& writer, bool* good = nullptr) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    writer(out);
    if (good != nullptr) *good = !out.failed();
    const String& text = file->text();
    return std::vector<std::uint8_t>(text.c_str(), text.c_str() + text.length());
}

/// The bytes of a tile file holding the tile's "<tile>" record.
template <typename TileLike>
std::string tileFile(const TileLike& tile) {
    const std::vector<std::uint8_t> bytes = writtenBytes([&](BOStream& out) { tile.write(out); });
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace mapfiletest
