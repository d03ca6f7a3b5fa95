// Trigger files (".trg") from outside bytes: the length word, the compressed
// body and the list inside. A file that loads writes back to a file that
// loads to the same list; one that does not leaves the list as it was.
#include <cstddef>
#include <cstdint>

#include "engine/file/RamFile.h"
#include "engine/object/Ref.h"
#include "fuzz/TriggerFuzzProperties.h"
#include "script/TriggerFile.h"
#include "script/TriggerManager.h"

namespace {

String encodedList(TriggerManager& manager) {
    String bytes;
    if (!triggerfile::encode(manager, bytes)) __builtin_trap();
    return bytes;
}

bool decodeBytes(const void* data, std::size_t size, TriggerManager& manager) {
    Ref<RamFile> file = makeRef<RamFile>();
    if (!file->openReadOnly(data, static_cast<std::int32_t>(size))) return false;
    return triggerfile::decode(file.get(), manager);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    triggerfuzz::setUpTarget();

    TriggerManager manager;
    manager.add(new Trigger());
    const String before = encodedList(manager);
    if (!decodeBytes(data, size, manager)) {
        if (!triggerfuzz::sameBytes(before, encodedList(manager))) __builtin_trap();
        return 0;
    }
    const String once = encodedList(manager);
    TriggerManager again;
    if (!decodeBytes(once.c_str(), once.length(), again)) __builtin_trap();
    if (!triggerfuzz::sameBytes(once, encodedList(again))) __builtin_trap();
    return 0;
}
