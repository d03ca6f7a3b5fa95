// The controller's record of recent events from outside bytes, behind an
// empty record of threats: events that read are written again, and that
// form reads back and writes the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/file/RamFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "fuzz/EntityFuzzWorld.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzStream.h"
#include "game/entity/ai/Controller.h"

namespace {

// Both sides of the round-trip check go through this one writer, so two controllers compare equal
// exactly when writeTagged produces the same bytes for them.
std::string formBytes(Controller& controller) {
    return fuzzinput::bytesOf([&](BOStream& out) { controller.writeTagged(out); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFF0) return 0;
    fuzzinput::silenceWarnings();
    entityfuzz::registerClasses();
    entityfuzz::ScopedWorld world;
    // The zero is the threat count, so the outside bytes start right where the event record is
    // read and need not first form a valid threat header.
    std::string input = fuzzinput::bytesOf([](BOStream& out) {
        StreamHeader(String(Controller::kThreatTag), Controller::kThreatVersion).write(out);
        out.writeInt(0);
    });
    input.append(reinterpret_cast<const char*>(data), size);
    Controller* controller = Controller::createRegistered();
    if (controller == nullptr) return 0;
    Ref<RamFile> file;
    BIStream in = fuzzinput::inputOver(file, input.data(), input.size());
    // The comma drops whatever readTagged returns and lets the stream's state decide; refused
    // input is an ordinary end, not a trap.
    if (!(controller->readTagged(in), !in.failed())) return 0;
    if (controller->recentEvents.size() > Controller::kMaxStoredEvents) __builtin_trap();
    // The reference is this written form, not the input, which may carry unread bytes after the
    // events.
    const std::string first = formBytes(*controller);
    Controller* again = Controller::createRegistered();
    if (again == nullptr) return 0;
    Ref<RamFile> backFile;
    BIStream back = fuzzinput::inputOver(backFile, first.data(), first.size());
    // A failed read traps before the second form is written, since the right side of the || is
    // then skipped.
    if (!(again->readTagged(back), !back.failed()) || formBytes(*again) != first) __builtin_trap();
    return 0;
}
