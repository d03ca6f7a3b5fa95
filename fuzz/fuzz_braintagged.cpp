// The brain's saved-game record of desires from outside bytes: a record that
// reads is written again, and that form reads back and writes the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "fuzz/BrainSeeds.h"
#include "fuzz/EntityFuzzWorld.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzStream.h"
#include "game/entity/EntityFiles.h"

namespace {

// Each run passes the record through two brains in one scoped world: the first reads the outside
// bytes, formBytes turns it into a string, and the second reads that string and is written in
// turn. The two written forms are compared with each other and not with the input, so outside
// bytes that differ from the form the writer produces are accepted as long as that form is stable.
std::string formBytes(BaseAI& brain) {
    return fuzzinput::bytesOf([&](BOStream& out) { brain.writeTagged(out); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    fuzzinput::silenceWarnings();
    entityfuzz::registerClasses();
    entityfuzz::ScopedWorld world;
    brainseeds::setAiTable();
    entityfiles::FlagScope saved(entityfiles::savedGameStreaming(), true);
    BaseAI* brain = BaseAI::createRegistered();
    if (brain == nullptr) return 0;
    Ref<RamFile> file;
    BIStream in = fuzzinput::inputOver(file, data, size);
    // The comma operator runs the read first and discards any result, so the stream's failed state
    // alone decides; a failed read ends the run quietly here, but traps for the second brain.
    if (!(brain->readTagged(in), !in.failed())) return 0;
    const std::string first = formBytes(*brain);
    BaseAI* again = BaseAI::createRegistered();
    if (again == nullptr) return 0;
    Ref<RamFile> backFile;
    BIStream back = fuzzinput::inputOver(backFile, first.data(), first.size());
    if (!(again->readTagged(back), !back.failed()) || formBytes(*again) != first) __builtin_trap();
    return 0;
}
