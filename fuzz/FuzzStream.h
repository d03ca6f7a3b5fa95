#pragma once
// A binary input stream over the fuzzer's bytes, for the targets that read records.

#include <cstddef>
#include <cstdint>

#include "engine/file/RamFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"

namespace fuzzinput {

/// A binary stream at the start of the bytes; the file it reads is kept in file.
inline BIStream inputOver(Ref<RamFile>& file, const void* bytes, std::size_t size) {
    file = makeRef<RamFile>();
    file->openReadOnly(bytes, static_cast<std::int32_t>(size));
    BIStream in(true, file.get());
    in.seek(0);
    return in;
}

}  // namespace fuzzinput
