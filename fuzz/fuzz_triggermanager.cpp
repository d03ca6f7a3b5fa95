// "<TriggerManager>" lists from outside bytes: triggers of any version with
// properties of known and unknown classes. What was read writes back as it
// reads.
#include <cstddef>
#include <cstdint>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzStream.h"
#include "fuzz/TriggerFuzzProperties.h"
#include "script/TriggerManager.h"

namespace {

using fuzzinput::inputOver;

// Two lists are compared by the text they write, so equality here means equal stored bytes, not
// equal objects. A write that reports failure traps at once.
String written(TriggerManager& manager) {
    Ref<StringFile> file = makeRef<StringFile>();
    {
        // The inner scope ends the stream's life before text() is taken, so the text is read only
        // after the stream is finished with the file.
        BOStream out(true, file.get());
        if (!manager.write(out)) __builtin_trap();
    }
    return file->text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    triggerfuzz::setUpTarget();

    Ref<RamFile> file;
    BIStream in = inputOver(file, data, size);
    TriggerManager manager;
    // The result is ignored on purpose of coverage: triggers left behind by a failed read go
    // through the same descriptions and round trip as a full list.
    manager.read(in);
    for (Trigger* trigger : manager.getTriggers()) {
        trigger->getName();
        for (TriggerProperty* property : trigger->getActions()) property->getDescription();
        for (TriggerProperty* property : trigger->getConditions()) property->getDescription();
    }

    const String once = written(manager);
    Ref<RamFile> onceFile;
    BIStream onceIn = inputOver(onceFile, once.c_str(), once.length());
    TriggerManager again;
    // This read, unlike the first, must succeed, because its bytes came from the manager's own
    // writer.
    if (!again.read(onceIn)) __builtin_trap();
    const String twice = written(again);
    if (!triggerfuzz::sameBytes(once, twice)) __builtin_trap();
    return 0;
}
