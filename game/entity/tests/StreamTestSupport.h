#pragma once
// Writing objects to bytes and reading them back, for the entity stream tests.

#include <string>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/TOStream.h"
#include "game/entity/EntityStream.h"

namespace streamtest {

inline std::string bytesOf(const String& s) { return std::string(s.c_str(), s.length()); }

/// An input stream over the bytes (kept alive by the caller), at their start.
inline BIStream inputOver(const std::string& bytes) {
    Ref<RamFile> file = makeRef<RamFile>();
    file->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    BIStream in(true, file.get());
    in.seek(0);
    return in;
}

/// The object's "<esh>" block.
inline std::string block(EntityStreamStruct& object, bool deep = false) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    EXPECT_TRUE(object.writeStream(out, deep));
    return bytesOf(file->text());
}

/// Reads a block from the bytes; answers the driver's answer.
inline bool readBlock(EntityStreamStruct& object, const std::string& bytes, bool templateRead = false) {
    BIStream in = inputOver(bytes);
    return EntityStream::readEntityStreamBlock(object, in, false, templateRead);
}

/// The object's values alone (mode 4).
inline std::string values(EntityStreamStruct& object) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    EXPECT_TRUE(EntityStream::runValueWrite(object, out));
    return bytesOf(file->text());
}

/// One dumped row.
inline std::string dumpRow(EntityStreamStruct& object, const std::vector<std::uint8_t>& mask, bool header = false) {
    Ref<StringFile> file = makeRef<StringFile>();
    TOStream out(true, file.get());
    EXPECT_TRUE(object.dumpText(out, mask, header));
    return bytesOf(file->text());
}

}  // namespace streamtest
