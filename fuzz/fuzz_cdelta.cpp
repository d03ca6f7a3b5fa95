// Character deltas from outside bytes (saved characters and what a client
// sends) read and replayed on a fresh sheet, with and without validation:
// the replay keeps every index inside its table, and a delta replayed twice
// builds the same sheet.
#include <cstddef>
#include <cstdint>

#include "fuzz/EntityFuzzWorld.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzStream.h"
#include "fuzz/StarterRuleTables.h"
#include "game/core/CharacterDelta.h"
#include "game/core/CharacterSheet.h"
#include "game/core/GameData.h"
#include "game/entity/actor/Actor.h"

namespace {

void loadRuleTablesOnce() {
    static const bool done = [] {
        rulefuzz::readStarterRuleTables();
        return true;
    }();
    (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    fuzzinput::silenceWarnings();
    loadRuleTablesOnce();
    entityfuzz::registerClasses();
    entityfuzz::ScopedWorld world;
    Ref<RamFile> file;
    BIStream in = fuzzinput::inputOver(file, data, size);
    CharacterDelta delta;
    delta.read(in);
    Actor* actor = Actor::createRegistered();
    if (actor == nullptr) return 0;
    for (const bool validate : {true, false}) {
        CharacterSheet first;
        CharacterSheet second;
        CharacterDelta a = delta;
        CharacterDelta b = delta;
        const bool answer = a.applyTo(actor, first, validate);
        if (b.applyTo(actor, second, validate) != answer || !(first.base == second.base) ||
            !(first.current == second.current)) {
            __builtin_trap();
        }
    }
    return 0;
}
