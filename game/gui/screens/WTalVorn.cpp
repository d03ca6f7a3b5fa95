/*
 * Builds a column of skill buttons with a counter beside each, sized to the background picture.
 * The loop index ties the parts together: it gives the skill's key, its row and its array slot,
 * and it is what a press hands to the world view. Each tick recomputes the counters from the
 * current selection. Both a skill press and the close button end by asking the parent window for
 * the game view.
 */
#include "game/gui/screens/WTalVorn.h"

#include <algorithm>

#include "common/Language.h"
#include "common/WQELButton.h"
#include "common/WQELSpinner.h"
#include "common/WQELText.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WPicture.h"
#include "engine/style/Style.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/Entity.h"
#include "game/gui/HelpFormat.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/viewer/InGameWindow.h"

namespace {

const Rect kSkillChooserTitle(46, 34, 153, 58);
constexpr std::int32_t kSkillChooserCentred = 2;
// Row i starts at 87 + 38 x i, so the last of the eight is at 353 and its counter, 5 lower, at
// 358.
constexpr std::int32_t kSkillChooserFirstRow = 87;
constexpr std::int32_t kSkillChooserRowStep = 38;
constexpr std::int32_t kSkillChooserButtonX = 17;
constexpr std::int32_t kSkillChooserCounterX = 112;
constexpr std::int32_t kSkillChooserCounterDrop = 5;
constexpr std::int32_t kSkillChooserCounterDigits = 3;
/// The close button sits this far above the chooser's bottom edge.
constexpr std::int32_t kSkillChooserCloseRise = 38;

}  // namespace

WTalVorn::WTalVorn(WWindow* parent, WGameWorld& worldView) : WWindow(parent, Rect(0, 0, 0, 0)), worldView_(worldView) {
    auto* background = new WPicture(this, Point(0, 0), String(kBackground));
    // The window is created empty and takes its size from the picture. This must come before the
    // close button, which is placed from the window's height.
    setSize(Point(background->width(), background->height()));
    Style* look = style();
    new WQELLargeText(this, kSkillChooserTitle, Language::interfaceTexts.Find(String("talvorn")), kSkillChooserCentred);
    for (std::int32_t i = 0; i < kSkillCount; ++i) {
        const std::int32_t y = kSkillChooserFirstRow + kSkillChooserRowStep * i;
        const String label = Language::gameTexts.Find(String("name_") + WGameWorld::activeSkillName(i));
        auto* button =
            new WImageButton(this, Point(kSkillChooserButtonX, y), EventCallback(this, &WTalVorn::onSkillPressed),
                             String(kSkillUp), String(kSkillDown), true);
        // Without a style the button keeps its own font and text colour.
        if (look != nullptr) {
            button->setFont(look->font_lite);
            button->setTextColor(look->color_qelText);
        }
        button->setText(label);
        // The format is data: only a string and a number may fill it.
        button->helpText = formatHelpText(Language::helpTexts.Find(String("useskill")), {label, i + 1});
        button->pressSound = String(kPressSound);
        skillButtons[static_cast<std::size_t>(i)] = button;
        skillValues[static_cast<std::size_t>(i)] =
            new WQELSpinnerLarge(this, Point(kSkillChooserCounterX, y + kSkillChooserCounterDrop),
                                 kSkillChooserCounterDigits, String(kCounterStrip));
    }
    closeButton = new WQELButton(this, Point(kSkillChooserButtonX, height() - kSkillChooserCloseRise),
                                 EventCallback(this, &WTalVorn::onClose),
                                 Language::interfaceTexts.Find(String("genericGui_close")), WQELButton::kMedium);
    // Fills the counters at once instead of at the next tick. It must stay after the loop, since
    // tick uses the counter pointers without a null check.
    tick();
}

WTalVorn::~WTalVorn() = default;

void WTalVorn::tick() {
    for (std::int32_t i = 0; i < kSkillCount; ++i)
        skillValues[static_cast<std::size_t>(i)]->setValue(bestSelectedSkill(WGameWorld::activeSkillName(i)));
}

std::int32_t WTalVorn::bestSelectedSkill(const String& skillKey) {
    // Starting from 0 makes an empty selection show 0. Members with 35, 60 and 20 give 60.
    std::int32_t best = 0;
    for (Entity* member : worldView_.selectedMembers(false))
        best = std::max(best, member->getAttributes().skills.getByName(skillKey));
    return best;
}

void WTalVorn::onSkillPressed(ButtonPressEvent* event) {
    if (event != nullptr) {
        // The skill is selected before the game view opens, because opening it closes this
        // chooser. A null event or an unknown source selects nothing but still goes back.
        for (std::int32_t i = 0; i < kSkillCount; ++i) {
            if (skillButtons[static_cast<std::size_t>(i)] == event->source) worldView_.selectSkill(i);
        }
    }
    returnToGameView();
}

void WTalVorn::onClose(ButtonPressEvent*) { returnToGameView(); }

void WTalVorn::returnToGameView() {
    // If the parent is not the in-game window the cast gives null and the chooser stays open.
    if (auto* main = dynamic_cast<InGameWindow*>(parent())) main->openWindow(InGameWindow::kGameView);
}
