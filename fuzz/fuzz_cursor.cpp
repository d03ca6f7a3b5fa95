// Cursor texts from outside bytes, as the style file and the game's cursor
// set hold them. Every image file is the same small picture: a cursor comes
// only from a text that parses, with the parsed hot spot, and a name of
// letters, digits and underscores always gets one (an empty name, or one
// whose extension names another format, may not). The parsed parts written
// back in the form that holds them (quoted, or bare for a name with a quote
// mark) must read the same again.
#include <algorithm>
#include <cctype>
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
    if (cursor && (!parses || cursor->hotSpot() != parsed.hotSpot || cursor->image() == nullptr)) __builtin_trap();
    if (!parses) return 0;
    const std::string& name = parsed.imageName;
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    });
    if (plain && !cursor) __builtin_trap();
    // A bare name runs to white space, so it is followed by one.
    const bool bare = name.find('"') != std::string::npos;
    std::string canonical = "Cursor(" + (bare ? name + " " : "\"" + name + "\"") + ", Point(" +
                            std::to_string(parsed.hotSpot.x) + ", " + std::to_string(parsed.hotSpot.y) + "))";
    Cursor::Text again;
    if (!Cursor::parse(String(canonical.c_str()), again)) __builtin_trap();
    if (again.imageName != name || again.hotSpot != parsed.hotSpot) __builtin_trap();
    return 0;
}
