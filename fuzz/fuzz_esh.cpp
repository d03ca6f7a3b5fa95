// "<esh>" blocks from outside bytes: read into the test entity that carries
// nearly every field kind (plain and as a template), described, dumped and
// written back; what was read writes as it reads, and what its field table
// read is what its field list reads. The same bytes are also read in
// class-index form.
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
#include "game/entity/EntityFieldTable.h"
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

/// Every value of the entity, its nested structure's too.
String values(LinkHack& entity) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    if (!EntityStream::runValueWrite(entity, out) || !EntityStream::runValueWrite(entity.structTest, out))
        __builtin_trap();
    return file->text();
}

bool sameText(const String& a, const String& b) {
    return a.length() == b.length() && std::memcmp(a.c_str(), b.c_str(), a.length()) == 0;
}

/// The bytes read through the field table and through the field list alone give the same entity.
void compareTableWithFieldList(const std::uint8_t* data, std::size_t size) {
    Ref<RamFile> tabledFile;
    Ref<RamFile> plainFile;
    LinkHack* tabled = LinkHack::createUnregistered();
    LinkHack* plain = LinkHack::createUnregistered();
    BIStream tabledIn = inputOver(tabledFile, data, size);
    BIStream plainIn = inputOver(plainFile, data, size);
    const bool tabledRead = tabled->readStream(tabledIn, false);
    EntityFieldTable::setEnabled(false);
    const bool plainRead = plain->readStream(plainIn, false);
    EntityFieldTable::setEnabled(true);
    if (tabledRead != plainRead || tabledIn.tell() != plainIn.tell() || tabledIn.failed() != plainIn.failed())
        __builtin_trap();
    if (!sameText(written(*tabled), written(*plain)) || !sameText(values(*tabled), values(*plain))) __builtin_trap();
    tabled->destroyAndDelete(Entity::kFreeMemory);
    plain->destroyAndDelete(Entity::kFreeMemory);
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

    compareTableWithFieldList(data, size);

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
