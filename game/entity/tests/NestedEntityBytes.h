#pragma once
// Entity data nested as deep as asked, built as bytes from the outside in
// (a level-by-level build would copy the whole inside at every level):
//
// - entity files whose "Attached" record (kind 4) holds the next entity file;
// - entity references whose binary form's "Attached" reference is the next one.
//
// Shared by the reader tests and the seed generators of the entity fuzz targets.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/ByteBuilder.h"

namespace nestedentity {

using testsupport::ByteBuilder;

inline std::string lengthWord(std::size_t n) { return ByteBuilder().u32(static_cast<std::uint32_t>(n)).str(); }

inline std::string text(const std::string& s) { return lengthWord(s.size()) + s; }

/// The "esbin" record with no extra data, which ends every block.
inline std::string esbinRecord() { return ByteBuilder().raw(text("esbin")).i32(11).u32(4).u32(0).str(); }

/// Version-2 entity files of the class, each but the innermost holding the
/// next in its "Attached" record; the innermost has no records but "esbin".
inline std::string nestedEntityFiles(const std::string& className, std::size_t depth) {
    const std::string fileHead = ByteBuilder().cstr("<entity>").cstr("2").raw(text(className)).str();
    const std::string blockHead = ByteBuilder().cstr("<esh>").cstr("1").str();
    const std::string innermost = fileHead + blockHead + lengthWord(1) + esbinRecord();
    if (depth == 0) return std::string();
    // Sizes from the inside out: level k holds level k + 1 as a String.
    std::vector<std::size_t> sizes(depth);
    sizes[depth - 1] = innermost.size();
    const std::string key = text("Attached");
    for (std::size_t k = depth - 1; k-- > 0;) {
        sizes[k] =
            fileHead.size() + blockHead.size() + 4 + key.size() + 4 + 4 + 4 + sizes[k + 1] + esbinRecord().size();
    }
    std::string out;
    out.reserve(sizes[0]);
    for (std::size_t k = 0; k + 1 < depth; ++k) {
        out += fileHead + blockHead + lengthWord(2) + key + ByteBuilder().i32(4).str() + lengthWord(sizes[k + 1] + 4) +
               lengthWord(sizes[k + 1]);
    }
    out += innermost;
    for (std::size_t k = 0; k + 1 < depth; ++k) out += esbinRecord();
    return out;
}

/// The binary form (class version 1) of a plain entity up to its "Attached"
/// reference, which follows it; the trap and vehicle references come after.
inline std::string binaryFormHead() {
    ByteBuilder b;
    b.i32(1);
    for (int i = 0; i < 4; ++i) b.i32(0);
    b.u16(0).u8(0);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (float f : identity) b.f32(f);
    for (int i = 0; i < 3; ++i) b.f32(0.0f);
    b.raw(text("Object")).raw(text("")).raw(text("None")).raw(text(""));
    b.u8(0).i32(0);
    b.raw(text(""));
    b.u16(0).u16(0).u16(66).u16(0).u8(0);
    for (int i = 0; i < 4 * 5; ++i) b.f32(0.0f);
    b.f32(0.0f).u64(0);
    b.raw(text(""));
    return b.str();
}

/// An entity reference to no entity.
inline std::string noReference() { return ByteBuilder().cstr("<entity>").cstr("1").i32(-1).raw(text("")).str(); }

/// Entity references of the class nested through "Attached", depth deep.
inline std::string nestedReferences(const std::string& className, std::size_t depth) {
    const std::string head =
        ByteBuilder().cstr("<entity>").cstr("1").i32(-1).raw(text(className)).str() + binaryFormHead();
    const std::string tail = noReference() + noReference();
    std::string out;
    out.reserve(depth * (head.size() + tail.size()) + noReference().size());
    for (std::size_t k = 0; k < depth; ++k) out += head;
    out += noReference();
    for (std::size_t k = 0; k < depth; ++k) out += tail;
    return out;
}

}  // namespace nestedentity
