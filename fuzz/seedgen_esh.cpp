// Writes seed inputs for fuzz_esh into the folder given: blocks of the test
// entity fresh and with every field changed, a block of unknown keys, a
// block cut short, and entities in class-index form.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"
#include "fuzz/SeedWriter.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/LinkHack.h"

namespace {

// Streams two test entities, one as created and one with altered fields, into memory and builds
// the seeds from the resulting blocks. The class tables are set up first, then changeEveryField
// must run before blockOf captures the second entity. This helper copies by length, so NUL bytes
// inside a block survive.
std::string bytesOf(const String& s) { return std::string(s.c_str(), s.length()); }

std::string blockOf(LinkHack& h) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    h.writeStream(out, false);
    return bytesOf(file->text());
}

void changeEveryField(LinkHack& h) {
    h.structTest.test = 31;
    h.lsttest = "op3";
    h.test = -8;
    h.btest = false;
    h.rtest = 2.25f;
    // These fractions have no exact binary form, while 2.25 above and 0.5, 0.25 and 0.125 below
    // do, so the block carries both rounded and exact floats.
    h.ctest = ColorVector(0.1f, 0.2f, 0.3f);
    h.sgtest = TintEntry{ColorVector(0.5f, 0.25f, 0.125f), 0.75f, 0.875f};
    h.sttest = "changed text";
    h.sprtest = "sprites/thing.spr";
    h.invtest = {InventoryListEntry{String("entities/a.ent"), 3, 1}, InventoryListEntry{String("b.ent"), 1, 0}};
    h.frameTest.translation = Vector3(1.0f, 2.0f, 3.0f);
    h.r2Test = Rect(-1, 2, 30, 40);
    h.player = PlayerSelection{PlayerSelection::EnemiesOf, 3};
    h.qualifiedNumber = QualifiedNumber{QualifiedNumber::Exactly, 4, -6};
    h.invlinks = {EntityHandle{4, 1}, EntityHandle{9, 2}};
}

bool write(const std::string& folder) {
    registerEntityClasses();
    buildEntityClassNameTable();
    LinkHack* fresh = LinkHack::createUnregistered();
    LinkHack* changed = LinkHack::createUnregistered();
    changeEveryField(*changed);
    const std::string freshBlock = blockOf(*fresh);
    const std::string changedBlock = blockOf(*changed);
    // Built by count, because a literal of two NULs would convert to an empty string.
    const std::string index(2, '\0');  // class index 0: the test entity
    // The cut copy keeps half the bytes, rounded down. The last seed holds two indexed entities
    // with two 0xFF bytes between them.
    std::vector<seedwriter::Seed> seeds{
        {"fresh.esh", freshBlock},
        {"changed.esh", changedBlock},
        {"cut.esh", changedBlock.substr(0, changedBlock.size() / 2)},
        {"index.bin", index + changedBlock + std::string("\xFF\xFF", 2) + index + freshBlock},
    };
    // The blocks are copies of their own by now, so both entities can be freed before the seeds
    // are written.
    fresh->destroyAndDelete(Entity::kFreeMemory);
    changed->destroyAndDelete(Entity::kFreeMemory);
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }
