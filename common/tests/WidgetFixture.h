#pragma once
// What the game widget tests share: the control fixture's window manager and
// images in memory, a style whose fonts record what they draw, and the sound
// manager started on the recording backend over the widgets' sounds.

#include <gtest/gtest.h>

#include <string>

#include "engine/filemanager/FileManager.h"
#include "engine/gui/tests/ControlFixture.h"
#include "engine/gui/tests/FakeFont.h"
#include "engine/image/Image32.h"
#include "engine/sound/SoundCache.h"
#include "engine/sound/SoundManager.h"
#include "engine/style/Style.h"
#include "platform/sound/Sound.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/TempDir.h"

namespace widgettest {

using controltest::FakeFont;

/// A ZAR image of the size in one colour (alpha 255).
inline std::string solidZar(Point size, Color colour) {
    Image32 image(size);
    {
        ImageLock lock(image);
        for (std::int32_t y = 0; y < size.y; ++y) {
            for (std::int32_t x = 0; x < size.x; ++x) image.setPixel(Point(x, y), colour);
        }
    }
    ImageZAR zar(image, true);
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        zar.write(out);
    }
    return std::string(file->text().c_str(), file->text().length());
}

class WidgetTest : public controltest::ControlTest {
protected:
    WidgetTest() : style(makeRef<Style>()) {
        // The style owns one reference of each font.
        style->font_console = console = new FakeFont();
        style->font_medium = medium = new FakeFont();
        style->font_large = large = new FakeFont();
        style->font_lite = lite = new FakeFont();
        manager.setStyle(style.get());
        for (const char* name : {"BUTN_BigRed", "BUTN_SmallRed", "BUTN_Slider", "BUTN_CheckBox", "BUTN_Text"})
            sounds.write(std::string("sound/game/") + name + ".wav", testsupport::pcmWav(1, 22050, 2205));
        fileManager().setSearchPath(String(sounds.path().c_str()));
        soundCache().clear();
        platform::headlessSound().reset();
        soundManager().setStartsForTests(true);
        soundManager().init();
    }
    ~WidgetTest() override {
        // The windows go while the style they point at still lives.
        while (WWindow* child = manager.firstChild()) delete child;
        soundManager().uninit();
        soundManager().setStartsForTests(false);
        soundCache().clear();
        platform::headlessSound().reset();
    }

    /// The sound the widgets played last (they play with no owner), or "".
    std::string lastSound() const {
        const Voice* voice = soundManager().findVoice(-1);
        return voice != nullptr ? std::string(voice->fileName.c_str()) : std::string();
    }
    void forgetSounds() { soundManager().freeVoice(-1); }

    testsupport::TempDir sounds;
    Ref<Style> style;
    FakeFont* console;
    FakeFont* medium;
    FakeFont* large;
    FakeFont* lite;
};

}  // namespace widgettest
