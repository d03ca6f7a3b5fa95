#pragma once
// Files of a header and a compressed body, as the recorders write them, for
// the tests of their readers.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/file/CompressFile.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "tests/support/ByteBuilder.h"

namespace packedfiletest {

inline std::string bytesOf(const StringFile& file) { return std::string(file.text().c_str(), file.text().length()); }

/// A header of the tag and version, then the body compressed as the writers do.
inline std::string fileWithBody(const std::string& body, const char* tag, const char* version) {
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        testsupport::ByteBuilder head;
        head.cstr(tag).cstr(version);
        out.write(head.data().data(), static_cast<std::int32_t>(head.data().size()));
    }
    Ref<CompressFile> packed = makeRef<CompressFile>();
    EXPECT_TRUE(packed->open(file.get()));
    EXPECT_EQ(packed->write(body.data(), static_cast<std::int32_t>(body.size())),
              static_cast<std::int32_t>(body.size()));
    EXPECT_TRUE(packed->close());
    return bytesOf(*file);
}

/// Reads the bytes into the record; whether the stream stayed good.
template <typename Record>
bool readInto(Record& record, const std::string& bytes) {
    auto file = makeRef<RamFile>();
    file->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    BIStream in(true, file.get());
    record.read(in);
    return !in.failed();
}

}  // namespace packedfiletest
