// The options window over the starter data: every text key its sources look
// up has a text, and the pictures and sounds it names are there and fit the
// hit tests of the knob and the volume groove.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "common/Language.h"
#include "common/Options.h"
#include "common/WTabGroup.h"
#include "engine/gui/tests/ControlFixture.h"
#include "engine/image/Image.h"
#include "game/gui/options/WDisplayOptions.h"
#include "game/gui/options/WGameOptions.h"
#include "game/gui/options/WOptionsWindow.h"
#include "game/gui/options/WRadioButton.h"
#include "game/gui/options/WSoundOptions.h"
#include "game/gui/options/WVolumeSlider.h"

namespace {

std::string starterFileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class OptionsStarterDataTest : public controltest::ControlTest {
protected:
    OptionsStarterDataTest() {
        manager.setSize(Point(800, 600));
        fileManager().setSearchPath(String(QEL_STARTER_DATA));
        imageFormatManager().setFileOpener(nullptr);
        Options::resetForTests();
        const std::string table = starterFileText(std::filesystem::path(QEL_STARTER_DATA) / "locale/gui/gui_text.txt");
        EXPECT_TRUE(Language::interfaceTexts.parse(table.c_str(), String("gui_text.txt")));
    }
    ~OptionsStarterDataTest() override {
        while (WWindow* child = manager.firstChild()) delete child;
        Language::interfaceTexts.clear();
        Options::resetForTests();
    }
};

TEST_F(OptionsStarterDataTest, everyTextKeyTheWindowLooksUpHasAText) {
    // The keys as the sources spell them, so a control added without its text fails here.
    const std::regex key("\"((options|genericGui)[A-Za-z0-9_]*)\"");
    std::set<std::string> keys;
    for (const auto& entry : std::filesystem::directory_iterator(QEL_OPTIONS_SOURCES)) {
        if (entry.path().extension() != ".cpp") continue;
        const std::string source = starterFileText(entry.path());
        for (auto it = std::sregex_iterator(source.begin(), source.end(), key); it != std::sregex_iterator(); ++it)
            keys.insert((*it)[1].str());
    }
    EXPECT_GT(keys.size(), 100u) << "the sources were read";
    for (const std::string& k : keys) EXPECT_FALSE(Language::interfaceTexts.Find(String(k.c_str())).empty()) << k;
}

TEST_F(OptionsStarterDataTest, theWindowFindsItsPicturesAndTheKnobAndGrooveFitTheirHitTests) {
    auto* window = new WOptionsWindow(&manager);
    ASSERT_TRUE(window->topImage);
    ASSERT_TRUE(window->bottomImage);
    EXPECT_EQ(window->topImage->width(), 800);
    EXPECT_EQ(window->bottomImage->height(), 60) << "from y 540 to the foot";
    for (WPicture* page : {static_cast<WPicture*>(window->gamePage), static_cast<WPicture*>(window->displayPage),
                           static_cast<WPicture*>(window->soundPage)}) {
        ASSERT_NE(page->image(), nullptr);
        // Between the tabs and the bottom strip, and deep enough for the default button at y 448.
        EXPECT_EQ(page->width(), 800);
        EXPECT_EQ(page->height(), 540 - 57);
    }

    WRadioButton* knob = window->gamePage->difficultyKnob;
    for (std::size_t k = 0; k < knob->labels.size(); ++k) {
        ASSERT_TRUE(knob->knobImages[k]) << k;
        Image& picture = *knob->knobImages[k];
        // Drawn at (95, 40): the clickable disc around (122, 62) is opaque, the corners are clear.
        EXPECT_NE(picture.getPixelClipped(Point(122 - 95, 62 - 40), nullptr).a, 0) << k;
        EXPECT_EQ(picture.getPixelClipped(Point(0, 0), nullptr).a, 0) << k;
        EXPECT_EQ(picture.getPixelClipped(Point(picture.width() - 1, picture.height() - 1), nullptr).a, 0) << k;
    }

    WVolumeSlider* slider = window->soundPage->masterSlider;
    ASSERT_TRUE(slider->needleImage);
    ASSERT_TRUE(slider->dragNeedleImage);
    ASSERT_TRUE(slider->hitImage);
    EXPECT_EQ(slider->hitImage->width(), WVolumeSlider::kWidth);
    // The groove counts along the whole travel and nowhere above it.
    for (std::int32_t value : {0, 50, 100}) {
        const std::int32_t x = value * slider->range / slider->maxValue + slider->needleX + 2;
        EXPECT_NE(slider->hitImage->getPixelClipped(Point(x, 16), nullptr).a, 0) << value;
        EXPECT_EQ(slider->hitImage->getPixelClipped(Point(x, 1), nullptr).a, 0) << value;
    }
}

TEST_F(OptionsStarterDataTest, theKnobAndTabSoundsAreInTheData) {
    for (const char* sound : {WRadioButton::kKnobSound, WOptionsWindow::kTabSound, WVolumeSlider::kPressSound})
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(QEL_STARTER_DATA) / sound)) << sound;
}

}  // namespace
