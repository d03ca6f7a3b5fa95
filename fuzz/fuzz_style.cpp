// Style files from outside bytes: read as "gui/def_style.cfg" by a default
// style whose eight fonts already exist (so a missing font image cannot end
// the run), with a font strip and a cursor image served by name; the style
// then draws every frame, a fill and text in each layout. Nothing here may
// make a fatal report: any traps.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/dictionary/Dictionary.h"
#include "engine/display/DrawContext.h"
#include "engine/file/RamFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/font/FontManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/image/Image32.h"
#include "engine/report/ErrorReporter.h"
#include "engine/style/DefaultStyle.h"
#include "fuzz/FuzzInput.h"
#include "tests/support/GuiFiles.h"

namespace {

std::string styleBytes;
std::string stripBytes;
std::string cursorBytes;

File* serve(const std::string& bytes) {
    auto* file = new RamFile();
    file->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return file;
}

File* open(const String& path, std::int32_t mode) {
    if (mode != Dictionary::kModeRead) return nullptr;
    const std::string name(path.c_str(), path.length());
    if (name == DefaultStyle::kStyleFile) return serve(styleBytes);
    if (name == "gui/font/f.zar" || name == "gui/paper.zar") return serve(stripBytes);
    if (name == "gui/cursor/c.zar" || name == "gui/cursor/c") return serve(cursorBytes);
    return nullptr;
}

void setUpOnce() {
    static const bool done = [] {
        fuzzinput::silenceWarnings();
        // The style file's parser returns from its unclosed-brace report by design.
        fuzzinput::returnFromFatal({Dictionary::kReportSource, Dictionary::kUnclosedBraceReportLine});
        // Glyphs 3 wide for the codes 32 .. 127, ink in their first column.
        stripBytes = testsupport::fontStripZar(96, 3, 5);
        Image32 cursor(Point(3, 3));
        cursorBytes = testsupport::zarOf(cursor);
        fileManager().create();
        imageFormatManager().create();
        imageFormatManager().setFileOpener(&open);
        Dictionary::setFileOpener(&open);
        for (const char* key : {"font_normal", "font_console", "font_consoleOutline", "font_consoleLarge",
                                "font_tallThin", "font_large", "font_medium", "font_lite"}) {
            fontManager().getFont(String(key), 0, String("gui/font/f.zar"));
        }
        return true;
    }();
    (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x100000) return 0;
    setUpOnce();
    styleBytes.assign(reinterpret_cast<const char*>(data), size);
    Ref<DefaultStyle> style = makeRef<DefaultStyle>();
    if (style->font_normal == nullptr) __builtin_trap();

    Image32 target(Point(64, 40));
    DrawContext context(&target, Rect(0, 0, 64, 40));
    const Rect r(-3, 2, 50, 30);
    for (const bool fill : {true, false}) {
        style->drawSunkenFrame(context, r, fill);
        style->drawGrooveFrame(context, r, fill);
        style->drawRaisedFrame(context, r, fill);
        style->drawButtonUp(context, r, fill);
        style->drawButtonDown(context, r, fill);
        style->fillRect(context, r, style->color_selectionFill, fill);
    }
    const String text("The quick  fox, jumps over 12 lazy dogs!");
    for (int layout = 0; layout <= 6; ++layout) {
        style->drawText(context, nullptr, style->color_windowText, Rect(2, 2, 40, 38), text, layout, layout == 0);
    }
    return 0;
}
