// The pages of the options window against the display and the sound manager
// they drive: the language filter at once, settings outside a knob's range,
// the mode list in a window and with a refused mode, a sound page that only
// shows the volumes, and the default provider and device chosen again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Options.h"
#include "common/OptionsServices.h"
#include "common/WQELButton.h"
#include "common/WQELControls.h"
#include "common/tests/WidgetFixture.h"
#include "engine/display/DrawContext.h"
#include "engine/display/HeadlessDisplay.h"
#include "engine/gui/tests/ControlFixture.h"
#include "engine/sound/SoundCache.h"
#include "engine/sound/SoundManager.h"
#include "engine/style/Style.h"
#include "game/gui/options/WDisplayOptions.h"
#include "game/gui/options/WGameOptions.h"
#include "game/gui/options/WOptionsWindow.h"
#include "game/gui/options/WRadioButton.h"
#include "game/gui/options/WSoundOptions.h"
#include "game/gui/options/WVolumeSlider.h"
#include "platform/sound/Sound.h"
#include "tests/support/WarningCapture.h"

namespace {

/// Records the language filter and volumes; switches modes on the display
/// and opens providers of the sound manager as the application does.
class OptionsPagesServices : public OptionsServices {
public:
    bool setDisplayMode(std::int32_t w, std::int32_t h, std::int32_t bpp) override {
        return display != nullptr && display->setMode(w, h, bpp);
    }
    std::int32_t find3DProvider(const String& name) override { return soundManager().find3DProvider(name); }
    void open3DProvider(std::int32_t provider) override { soundManager().open3DProvider(provider); }
    void setMusicVolume(std::int32_t v) override { calls.push_back("music " + std::to_string(v)); }
    void setLanguageFilter(bool on) override { calls.push_back(on ? "filter on" : "filter off"); }
    Display* display = nullptr;
    std::vector<std::string> calls;
};

const Color kPagesKnobColour(200, 10, 30, 255);

class OptionsPagesTest : public controltest::ControlTest {
protected:
    OptionsPagesTest() : previous_(setOptionsServices(&services)) {
        manager.setSize(Point(800, 600));
        Options::resetForTests();
        soundManager().resetForTests();
        resetHeadlessScreenForTests();
        // A page is as large as its background; without one its controls catch nothing.
        for (const char* page : {"game", "display", "sound"})
            files.set(std::string("gui/back/options_") + page + ".zar",
                      widgettest::solidZar(Point(800, 483), Color(20, 30, 20, 255)));
        for (int k = 1; k <= 4; ++k)
            files.set("gui/btn/radio" + std::to_string(k) + ".zar",
                      widgettest::solidZar(Point(20, 20), kPagesKnobColour));
        // Button faces: a faceless button is too small to click.
        for (std::uint32_t v = 0; v < WQELButton::kFaceVariants; ++v)
            files.set("gui/btn/med/" + std::to_string(v) + ".zar",
                      widgettest::solidZar(Point(150, 23), Color(90, 0, 0, 255)));
    }
    ~OptionsPagesTest() override {
        while (WWindow* child = manager.firstChild()) delete child;
        manager.closeDisplay();
        manager.setStyle(nullptr);
        soundManager().uninit();
        soundManager().resetForTests();
        soundCache().clear();
        platform::headlessSound().reset();
        resetHeadlessScreenForTests();
        Options::resetForTests();
        setOptionsServices(previous_);
    }

    /// The manager shows a headless display in the mode.
    void openDisplay(bool fullScreen, std::int32_t depth) {
        display_ = makeRef<HeadlessDisplay>(fullScreen);
        ASSERT_TRUE(display_->setMode(800, 600, depth));
        manager.setStyle(&style_);
        ASSERT_TRUE(manager.openDisplay(display_.get()));
        services.display = display_.get();
    }
    /// The row of the mode among those the page offers, or -1.
    static std::int32_t rowOf(const std::vector<DisplayMode*>& offered, std::int32_t w, std::int32_t h,
                              std::int32_t depth) {
        for (std::size_t i = 0; i < offered.size(); ++i) {
            if (offered[i]->width == w && offered[i]->height == h && offered[i]->depth == depth)
                return static_cast<std::int32_t>(i);
        }
        return -1;
    }
    static bool drawsKnobPicture(WRadioButton* knob) {
        Image32 target(Point(WRadioButton::kWidth, WRadioButton::kHeight));
        DrawContext context(&target, Rect(0, 0, WRadioButton::kWidth, WRadioButton::kHeight));
        knob->draw(context);
        return target.getPixel(Point(100, 45)) == kPagesKnobColour;
    }

    OptionsPagesServices services;
    Ref<HeadlessDisplay> display_;

private:
    Style style_;
    OptionsServices* previous_;
};

TEST_F(OptionsPagesTest, theLanguageFilterKnobFiltersAtOnceAndCancelTurnsItOffAgain) {
    Options& o = Options::instance();
    auto* window = new WOptionsWindow(&manager);
    services.calls.clear();
    // The knob's "on" label, over the knob at (25 + 50, 250) of the page at (0, 57).
    click(Point(75 + 122, 57 + 250 + 30));
    flush();
    EXPECT_TRUE(o.languageFilter);
    EXPECT_EQ(services.calls, std::vector<std::string>{"filter on"}) << "before Done";
    window->onCancel();
    EXPECT_FALSE(o.languageFilter);
    ASSERT_FALSE(services.calls.empty());
    EXPECT_EQ(services.calls.back(), "filter off");
}

TEST_F(OptionsPagesTest, aSettingOutsideAKnobsRangeShowsNoKnobUntilALabelIsPicked) {
    struct Case {
        const char* name;
        std::int32_t GameSettings::*setting;
        std::int32_t stored;
        WRadioButton* WGameOptions::*knob;
        Point widget;  // the knob's place in the page
    } cases[] = {
        {"difficulty", &GameSettings::difficulty, 7, &WGameOptions::difficultyKnob, Point(75, 50)},
        {"turn-based", &GameSettings::turnBasedSingle, -1, &WGameOptions::turnBasedKnob, Point(405, 250)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options::instance().gameSettings.*c.setting = c.stored;
        auto* page = new WGameOptions(&manager);
        WRadioButton* knob = page->*c.knob;
        EXPECT_EQ(knob->value, c.stored);
        EXPECT_FALSE(drawsKnobPicture(knob));
        // Label 0, left of the knob.
        click(Point(c.widget.x + 50, 57 + c.widget.y + 55));
        flush();
        EXPECT_EQ(knob->value, 0);
        EXPECT_EQ(Options::instance().gameSettings.*c.setting, 0);
        EXPECT_TRUE(drawsKnobPicture(knob));
        delete page;
    }
}

TEST_F(OptionsPagesTest, inAWindowAStoredDepthWarnsAndSelectsNoRow) {
    openDisplay(false, 0);
    testsupport::WarningCapture warnings;
    auto* page = new WDisplayOptions(&manager);
    EXPECT_TRUE(warnings.contains("back buffer bpp inconsistent with display options"));
    EXPECT_TRUE(warnings.contains(WDisplayOptions::kWarningSource));
    EXPECT_EQ(warnings.count(), 1u) << "the size agrees";
    EXPECT_FALSE(page->modeList->items().empty());
    EXPECT_EQ(page->modeList->getSelectedIndex(), -1);
    EXPECT_EQ(Options::instance().bpp, 32) << "the stored mode is not changed";
}

TEST_F(OptionsPagesTest, aRefusedModeKeepsTheStoredModeAndItsRow) {
    openDisplay(true, 32);
    headlessScreen().acceptsMode = [](std::int32_t w, std::int32_t, std::int32_t) { return w != 1024; };
    testsupport::WarningCapture warnings;
    auto* page = new WDisplayOptions(&manager);
    std::vector<DisplayMode*> modes;
    display_->listModes(modes);
    const std::vector<DisplayMode*> offered = WDisplayOptions::offeredModes(modes);
    const std::int32_t stored = rowOf(offered, 800, 600, 32), refused = rowOf(offered, 1024, 768, 32);
    ASSERT_GE(stored, 0);
    ASSERT_GE(refused, 0);
    EXPECT_EQ(page->modeList->getSelectedIndex(), stored);
    headlessScreen().requests.clear();

    // Rows of 18 pixels from y 68 of the page.
    click(Point(100, 57 + 68 + 18 * refused + 9));
    flush();
    const Options& o = Options::instance();
    EXPECT_EQ(o.width, 800);
    EXPECT_EQ(o.height, 600);
    EXPECT_EQ(o.bpp, 32);
    EXPECT_EQ(page->modeList->getSelectedIndex(), stored);
    ASSERT_EQ(headlessScreen().requests.size(), 2u) << "the choice, then the stored mode again";
    EXPECT_EQ(headlessScreen().requests[0].width, 1024);
    EXPECT_EQ(headlessScreen().requests[1].width, 800);
    EXPECT_EQ(display_->getScreenImage()->width(), 800);
    // The player is told in a box, whose text the log keeps.
    EXPECT_EQ(warnings.count(), 1u);
}

// The display refusing the default mode, or the mode Cancel goes back to:
// the record keeps the mode the display shows, and Default says so in a box.
TEST_F(OptionsPagesTest, theDefaultButtonAndCancelNeverStoreAModeTheDisplayRefused) {
    openDisplay(true, 32);
    Options& o = Options::instance();
    const auto refuse800 = [](std::int32_t w, std::int32_t, std::int32_t) { return w != 800; };
    // The player picked 1024 x 768; then the display refuses 800 wide.
    ASSERT_TRUE(services.setDisplayMode(1024, 768, 32));
    o.chooseMode(1024, 768, 32);
    headlessScreen().acceptsMode = refuse800;
    {
        testsupport::WarningCapture warnings;
        auto* page = new WDisplayOptions(&manager);
        flush();
        // The default button at (30, 448) of the page.
        click(Point(page->screenOrigin().x + 60, page->screenOrigin().y + 448 + 12));
        flush();
        EXPECT_EQ(o.width, 1024);
        EXPECT_EQ(o.height, 768);
        EXPECT_EQ(display_->getScreenImage()->width(), 1024);
        EXPECT_EQ(warnings.count(), 1u) << "the box's text";
        delete page;
    }

    // Opened at 800 x 600, 1024 x 768 picked, 800 wide refused by then: Cancel.
    headlessScreen().acceptsMode = nullptr;
    ASSERT_TRUE(services.setDisplayMode(800, 600, 32));
    o.chooseMode(800, 600, 32);
    auto* window = new WOptionsWindow(&manager);
    ASSERT_TRUE(services.setDisplayMode(1024, 768, 32));
    o.chooseMode(1024, 768, 32);
    headlessScreen().acceptsMode = refuse800;
    window->onCancel();
    EXPECT_EQ(o.width, 1024) << "the mode kept from before is refused: the one shown stays";
    EXPECT_EQ(o.height, 768);
    EXPECT_EQ(display_->getScreenImage()->width(), 1024);
}

TEST_F(OptionsPagesTest, openingTheSoundPageShowsTheVolumesAndChangesNone) {
    // Values that the needle cannot show exactly: writing back would change them.
    SoundManager& sound = soundManager();
    sound.setMasterVolume(37);
    sound.setSfxVolume(61);
    sound.setMusicVolume(61);
    sound.setSpeechVolume(83);
    Options& o = Options::instance();
    o.masterVolume = 37, o.sfxVolume = 61, o.musicVolume = 61, o.speechVolume = 83;
    services.calls.clear();
    auto* page = new WSoundOptions(&manager);
    flush();
    EXPECT_EQ(page->musicSlider->getValue(), 60);
    EXPECT_EQ(sound.getMasterVolume(), 37);
    EXPECT_EQ(sound.getSfxVolume(), 61);
    EXPECT_EQ(sound.getMusicVolume(), 61);
    EXPECT_EQ(sound.getSpeechVolume(), 83);
    EXPECT_EQ(o.masterVolume, 37);
    EXPECT_EQ(o.musicVolume, 61);
    EXPECT_EQ(o.speechVolume, 83);
    EXPECT_TRUE(services.calls.empty());
}

TEST_F(OptionsPagesTest, theDefaultButtonReopensTheDefaultProviderAndChoosesTheDefaultDevice) {
    platform::headlessSound().reset();
    soundManager().setStartsForTests(true);
    ASSERT_TRUE(soundManager().init());
    platform::HeadlessSound::Settings settings = platform::headlessSound().settings();
    settings.devices = {{"Headless output", false}, {"Desk speakers", false}, {"Headset", false}};
    platform::headlessSound().setSettings(settings);
    Options::instance().soundDevice = "Headset";
    // A provider closed as a settings file naming "No 3D Sound" leaves it.
    soundManager().close3DProvider();
    auto* page = new WSoundOptions(&manager);
    flush();
    EXPECT_EQ(page->deviceList->getSelectedIndex(), 2) << "the stored device";
    EXPECT_EQ(page->providerList->getSelectedIndex(), 0) << "No 3D Sound";

    // The default button at (30, 448) of the page.
    click(Point(page->screenOrigin().x + 60, page->screenOrigin().y + 448 + 12));
    flush();
    EXPECT_EQ(soundManager().getOpenProviderIndex(), 1);
    EXPECT_EQ(Options::instance().provider, String("miles fast 2d positional audio"));
    EXPECT_EQ(page->providerList->getSelectedIndex(), 1);
    EXPECT_EQ(page->deviceList->getSelectedIndex(), 0);
    EXPECT_EQ(Options::instance().soundDevice, String()) << "the system's default output";
}

}  // namespace
