// Cursor texts from outside bytes, as the style file and the game's cursor
// set hold them. Every image name is served the same small picture, so a
// text that parses must give a cursor with the parsed hot spot, one that
// does not must give none, and the parsed parts written back in the quoted
// form must read the same again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/display/Cursor.h"
#include "engine/file/RamFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/image/Image32.h"
#include "fuzz/FuzzInput.h"
#include "tests/support/GuiFiles.h"

namespace {

std::string cursorBytes;

File* open(const String&, std::int32_t mode) {
    if (mode != 1) return nullptr;
    auto* file = new RamFile();
    file->openReadOnly(cursorBytes.data(), static_cast<std::int32_t>(cursorBytes.size()));
    return file;
}

void setUpOnce() {
    static const bool done = [] {
        fuzzinput::silenceWarnings();
        Image32 cursor(Point(3, 3));
        cursorBytes = testsupport::zarOf(cursor);
        fileManager().create();
        imageFormatManager().create();
        imageFormatManager().setFileOpener(&open);
        return true;
    }();
    (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x10000) return 0;
    setUpOnce();
    const String text(std::string(reinterpret_cast<const char*>(data), size).c_str());
    Cursor::Text parsed;
    const bool parses = Cursor::parse(text, parsed);
    Ref<Cursor> cursor = Cursor::fromString(text);
    if (parses != static_cast<bool>(cursor)) __builtin_trap();
    if (!parses) return 0;
    if (cursor->hotSpot() != parsed.hotSpot || cursor->image() == nullptr) __builtin_trap();
    if (parsed.imageName.find('"') != std::string::npos) __builtin_trap();
    std::string canonical = "Cursor(\"" + parsed.imageName + "\", Point(" + std::to_string(parsed.hotSpot.x) + ", " +
                            std::to_string(parsed.hotSpot.y) + "))";
    Cursor::Text again;
    if (!Cursor::parse(String(canonical.c_str()), again)) __builtin_trap();
    if (again.imageName != parsed.imageName || again.hotSpot != parsed.hotSpot) __builtin_trap();
    return 0;
}
