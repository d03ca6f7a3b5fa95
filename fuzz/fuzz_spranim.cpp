// Sprite animation records from outside bytes. A "<spranim>" record followed
// by its "<spranim_img>" record is read as the render devices read it (into a
// clone); input that does not start with a frame table is read as image
// records into a fixed three-by-two animation. Whatever was read is written
// back, read again and written again, which must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/sprite/SpriteAnimation.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "fuzz/FuzzInput.h"

namespace {

String written(SpriteAnimation& animation) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    animation.write(out);
    animation.writeImages(out);
    if (out.failed()) __builtin_trap();
    return file->text();
}

Ref<SpriteAnimation> readBack(const String& bytes) {
    auto file = makeRef<RamFile>();
    file->openReadOnly(bytes.c_str(), static_cast<std::int32_t>(bytes.length()));
    BIStream in(true, file.get());
    auto tables = makeRef<SpriteAnimation>();
    tables->read(in);
    Ref<SpriteAnimation> animation = tables->clone();
    animation->setName(tables->name());
    animation->readImages(in);
    if (in.failed()) __builtin_trap();
    return animation;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    fuzzinput::silenceWarnings();

    auto file = makeRef<RamFile>();
    file->openReadOnly(data, static_cast<std::int32_t>(size));
    BIStream in(true, file.get());
    auto tables = makeRef<SpriteAnimation>();
    tables->read(in);
    Ref<SpriteAnimation> animation;
    if (!in.failed()) {
        animation = tables->clone();
        animation->setName(tables->name());
    } else {
        in.clearState();
        in.seek(0);
        animation = makeRef<SpriteAnimation>();
        animation->resize(3, 2);
    }
    animation->readImages(in);
    if (in.failed()) return 0;
    // A second record may follow the first; what it holds does not matter here.
    if (in.peek() != -1) animation->clone()->readImages(in);

    const String once = written(*animation);
    const String twice = written(*readBack(once));
    if (once.length() != twice.length() || std::memcmp(once.c_str(), twice.c_str(), once.length()) != 0) {
        __builtin_trap();
    }
    return 0;
}
