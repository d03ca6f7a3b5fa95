#pragma once
// A file's body compressed straight after its header: the writer and reader
// of such a body around the caller's own body code.

#include <cstdint>
#include <functional>

#include "engine/file/CompressFile.h"
#include "engine/file/UncompressFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"

namespace packedbody {

/// Writes the body through a compressor at out's position; out fails when
/// any step does.
inline void write(BOStream& out, std::int32_t bufferSize, const std::function<void(BOStream&)>& writeBody) {
    if (out.failed()) return;
    out.sync();
    Ref<CompressFile> packed = makeRef<CompressFile>();
    if (!packed->open(out.file(), bufferSize)) {
        out.setState(Stream::kFail);
        return;
    }
    bool good = false;
    {
        BOStream body(true, packed.get());
        writeBody(body);
        good = !body.failed();
    }
    if (!packed->close()) good = false;
    if (!good) out.setState(Stream::kFail);
}

/// Reads a body written so; false, with in failed, when any step or the
/// body reader fails.
inline bool read(BIStream& in, std::int32_t bufferSize, const std::function<bool(BIStream&)>& readBody) {
    // The inflater reads the outer file directly, so it must stand at the
    // stream's position.
    if (in.sync() != 0) {
        in.setState(Stream::kFail);
        return false;
    }
    Ref<UncompressFile> packed = makeRef<UncompressFile>();
    if (!packed->open(in.file(), bufferSize)) {
        in.setState(Stream::kFail);
        return false;
    }
    bool good = false;
    {
        BIStream body(true, packed.get());
        good = readBody(body) && !body.failed();
    }
    packed->close();
    if (!good) in.setState(Stream::kFail);
    return good;
}

}  // namespace packedbody
