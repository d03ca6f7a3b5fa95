// The row of status icons over the game view: the selected unit's effects in
// red from the top left, its notices in yellow just above the game bar.
#include <functional>

#include "common/Language.h"
#include "engine/gui/WButton.h"
#include "engine/style/Style.h"
#include "game/core/ActorStatus.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/ReadableColour.h"
#include "game/gui/screens/WEffectButton.h"
#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/viewer/WKavdex.h"
#include "game/world/World.h"

namespace {

// More icons than the 14 effect tests below, so each effect has a place even if all are shown at
// once.
constexpr std::size_t kEffectIconCount = 20;
constexpr std::size_t kNoticeIconCount = 2;
const ColorVector kEffectTextColour(1.0f, 0.0f, 0.0f);
const ColorVector kNoticeTextColour(1.0f, 1.0f, 0.0f);

// Pairs a text key with the condition that shows it. The key is also the ending of the name_ and
// desc_ entries in the game texts, so changing its spelling loses both texts.
struct StatusTest {
    const char* key;
    std::function<bool(Entity&)> shown;
};

/// In display order; the keys keep the spelling the text tables use.
const std::vector<StatusTest>& effectTests() {
    // Built on the first call and kept, so the updates do not rebuild the functions. The immobile
    // test leaves out an unconscious unit, which is thus listed under its own key and not under
    // both.
    static const std::vector<StatusTest> tests{
        {"poisoned", [](Entity& e) { return e.isPoisoned(); }},
        {"radiated", [](Entity& e) { return e.isRadiated(); }},
        {"unconcious", [](Entity& e) { return e.isUnconscious(); }},
        {"blind", [](Entity& e) { return e.isBlinded(false); }},
        {"immobile", [](Entity& e) { return e.isImmobile(false) && !e.isUnconscious(); }},
        {"concussed", [](Entity& e) { return e.isConcussed(false); }},
        {"stunned", [](Entity& e) { return e.isStunned(false); }},
        {"encumbered", [](Entity& e) { return e.isEncumbered(); }},
        {"winded", [](Entity& e) { return e.isWinded(false); }},
        {"crippled",
         [](Entity& e) {
             // One crippled limb is enough, and several still give a single icon.
             return e.isLeftArmCrippled(false) || e.isRightArmCrippled(false) || e.isLeftLegCrippled(false) ||
                    e.isRightLegCrippled(false);
         }},
        {"addicted", [](Entity& e) { return e.isAddicted(); }},
        {"overdosed", [](Entity& e) { return e.isOverdosed(); }},
        {"withdrawl", [](Entity& e) { return e.isInWithdrawal(); }},
        {"bandaged", [](Entity& e) { return e.isFullyBandaged(); }},
    };
    return tests;
}

// Joins prefix and key before the lookup: "desc_" and "blind" ask for "desc_blind".
String gameTextOf(const char* prefix, const String& key) { return Language::gameTexts.Find(String(prefix) + key); }

}  // namespace

// Makes the fixed pool of icons that layoutStatusIcons later fills and hides. It appends to both
// lists, so a second call would add a second set.
void WGameMain::createStatusIcons() {
    const auto make = [this](const ColorVector& colour) {
        auto* icon = new WEffectButton(this, EventCallback(this, &WGameMain::onStatusIconClick),
                                       readablecolour::readable(colour));
        // The picture also gives the icon its size, which the layout needs for its steps.
        icon->setImage(String("gui/back/warningbox"));
        icon->pressSound = String("sound/game/BUTN_Text.wav");
        icon->hide();
        return icon;
    };
    for (std::size_t i = 0; i < kEffectIconCount; ++i) effectIcons.push_back(make(kEffectTextColour));
    for (std::size_t i = 0; i < kNoticeIconCount; ++i) noticeIcons.push_back(make(kNoticeTextColour));
}

// Gathers the keys that apply now and lays the icons out again only when they differ from the
// stored ones. A change of window size or of covering windows alone is not noticed here.
void WGameMain::updateStatusIcons() {
    std::vector<String> effects;
    std::vector<String> notices;
    // Without a single live selected unit both lists stay empty, which hides the whole row,
    // including the objective notice that comes from the World.
    if (Entity* unit = liveEntity(worldView->singleSelectedUnit())) {
        for (const StatusTest& test : effectTests())
            if (test.shown(*unit)) effects.emplace_back(test.key);
        if (unit->getStatus().goneUpLevel != 0) notices.emplace_back("levelup");
        if (unit->isSneaking()) notices.emplace_back("sneak");
        if (theWorld != nullptr && theWorld->kavdexPending != 0) notices.emplace_back("objectiveComplete");
    }
    if (effects == effectKeys && notices == noticeKeys) return;
    // Stored before the layout call, because the layout reads the keys from these members.
    effectKeys = std::move(effects);
    noticeKeys = std::move(notices);
    layoutStatusIcons();
}

void WGameMain::layoutStatusIcons() {
    // Without the warning box the icons have no size: they keep their first rectangle.
    if (effectIcons.empty() || noticeIcons.empty() || effectIcons.front()->image() == nullptr) return;
    const std::int32_t w = effectIcons.front()->width();
    std::int32_t x = 1;
    std::int32_t y = 1;
    for (std::size_t i = 0; i < effectIcons.size(); ++i) {
        WEffectButton* icon = effectIcons[i];
        // Icons past the last key are left over from a longer list and have to be hidden.
        if (i >= effectKeys.size()) {
            icon->hide();
            continue;
        }
        icon->setText(gameTextOf("name_", effectKeys[i]));
        icon->moveTo(Point(x, y));
        icon->helpText = gameTextOf("desc_", effectKeys[i]);
        // The icon must already be at its new place, since the cover test compares its rectangle
        // with those of the windows.
        showUnlessCovered(*icon);
        x += w;
        // Wraps when the next icon would not fit. With a width of 640 and icons 200 wide, the
        // first row starts at 1, 201 and 401; the next would end at 801, past 639, so it starts a
        // new row at 0.
        if (x + w > width() - 1) {
            x = 0;
            y += icon->height();
        }
    }
    const std::int32_t h = noticeIcons.front()->height();
    const std::int32_t noticeWidth = noticeIcons.front()->width();
    x = 1;
    // Leaves one pixel above the game bar: a height of 600, a bar of 100 and icons of 20 give y =
    // 479, so the icon ends at 499. Further rows grow upwards from here, away from the bar.
    y = height() - gameBar->height() - h - 1;
    for (std::size_t i = 0; i < noticeIcons.size(); ++i) {
        WEffectButton* icon = noticeIcons[i];
        if (i >= noticeKeys.size()) {
            icon->hide();
            continue;
        }
        icon->setText(gameTextOf("name_", noticeKeys[i]));
        icon->moveTo(Point(x, y));
        icon->helpText = gameTextOf("desc_", noticeKeys[i]);
        // The click handler tells the notices apart by this name, so it must follow the key
        // whenever the icon is reused.
        icon->name = noticeKeys[i];
        showUnlessCovered(*icon);
        x += noticeWidth;
        if (x + noticeWidth > width() - 1) {
            x = 0;
            y -= icon->height();
        }
    }
}

void WGameMain::showUnlessCovered(WEffectButton& icon) {
    // An in-game window laid over the icon would hide it and take its clicks:
    // it stays hidden until the window goes.
    for (const WindowPlacement& entry : placements) {
        if (entry.window != nullptr && entry.window->isVisible() &&
            !entry.window->rect().intersected(icon.rect()).isEmpty()) {
            icon.hide();
            return;
        }
    }
    icon.show();
}

void WGameMain::onStatusIconClick(ButtonPressEvent* event) {
    // A missing event or source gives an empty name, which falls through to the character window
    // like the effect and level notices.
    const String which = event != nullptr && event->source != nullptr ? event->source->name : String();
    if (which == "objectiveComplete") {
        WKavdex::Memory& kavdexState = WKavdex::remembered();
        // The remembered page is set before the window opens, so that it can come up on the list
        // of briefings with the first entry chosen.
        kavdexState.page = WKavdex::kBriefingsPage;
        kavdexState.showingList = 1;
        kavdexState.selectedEntry = 0;
        openWindow(kWristComputer);
    } else if (which == "sneak") {
        const int sneak = Skills::findIndex(String("sneak"));
        // The skill goes out as a client command with a null target handle, so it is used on
        // nobody but the unit itself is named.
        client.queueUseSkillOn(worldView->singleSelectedUnit(), EntityHandle(),
                               static_cast<std::uint32_t>(sneak < 0 ? 0 : sneak), false);
    } else {
        toggleWindow(kCharacter);
    }
}
