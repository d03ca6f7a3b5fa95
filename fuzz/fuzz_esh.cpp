// "<esh>" blocks from outside bytes: read into the test entity that carries
// nearly every field kind (plain and as a template), described, dumped and
// written back; what was read writes as it reads. The same bytes are also
// read in class-index form.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/TOStream.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzStream.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/LinkHack.h"

namespace {

using fuzzinput::inputOver;

String written(LinkHack& entity) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    if (!entity.writeStream(out, false)) __builtin_trap();
    return file->text();
}

void exercise(LinkHack& entity) {
    std::vector<ToolBarParam> rows;
    entity.describe(rows, false);
    entity.describe(rows, true);
    std::vector<std::uint8_t> mask;
    std::vector<ToolBarParam> columns;
    entity.listDumpColumns(columns, mask);
    for (std::size_t i = 0; i < columns.size(); ++i) entity.toggleDumpColumn(mask, static_cast<std::int32_t>(i));
    Ref<StringFile> text = makeRef<StringFile>();
    TOStream out(true, text.get());
    entity.dumpText(out, mask, true);
    entity.dumpText(out, mask, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    fuzzinput::silenceWarnings();
    registerEntityClasses();
    buildEntityClassNameTable();

    Ref<RamFile> file;
    LinkHack* entity = LinkHack::createUnregistered();
    BIStream in = inputOver(file, data, size);
    entity->readStream(in, false);
    exercise(*entity);

    // What was read writes as it reads.
    const String once = written(*entity);
    LinkHack* again = LinkHack::createUnregistered();
    Ref<RamFile> onceFile;
    BIStream onceIn = inputOver(onceFile, once.c_str(), once.length());
    if (!again->readStream(onceIn, false)) __builtin_trap();
    const String twice = written(*again);
    if (once.length() != twice.length() || std::memcmp(once.c_str(), twice.c_str(), once.length()) != 0) {
        __builtin_trap();
    }
    again->destroyAndDelete(Entity::kFreeMemory);

    // A template read over the same entity.
    BIStream templateIn = inputOver(file, data, size);
    EntityStream::readEntityStreamBlock(*entity, templateIn, false, true);
    entity->destroyAndDelete(Entity::kFreeMemory);

    // The class-index form: a class index, then a block.
    BIStream indexIn = inputOver(file, data, size);
    Entity* read = nullptr;
    while (!indexIn.failed() && indexIn.bytesLeft() > 0) {
        const std::int32_t before = indexIn.tell();
        readEntityByClassIndex(indexIn, read, 1);
        if (read != nullptr) read->destroyAndDelete(Entity::kFreeMemory);
        if (indexIn.tell() <= before) break;
    }
    return 0;
}
