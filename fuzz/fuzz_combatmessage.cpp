// "<combatMessage>" blocks from outside bytes (inside saved actors, vehicles
// and combat effects): a message read writes and reads back equal; a failed
// read leaves the message as it was.
#include <cstddef>
#include <cstdint>

#include "engine/file/StringFile.h"
#include "engine/stream/BOStream.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzStream.h"
#include "game/entity/combat/Messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    fuzzinput::silenceWarnings();
    Ref<RamFile> file;
    BIStream in = fuzzinput::inputOver(file, data, size);
    CombatMessage message;
    message.entries = {1, 2, 3};
    const CombatMessage before = message;
    if (!message.read(in)) {
        if (!(message == before)) __builtin_trap();
        return 0;
    }
    Ref<StringFile> copy = makeRef<StringFile>();
    BOStream out(true, copy.get());
    if (!message.write(out)) __builtin_trap();
    BIStream again = fuzzinput::inputOver(file, copy->text().c_str(), copy->text().length());
    CombatMessage back;
    if (!back.read(again)) __builtin_trap();
    // NaN coordinates never compare equal: compare what was written instead.
    Ref<StringFile> second = makeRef<StringFile>();
    BOStream out2(true, second.get());
    back.write(out2);
    if (!(second->text() == copy->text())) __builtin_trap();
    return 0;
}
