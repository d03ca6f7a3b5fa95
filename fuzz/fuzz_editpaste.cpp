// The clipboard's bytes pasted into an edit box, with typed keys around the
// paste. The first three bytes choose the box (text, integer, float), its
// length limit and its width; then key bytes (each a key code with Ctrl when
// its top bit is set) up to a 0; the rest is the clipboard's UTF-8. Whatever
// happens, the text stays within the limit and the caret and anchor within
// the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/gui/WEditBox.h"
#include "engine/gui/WWindowManager.h"
#include "engine/window/KeyEvent.h"
#include "fuzz/FuzzInput.h"
#include "platform/window/Window.h"

namespace {

void check(const WEditBox& box) {
    const auto length = static_cast<std::int32_t>(box.getText().length());
    if (length > box.maxLength()) __builtin_trap();
    if (box.caretPos() < 0 || box.caretPos() > length) __builtin_trap();
    if (box.anchorPos() < 0 || box.anchorPos() > length) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3 || size > 0x10000) return 0;
    static const bool setUp = [] {
        fuzzinput::silenceWarnings();
        setenv("QEL_BACKEND", "headless", 1);
        platform::resetWindowBackendForTests();
        return true;
    }();
    (void)setUp;

    WWindowManager manager(nullptr, nullptr);
    manager.setSize(Point(400, 100));
    const Rect rect(0, 0, 8 + data[2], 20);
    WEditBox* box = nullptr;
    switch (data[0] % 3) {
        case 0:
            box = new WEditBox(&manager, rect, String("start text"), EventCallback());
            break;
        case 1:
            box = new WIntBox(&manager, rect, 42, EventCallback());
            break;
        default:
            box = new WFloatBox(&manager, rect, 0.5f, EventCallback());
            break;
    }
    box->setMaxLength(data[1]);
    box->startEditing();

    std::size_t at = 3;
    const auto press = [&](std::uint8_t code, std::uint16_t modifiers) {
        KeyPressEvent event(0, code & 0x7F, code & 0x7F, modifiers);
        manager.evtKeyPress(&event);
        check(*box);
        if (!box->isEditing()) box->startEditing();
    };
    for (; at < size && data[at] != 0; ++at) press(data[at], (data[at] & 0x80) != 0 ? 0x0008 : 0);
    if (at < size) ++at;
    platform::headlessClipboardUtf8().assign(reinterpret_cast<const char*>(data) + at, size - at);
    press('V', 0x0008);
    press(24, 0x0001);  // Shift+Left
    press('C', 0x0008);
    press('V', 0x0008);
    press(10, 0);  // Enter
    check(*box);
    return 0;
}
