/*
 * Checks a small window that edits one tint: a colour button, two level sliders and a list of
 * presets whose content depends on a kind number. Levels pass from a tint entry to whole slider
 * steps and back, so a round trip can lose a fraction of a step. Changes by the user reach the
 * receiver as events from the picker itself, while values given at construction stay silent. The
 * last test ties the preset kinds to the colour tables behind them.
 */
#include <gtest/gtest.h>

#include "common/TintPresets.h"
#include "common/WColorItem.h"
#include "common/WSegmentColorPicker.h"
#include "common/colours/ColourTables.h"
#include "engine/gui/WColorButtons.h"
#include "engine/gui/WColorPicker.h"
#include "engine/gui/WScroller.h"
#include "engine/gui/tests/ControlFixture.h"

namespace {

using controltest::ControlTest;

class SegmentColorPickerTest : public ControlTest {
protected:
    std::size_t pickerEvents(const WSegmentColorPicker* picker) const {
        std::size_t count = 0;
        for (const auto& event : receiver.events) {
            // The cast also accepts classes derived from WindowEvent, so the type is compared as
            // well. The window check leaves out events that come from other widgets.
            auto* window = dynamic_cast<const WindowEvent*>(event.get());
            if (window != nullptr && window->type() == WindowEvent::eventType() && window->window == picker) ++count;
        }
        return count;
    }
};

TEST_F(SegmentColorPickerTest, eachKindHasItsHeightAndPresets) {
    struct Case {
        std::int32_t kind;
        std::int32_t height;
        std::size_t presets;
    };
    // Kind 0 is the short form without a visible list; kind 1 has the full height and a visible
    // but empty list. The lower slider ends at 50, just inside the short window.
    for (const Case& c : {Case{0, 50, 0}, Case{1, 92, 0}, Case{2, 92, 8}, Case{3, 92, 9}, Case{4, 92, 8}}) {
        auto* picker = new WSegmentColorPicker(&manager, Point(3, 4), TintEntry(), receiver.callback(), c.kind);
        EXPECT_EQ(picker->rect(), Rect(3, 4, 103, 4 + c.height)) << c.kind;
        EXPECT_EQ(picker->presetList()->items().size(), c.presets) << c.kind;
        EXPECT_EQ(picker->presetList()->isVisible(), c.kind != 0) << "the short window shows no list";
        EXPECT_EQ(picker->aSlider()->rect(), Rect(23, 34, 97, 50));
        EXPECT_EQ(picker->sSlider()->rect(), Rect(23, 22, 97, 38));
        EXPECT_EQ(picker->button()->rect(), Rect(23, 6, 93, 20));
        // A list that scrolls shows both arrows of its bar, neither over the other.
        if (const WScrollBar* bar = picker->presetList()->scrollBar(); c.kind != 0 && bar != nullptr) {
            EXPECT_LE(bar->upButton()->rect().bottom, bar->downButton()->rect().top) << c.kind;
            EXPECT_LE(bar->rect().bottom, picker->presetList()->height()) << c.kind;
        }
        picker->close(0);
    }
}

TEST_F(SegmentColorPickerTest, activatingTheBlackHairPresetSetsEverythingAndPostsOnce) {
    auto* picker = new WSegmentColorPicker(&manager, Point(0, 0), TintEntry(), receiver.callback(), 3);
    // The last of the nine hair presets is black with both levels at 1.0, which puts each slider
    // at its end, 70.
    auto* black = dynamic_cast<WColorItem*>(picker->presetList()->items()[7]);
    ASSERT_NE(black, nullptr);
    EXPECT_EQ(black->index, 7);
    EXPECT_FALSE(black->inset);
    EXPECT_EQ(black->color, ColorVector(0, 0, 0));
    black->activate();
    flush();
    EXPECT_EQ(picker->button()->swatchColor, ColorVector(0, 0, 0));
    EXPECT_EQ(picker->aSlider()->value(), 70);
    EXPECT_EQ(picker->sSlider()->value(), 70);
    const TintEntry read = picker->getColor();
    EXPECT_FLOAT_EQ(read.levelA, 1.0f);
    EXPECT_FLOAT_EQ(read.levelS, 1.0f);
    // One activation changes the colour and two sliders, yet the owner must hear of it once and
    // not once per control.
    EXPECT_EQ(pickerEvents(picker), 1u);
}

TEST_F(SegmentColorPickerTest, levelsAreTruncatedToSliderStepsAndSettingPostsNothing) {
    TintEntry entry;
    entry.color = ColorVector(0.5f, 0.25f, 1.0f);
    entry.levelA = 0.75f;
    entry.levelS = 0.5f;
    auto* picker = new WSegmentColorPicker(&manager, Point(0, 0), entry, receiver.callback(), 1);
    // The level 0.75 becomes 52 of 70 steps and reads back as about 0.743, whereas 0.5 is exactly
    // 35 steps and survives. The colour does not go through a slider and comes back unchanged.
    EXPECT_EQ(picker->aSlider()->value(), 52) << "52.5 truncated";
    EXPECT_EQ(picker->sSlider()->value(), 35);
    const TintEntry read = picker->getColor();
    EXPECT_FLOAT_EQ(read.levelA, 52.0f / 70.0f);
    EXPECT_FLOAT_EQ(read.levelS, 0.5f);
    EXPECT_EQ(read.color, entry.color);
    flush();
    EXPECT_EQ(pickerEvents(picker), 0u);
}

TEST_F(SegmentColorPickerTest, movingASliderPostsTheRowsEvent) {
    auto* picker = new WSegmentColorPicker(&manager, Point(0, 0), TintEntry(), receiver.callback(), 0);
    // The click lands 35 steps along the slider that starts at x = 23, and 35 / 70 is 0.5. At y =
    // 42 it is below the other slider, which ends at 38.
    click(Point(23 + 2 + 35, 34 + 8));
    flush();
    EXPECT_GE(pickerEvents(picker), 1u);
    EXPECT_FLOAT_EQ(picker->getColor().levelA, 0.5f);
}

TEST(TintPresetsTest, pickerKindsShowTheRuleColourTables) {
    const struct {
        int kind;
        std::span<const TintEntry> table;
    } cases[] = {{2, Tables::skinColourTable}, {3, Tables::hairColourTable}, {4, Tables::baseColourTable}};
    for (const auto& c : cases) {
        const std::span<const TintEntry> presets = tintPresetsOfKind(c.kind);
        // Comparing the data pointers as well as the sizes proves that the presets are a view of
        // the table itself and not a copy.
        EXPECT_EQ(presets.data(), c.table.data()) << c.kind;
        EXPECT_EQ(presets.size(), c.table.size()) << c.kind;
    }
    EXPECT_FLOAT_EQ(tintPresetsOfKind(2)[0].levelS, 0.5f);
    EXPECT_FLOAT_EQ(tintPresetsOfKind(2)[0].levelA, 0.75f);
    EXPECT_FLOAT_EQ(tintPresetsOfKind(4)[4].levelA, 0.25f);
    EXPECT_TRUE(tintPresetsOfKind(0).empty());
    EXPECT_TRUE(tintPresetsOfKind(1).empty());
    // A kind past the last one answers with an empty span, just like the kinds that have no
    // presets.
    EXPECT_TRUE(tintPresetsOfKind(5).empty());
}

}  // namespace
