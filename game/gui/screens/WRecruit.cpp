/*
 * Runs the recruiting screen: candidates in a list, the hired squad in the portrait strip, and the
 * details of one person between them. A choice on either side ends in showCandidate, which moves
 * the kMarked flag to the entity shown; the strip highlights by that flag and dismissShown finds
 * its member by it. Each choice also sets the hire and dismiss buttons, and their enabled state
 * then decides what a press on an empty slot or an activated row does. The world pause is taken in
 * the constructor and given back on closing or destruction.
 */
#include "game/gui/screens/WRecruit.h"

#include <algorithm>

#include "common/Language.h"
#include "common/WQELButton.h"
#include "common/WQELText.h"
#include "engine/display/DrawContext.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WPicture.h"
#include "engine/gui/WText.h"
#include "engine/gui/WindowEvent.h"
#include "engine/map/MapEntity.h"
#include "engine/style/Style.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WPortrait.h"
#include "game/gui/screens/WPortraitWindow.h"
#include "game/net/SquadCost.h"
#include "game/world/World.h"

namespace {

constexpr const char* kArrowSound = "sound/game/BUTN_Arrow.wav";
/// The character window's mode inside another screen.
constexpr std::int32_t kEmbeddedCharacterMode = 128;

/// The thin rule under the name, in the style's text colour.
class WRecruitRule : public WWindow {
public:
    using WWindow::WWindow;
    void draw(DrawContext& context) override {
        // Without a style there is no colour to draw with, so the rule is left out.
        if (style() == nullptr) return;
        context.rect(Rect(0, 0, width(), height()), Style::toColor(style()->color_qelText), 1, nullptr);
    }
};

String recruitInterfaceText(const char* key) { return Language::interfaceTexts.lookup(String(key)); }

}  // namespace

// ---- WRecruitItem ----------------------------------------------------------------------

WRecruitItem::WRecruitItem(EntityHandle candidate, bool pointsMode, const EventCallback& onSelect,
                           const EventCallback& onActivate)
    : WListItem(Point(WPortrait::kWidth, WPortrait::kHeight), onSelect, onActivate) {
    fillWidth = false;
    fillHeight = false;
    portrait = new WPortrait(this, Rect(0, 0, WPortrait::kWidth, WPortrait::kHeight));
    portrait->setShowRank(true);
    portrait->setEntity(candidate);
    portrait->setShowPoints(pointsMode);
    // Presses fall through to the row; a double click would stop at the portrait.
    portrait->onDoubleClick = EventCallback(this, &WRecruitItem::onPortraitDouble);
}

WRecruitItem::~WRecruitItem() = default;

void WRecruitItem::tick() {
    // The portrait is a window of its own, so the row passes on its selection and style every
    // tick.
    portrait->setHighlighted(isSelected());
    portrait->setStyle(style());
}

bool WRecruitItem::onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) {
    if (button != 2) return WListItem::onMousePress(point, button, modifiers);
    // Selecting comes first because onItemActivated goes by the hire and dismiss buttons, which a
    // selection sets. One press of button 2 can therefore hire a candidate not selected before.
    if (!isSelected()) select();
    activate();
    return true;
}

void WRecruitItem::onPortraitDouble(WindowEvent*) { activate(); }

// ---- WRecruit --------------------------------------------------------------------------

WRecruit::WRecruit(WWindow* parent, Client& client, bool pointsMode, const String& backgroundImage,
                   std::int32_t stripLimit)
    : WWindow(parent, Rect(0, 0, 800, 600)), ClientWindow(client), pointsMode(pointsMode) {
    new WPicture(this, Point(0, 0), backgroundImage);
    worldPause_.set(true);
    portraitStrip = new WPortraitWindow(this, true, true, pointsMode, stripLimit);
    // The strip creates itself at y = 0, so it is moved down here; its first portrait, at (26, 36)
    // inside it, then sits at (626, 91) on this screen.
    portraitStrip->moveTo(Point(600, 55));

    list = new WListBox(this, Rect(39, 99, 372, 442));
    list->drawBackground = false;
    portrait = new WPortrait(this, Point(463, 92));
    // The large portrait shows a rank only in a mission, while the rows and the strip show it in
    // the front end too.
    portrait->setShowRank(WGameMain::current() != nullptr);
    new WQELLargeText(this, Rect(232, 14, 571, 41), recruitInterfaceText("singleMenu_recruit"), 2);
    nameText = new WQELText(this, Rect(427, 200, 574, 210), String(), 0);
    // One pixel high, between the name that ends at y = 210 and the description that starts at
    // 212.
    new WRecruitRule(this, Rect(425, 211, 575, 212));
    descriptionList =
        new WTextList(this, Rect(427, 212, 574, 445), style() != nullptr ? style()->font_normal : nullptr);
    if (style() != nullptr) descriptionList->setColor(style()->color_qelText, false);

    doneButton = new WQELButton(this, Point(650, 555), EventCallback(this, &WRecruit::onDoneButton),
                                recruitInterfaceText("genericGui_done"), WQELButton::kSmall);
    hireButton = new WImageButton(this, Point(416, 100), EventCallback(this, &WRecruit::onHireButton),
                                  String("gui/btn/arrowR_up"), String("gui/btn/arrowR_dn"), true);
    hireButton->pressSound = String(kArrowSound);
    dismissButton = new WImageButton(this, Point(416, 146), EventCallback(this, &WRecruit::onDismissButton),
                                     String("gui/btn/arrowL_up"), String("gui/btn/arrowL_dn"), true);
    dismissButton->pressSound = String(kArrowSound);
    viewButton = new WQELButton(this, Point(437, 63), EventCallback(this, &WRecruit::onViewCharacter),
                                recruitInterfaceText("char_view"), WQELButton::kSmall);
}

// Also done in onClose; this covers a screen destroyed without being closed, and clearing the
// pause twice does no harm.
WRecruit::~WRecruit() { releasePause(); }

void WRecruit::onClose() { releasePause(); }

void WRecruit::releasePause() { worldPause_.set(false); }

void WRecruit::tick() {}

void WRecruit::markSelected(Entity& entity, bool on) {
    // Only the kMarked bit changes and the other flags stay. The cast is needed because the bit
    // operations yield an int.
    entity.mapFlags =
        static_cast<std::uint8_t>(on ? entity.mapFlags | MapEntity::kMarked : entity.mapFlags & ~MapEntity::kMarked);
    // The flag is part of the entity's state, so the change gets a fresh stamp from the world, if
    // there is one.
    if (theWorld != nullptr) entity.changeStamp = theWorld->nextChangeStamp();
}

void WRecruit::onCandidateSelected(EntityHandle candidate) {
    // With 4 members and a maximum of 4 hiring is off. Dismissing is off in any case, since the
    // choice came from the candidates.
    hireButton->setEnabled(memberCount() < maxMembers());
    dismissButton->setEnabled(false);
    showCandidate(candidate);
}

void WRecruit::showCandidate(EntityHandle candidate) {
    portrait->setEntity(candidate);
    Entity* entity = liveEntity(candidate);
    if (entity != nullptr) {
        const Language::EntityKeys keys{entity->getCustomName(), entity->displayName, entity->isActor()};
        nameText->setText(Language::entityName(keys));
        descriptionList->setText(Language::entityDescription(keys));
    } else {
        nameText->setText(String());
        descriptionList->setText(String());
    }
    // The old mark is cleared before the new one is set. In the other order, showing the same
    // candidate twice would leave it unmarked.
    if (Entity* previous = liveEntity(shownCandidate)) markSelected(*previous, false);
    shownCandidate = candidate;
    if (entity != nullptr) markSelected(*entity, true);
}

void WRecruit::selectCandidate(std::int32_t slot) {
    const EntityHandle member = memberAt(slot);
    // An occupied slot shows its member. A press on any other slot hires the listed candidate into
    // the first free position, not the one pressed: with 2 members, pressing slot 5 calls hire(2).
    if (slot >= 0 && slot < memberCount()) {
        showCandidate(member);
        // The choice has moved to the squad, so the list gives up its selection and hiring is
        // switched off with it.
        list->clearSelection(false);
        hireButton->setEnabled(false);
        // A fixed leader in slot 0 can be looked at but not dismissed.
        dismissButton->setEnabled(!(isLeaderFixed() && slot == 0));
        return;
    }
    if (hireButton->isEnabled()) hire(memberCount());
}

void WRecruit::hireSelected() {
    // Read before hiring, since the count may change with it: with 3 members the newcomer is meant
    // for slot 3, and the same number is then used to show them.
    const std::int32_t slot = memberCount();
    hire(slot);
    selectCandidate(slot);
}

void WRecruit::dismissShown() {
    EntityHandle examined;
    for (std::int32_t i = 0; i < slotCount(); ++i) {
        // Kept outside the loop and read before dismiss, so the handle still names the dismissed
        // member after the slots have changed.
        examined = memberAt(i);
        Entity* member = liveEntity(examined);
        if (member != nullptr && (member->mapFlags & MapEntity::kMarked) != 0) {
            dismiss(i);
            break;
        }
    }
    const std::int32_t row = rowOf(examined);
    // Goes to the dismissed member's row in the list, or to the top row when they have none.
    list->selectIndex(row >= 0 ? row : 0, true);
    onListSelect();
}

void WRecruit::onListSelect(WindowEvent*) {
    auto* row = dynamic_cast<WRecruitItem*>(list->getSelected());
    // With no row selected, the details and buttons stay as they are.
    if (row == nullptr) return;
    onCandidateSelected(row->portrait->getEntity());
}

void WRecruit::onItemActivated(WindowEvent*) {
    // A double click or button 2 on a row does whatever the buttons currently allow, with hiring
    // tried first.
    if (hireButton->isEnabled()) {
        hireSelected();
    } else if (dismissButton->isEnabled()) {
        dismissShown();
    }
}

void WRecruit::onDoneButton(ButtonPressEvent*) { finish(); }

void WRecruit::onHireButton(ButtonPressEvent*) { hireSelected(); }

void WRecruit::onDismissButton(ButtonPressEvent*) { dismissShown(); }

void WRecruit::onViewCharacter(ButtonPressEvent*) {
    const auto& open = inGameScreenFactories().character;
    // Does nothing when no character screen is registered or the person shown is no longer alive
    // as an entity.
    if (!open || liveEntity(portrait->getEntity()) == nullptr) return;
    if (WWindow* window = open(this, portrait->getEntity(), kEmbeddedCharacterMode)) window->execute();
}

EntityHandle WRecruit::selectedCandidate() const {
    auto* row = dynamic_cast<WRecruitItem*>(list->getSelected());
    return row != nullptr ? row->portrait->getEntity() : EntityHandle();
}

std::int32_t WRecruit::rowOf(EntityHandle candidate) const {
    // Answered at once, so that an empty handle is not matched with a row whose portrait is empty
    // too.
    if (candidate.isNull()) return -1;
    const std::vector<WListItem*>& rows = list->items();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto* row = dynamic_cast<WRecruitItem*>(rows[i]);
        if (row != nullptr && row->portrait->getEntity() == candidate) return static_cast<std::int32_t>(i);
    }
    return -1;
}

void WRecruit::sortCandidates() {
    // Copied to a local so the comparison captures a plain value and not the whole screen.
    const bool byCost = pointsMode;
    // Dead candidates last, whatever the order. A points game lists the
    // cheapest first: the rows a player sees first are the ones the game's
    // points pay for, and a squad of several is made from the top. Equal
    // prices and ranks keep the order they were offered in.
    std::stable_sort(candidates.begin(), candidates.end(), [byCost](EntityHandle a, EntityHandle b) {
        Entity* first = liveEntity(a);
        Entity* second = liveEntity(b);
        // Handles without a live entity go last. Two of them compare false both ways, which the
        // sort needs to treat them as equal.
        if (first == nullptr || second == nullptr) return first != nullptr && second == nullptr;
        const bool firstAlive = first->isAlive();
        if (firstAlive != second->isAlive()) return firstAlive;
        // A cost of 300 comes before 500; outside a points game the order is reversed on rank, so
        // 4 comes before 2.
        if (byCost) return squadcost::memberCost(*first) < squadcost::memberCost(*second);
        return first->getRank() > second->getRank();
    });
    // The rows are made in the order of candidates, so a new order shows only after a rebuild.
    rebuildList();
}

void WRecruit::rebuildList() {
    std::vector<WListItem*> rows;
    rows.reserve(candidates.size());
    for (EntityHandle candidate : candidates) {
        rows.push_back(new WRecruitItem(candidate, pointsMode, EventCallback(this, &WRecruit::onListSelect),
                                        EventCallback(this, &WRecruit::onItemActivated)));
    }
    // The view stays to the pixel: a hire or a sort must not move the rows under the pointer.
    const std::int32_t scrolled = list->getScrollOffset();
    // Read before setItems replaces the rows. The selection is kept by row number, not by person:
    // row 3 is selected again, whoever stands there now.
    const std::int32_t selected = list->getSelectedIndex();
    list->setItems(rows);
    list->setScrollOffset(scrolled);
    list->selectIndex(selected, false);
}
