// Recorded-input files ("inprec") from outside bytes: read, written back and
// read again (both reads must agree), then every entry played through a
// window manager holding a few windows, one of them capturing the mouse.
// The reader reports nothing on purpose, so any fatal report traps.
#include <cstddef>
#include <cstdint>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/gui/WWindow.h"
#include "engine/gui/WWindowManager.h"
#include "engine/object/Ref.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "fuzz/FuzzInput.h"
#include "game/net/RecordedInput.h"

namespace {

void setUpOnce() {
    static const bool done = [] {
        fuzzinput::silenceWarnings();
        return true;
    }();
    (void)done;
}

bool readFrom(RecordedInput& input, const void* bytes, std::size_t size) {
    auto file = makeRef<RamFile>();
    file->openReadOnly(bytes, static_cast<std::int32_t>(size));
    BIStream in(true, file.get());
    input.read(in);
    return !in.failed();
}

/// Plays every entry, in order, at its own tick.
void play(RecordedInput& input) {
    WWindowManager manager(nullptr, nullptr);
    manager.setSize(Point(640, 480));
    auto* panel = new WWindow(&manager, Rect(10, 10, 300, 200));
    new WWindow(panel, Rect(5, 5, 50, 50));
    auto* modal = new WWindow(&manager, Rect(400, 300, 500, 400));
    modal->setModalFlag();
    auto* holder = new WWindow(&manager, Rect(0, 300, 100, 400));
    manager.recordingInput = true;
    bool captured = false;
    while (!input.empty()) {
        const std::int32_t tick = input.entries.front().tick;
        if (!captured && (tick & 1) != 0) {
            holder->captureMouse();
            captured = true;
        }
        if (!input.playTick(manager, tick)) __builtin_trap();
        manager.tick();
        manager.flushDeletes();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    setUpOnce();
    RecordedInput input;
    if (!readFrom(input, data, size)) {
        if (!input.empty()) __builtin_trap();
        return 0;
    }
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        input.write(out);
        if (out.failed()) __builtin_trap();
    }
    RecordedInput again;
    if (!readFrom(again, file->text().c_str(), file->text().length()) || again.entries != input.entries) {
        __builtin_trap();
    }
    play(input);
    return 0;
}
