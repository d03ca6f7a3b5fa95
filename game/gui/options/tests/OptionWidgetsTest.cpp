// The knob and the volume needle as the player turns and drags them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/tests/WidgetFixture.h"
#include "engine/display/DrawContext.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WindowEvent.h"
#include "engine/image/Image32.h"
#include "game/gui/options/WRadioButton.h"
#include "game/gui/options/WVolumeSlider.h"

namespace {

using controltest::ControlTest;
using widgettest::solidZar;

// The two colours differ so that one pixel tells a drawn knob from a bare background.
const Color kKnobColour(10, 200, 30, 255);
const Color kKnobBehind(1, 2, 3, 255);

class OptionWidgetsTest : public ControlTest {
protected:
    OptionWidgetsTest() {
        manager.setSize(Point(800, 600));
        // The observer holds this fixture's address, so the destructor has to remove it before the
        // list of sounds is gone.
        controls::setSoundObserverForTests([this](const String& name) { sounds.emplace_back(name.c_str()); });
        for (int k = 1; k <= 4; ++k)
            files.set("gui/btn/radio" + std::to_string(k) + ".zar", solidZar(Point(20, 20), kKnobColour));
    }
    ~OptionWidgetsTest() override { controls::setSoundObserverForTests(nullptr); }

    /// A knob at (0, 0) of the screen: its corner is 50 pixels to the left.
    WRadioButton* knob(std::int32_t value, std::size_t labels) {
        std::vector<String> names, helps;
        for (std::size_t k = 0; k < labels; ++k) {
            names.push_back(String(("label" + std::to_string(k)).c_str()));
            helps.push_back(String(("help" + std::to_string(k)).c_str()));
        }
        return new WRadioButton(&manager, Point(-50, 0), String("Title"), String("whole"), value, names, helps,
                                receiver.callback());
    }
    std::size_t calls() {
        // Callbacks are posted, so they must be delivered before they are counted. The count runs
        // from the start of the test.
        flush();
        return receiver.of<WindowEvent>().size();
    }
    bool drawsKnob(WRadioButton* widget) {
        Image32 target(Point(WRadioButton::kWidth, WRadioButton::kHeight));
        DrawContext context(&target, Rect(0, 0, WRadioButton::kWidth, WRadioButton::kHeight));
        target.rect(Rect(0, 0, WRadioButton::kWidth, WRadioButton::kHeight), kKnobBehind, true, nullptr);
        widget->draw(context);
        return target.getPixel(Point(100, 45)) == kKnobColour;
    }

    // knob() puts the widget at the screen's origin, so this serves as a screen point and a widget
    // point alike.
    const Point knobCentre{122, 62};
    std::vector<std::string> sounds;
};

TEST_F(OptionWidgetsTest, clickingTheKnobSwingsBetweenTheEndsWithTheSoundOfItsWay) {
    WRadioButton* four = knob(0, 4);
    four->soundUp = "up.wav";
    four->soundDown = "down.wav";
    std::vector<std::int32_t> seen;
    // Seven clicks take in both turns: the value climbs from 0 to 3, falls back to 0 and starts up
    // again. The sound goes by the way of the step, so the step from 3 to 2 is the first to play
    // the down sound.
    for (int i = 0; i < 7; ++i) {
        click(knobCentre);
        seen.push_back(four->value);
    }
    EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 2, 3, 2, 1, 0, 1}));
    EXPECT_EQ(sounds,
              (std::vector<std::string>{"up.wav", "up.wav", "up.wav", "down.wav", "down.wav", "down.wav", "up.wav"}));
    EXPECT_EQ(calls(), 7u);
    EXPECT_EQ(
        WRadioButton(&manager, Point(0, 0), String("t"), String(), 0, {String("a"), String("b")}, {}, EventCallback())
            .soundUp,
        String(WRadioButton::kKnobSound));
}

TEST_F(OptionWidgetsTest, aLabelSelectsItsPositionOnceAndTheCurrentLabelDoesNothing) {
    // Starts at 1 so that label 3 is two positions away, which no single step would reach.
    WRadioButton* four = knob(1, 4);
    click(Point(150, 75));  // label 3
    EXPECT_EQ(four->value, 3);
    EXPECT_EQ(sounds.size(), 1u);
    EXPECT_EQ(calls(), 1u);
    click(Point(150, 75));
    EXPECT_EQ(sounds.size(), 1u) << "the current label";
    EXPECT_EQ(calls(), 1u);
    click(Point(5, 50));  // label 0, downwards
    EXPECT_EQ(four->value, 0);
    EXPECT_EQ(four->direction, -1);
}

TEST_F(OptionWidgetsTest, aKnobBeyondItsLabelsStepsBackAndDrawsNoPicture) {
    // Two labels leave positions 0 and 1, so 2 is out of range. The click lands on 0, not on 1,
    // and leaves the direction at -1.
    WRadioButton* two = knob(2, 2);
    EXPECT_FALSE(drawsKnob(two)) << "no picture for position 2 of two";
    click(knobCentre);
    EXPECT_EQ(two->value, 0);
    EXPECT_EQ(two->direction, -1);
    EXPECT_TRUE(drawsKnob(two));
    // One value below and one above the four picture indices 0 to 3, written straight to the field
    // without setValue().
    for (const std::int32_t outside : {-1, 4}) {
        two->value = outside;
        EXPECT_FALSE(drawsKnob(two)) << outside;
    }
}

TEST_F(OptionWidgetsTest, helpFollowsTheLabelUnderThePointerAndIsEmptyAtTheFoot) {
    WRadioButton* three = knob(0, 3);
    // There are now four helps for three labels, and the point (200, 75) still has to give the
    // fourth: the choice of help is not held to the number of labels.
    three->labelHelps.push_back(String("help3"));
    struct Case {
        Point at;
        const char* help;
    } cases[] = {{Point(20, 50), "help0"},  {Point(120, 30), "help1"}, {Point(200, 50), "help2"},
                 {Point(200, 75), "help3"}, {Point(120, 62), "whole"}, {Point(200, 86), ""}};
    for (const Case& c : cases) {
        three->onMouseMove(c.at, 0);
        EXPECT_EQ(three->helpText, String(c.help)) << c.at.x << "," << c.at.y;
    }
}

/// Counts its repaints.
class RepaintCountingKnob : public WRadioButton {
public:
    using WRadioButton::WRadioButton;
    // Calls made while the WRadioButton constructor runs reach the base version and not this one,
    // so the count begins after construction.
    void invalidate() override {
        ++repaints;
        WRadioButton::invalidate();
    }
    int repaints = 0;
};

TEST_F(OptionWidgetsTest, setValueIsSilentAndTheSameValueRepaintsNothing) {
    auto* four = new RepaintCountingKnob(&manager, Point(0, 0), String("t"), String(), 2,
                                         {String("a"), String("b"), String("c"), String("d")}, {}, receiver.callback());
    four->setValue(2);
    EXPECT_EQ(four->repaints, 0);
    four->setValue(3);
    EXPECT_EQ(four->repaints, 1);
    EXPECT_EQ(calls(), 0u);
    EXPECT_TRUE(sounds.empty());
}

TEST_F(OptionWidgetsTest, anOptionTitleCatchesThePointerOnlyWhileShown) {
    auto* heading = new WOptionTitle(&manager, Rect(10, 10, 100, 30), String("Mode"), String("mode help"));
    EXPECT_EQ(heading->helpText, String("mode help"));
    EXPECT_EQ(manager.childAt(Point(20, 20)), heading);
    heading->setVisible(false);
    EXPECT_EQ(manager.childAt(Point(20, 20)), nullptr);
}

TEST_F(OptionWidgetsTest, theNeedleMapsValuesAndDragsBetweenTheEnds) {
    // The image must be in place before the slider is built, since its constructor loads it.
    files.set("gui/misc/volume_bright_back.zar", solidZar(Point(402, 32), kKnobColour));
    auto* slider = new WVolumeSlider(&manager, Point(0, 100), 60, receiver.callback());
    EXPECT_EQ(slider->position, 223);
    EXPECT_EQ(slider->getValue(), 59);
    EXPECT_EQ(calls(), 0u) << "placing the needle posts nothing";
    press(Point(200, 110));
    EXPECT_EQ(sounds, std::vector<std::string>{WVolumeSlider::kPressSound});
    EXPECT_TRUE(slider->dragging());
    move(Point(-50, 110));
    EXPECT_EQ(slider->position, 0);
    EXPECT_EQ(slider->getValue(), 0);
    move(Point(700, 110));
    EXPECT_EQ(slider->position, 372);
    EXPECT_EQ(slider->getValue(), 100);
    release(Point(700, 110));
    EXPECT_FALSE(slider->dragging());
    flush();
    const auto events = receiver.of<SliderChangedEvent>();
    // One event comes from the press, which puts the needle at 189, and one from each of the two
    // moves; the release posts none.
    ASSERT_EQ(events.size(), 3u);
    // The event's value is the pixel position, so the right end is 372 where getValue() gives 100.
    EXPECT_EQ(events.back()->value, 372);
    EXPECT_FLOAT_EQ(events.back()->fraction, 1.0f);
}

TEST_F(OptionWidgetsTest, aPressOnAClearPixelOfTheGrooveIsIgnored) {
    // Rows 0 to 15 become solid and 16 to 31 clear. With the slider at y 100, the press at 125
    // meets clear row 25 and the press at 105 solid row 5.
    Image32 groove(Point(402, 32));
    {
        ImageLock lock(groove);
        for (std::int32_t y = 0; y < 32; ++y)
            for (std::int32_t x = 0; x < 402; ++x) groove.setPixel(Point(x, y), y < 16 ? kKnobColour : Color());
    }
    ImageZAR zar(groove, true);
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        zar.write(out);
    }
    // The text is passed with its length, because image data may hold zero bytes that would end a
    // plain C string early.
    files.set("gui/misc/volume_bright_back.zar", std::string(file->text().c_str(), file->text().length()));
    auto* slider = new WVolumeSlider(&manager, Point(0, 100), 50, receiver.callback());
    press(Point(100, 125));
    EXPECT_TRUE(sounds.empty());
    EXPECT_FALSE(slider->dragging());
    // A value of 50 sits at pixel 186 exactly, so an unmoved needle reads 50 with nothing lost to
    // truncation.
    EXPECT_EQ(slider->getValue(), 50);
    press(Point(100, 105));
    EXPECT_TRUE(slider->dragging());
}

}  // namespace
