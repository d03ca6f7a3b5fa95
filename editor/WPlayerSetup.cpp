/*
 * Two dialogs that edit the players of the World and the entities controlling them. In the player
 * dialog, selectedPlayer_ is an index into theWorld->players shared by the handlers; an edit
 * checks it, writes to the World and calls refill, which rebuilds the list and loads the controls
 * from the selected player. The AI button passes that player's controller handle to the second
 * dialog. That one turns the entity's properties into rows and hands each changed row back to the
 * entity, resolving the handle every time instead of keeping a pointer.
 */
#include "editor/WPlayerSetup.h"

#include <algorithm>

#include "common/ToolBarParam.h"
#include "editor/MissionTextKeys.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WPullDown.h"
#include "engine/gui/WText.h"
#include "game/entity/Entity.h"
#include "game/gui/widgets/WToolBar.h"
#include "game/world/World.h"

namespace {

constexpr std::int32_t kPlayerItemHeight = 18;

// The number is the zero-based place in the World's list, giving rows like "1. Anna (Human)".
// Other control types get no suffix.
String playerRowText(std::size_t index, const Player& player) {
    String row;
    row.format("%d. %s", static_cast<int>(index), player.name.c_str());
    if (player.controlType == Player::Computer) row += String(" (Computer)");
    if (player.controlType == Player::Human) row += String(" (Human)");
    return row;
}

/// The live entity the handle names; null for a stale handle or the null entity.
Entity* liveController(EntityHandle& handle) {
    if (theWorld == nullptr) return nullptr;
    Entity* entity = handle.resolve();
    return entity != nullptr && entity != theWorld->getNullEntity() ? entity : nullptr;
}

}  // namespace

// ---- Player Setup --------------------------------------------------------------------

WPlayerSetup::WPlayerSetup(WWindow* parent, const Rect& rect) : WDialog(parent, rect, String("Player Setup")) {
    // The controls form a column 100 wide, measured from the right edge, and the list takes the
    // rest: at a width of 400 the column spans 290 to 390.
    const std::int32_t w = width();
    const std::int32_t h = height();
    playerList_ = new WListBox(this, Rect(10, 30, w - 120, h - 10));
    new WText(this, Rect(w - 110, 30, w - 10, 50), String("Name:"), 0);
    nameBox_ = new WEditBox(this, Rect(w - 110, 50, w - 10, 70), String(), EventCallback(this, &WPlayerSetup::onName));
    new WText(this, Rect(w - 110, 80, w - 10, 100), String("Type:"), 0);
    typeList_ = new WPullDownList(this, Rect(w - 110, 100, w - 10, 120), EventCallback(this, &WPlayerSetup::onType));
    // The position is the control type itself: onType passes the index to setControlType and
    // refill selects by it. The number of entries must agree with kChoosableTypes.
    typeList_->setEntries({String("Disabled"), String("Computer"), String("Human")});
    new WText(this, Rect(w - 110, 130, w - 10, 150), String("Team:"), 0);
    teamBox_ = new WIntBox(this, Rect(w - 110, 150, w - 10, 170), 0, EventCallback(this, &WPlayerSetup::onTeam));
    teamNameText_ = new WText(this, Rect(w - 110, 170, w - 10, 185), String(), 0);
    setupAiButton_ = new WButton(this, Rect(w - 110, 200, w - 10, 220), EventCallback(this, &WPlayerSetup::onSetupAi),
                                 String("Setup AI..."));
    new WButton(this, Rect(w - 110, h - 100, w - 10, h - 80), EventCallback(this, &WPlayerSetup::onAdd), String("Add"));
    new WButton(this, Rect(w - 110, h - 70, w - 10, h - 50), EventCallback(this, &WPlayerSetup::onRemove),
                String("Remove"));
    new WButton(this, Rect(w - 110, h - 30, w - 10, h - 10), EventCallback(this, &WWindow::closeCancel), String("Ok"));
    // Comes after all the controls exist, since it fills them.
    refill();
}

WPlayerSetup::~WPlayerSetup() = default;

void WPlayerSetup::draw(DrawContext& context) {
    WDialog::draw(context);
    missiondialogs::drawFrameAround(*this, context, playerList_->rect());
}

void WPlayerSetup::refill() {
    // Read before the items are replaced and put back afterwards, so an edit does not scroll the
    // list away from the user.
    const std::int32_t top = playerList_->getTopIndex();
    // The rows are allocated here and handed over in setItems; this method neither keeps nor
    // deletes them.
    std::vector<WListItem*> items;
    const std::int32_t count = theWorld != nullptr ? static_cast<std::int32_t>(theWorld->players.size()) : 0;
    for (std::int32_t i = 0; i < count; ++i)
        items.push_back(
            new WStdItem(Point(0, kPlayerItemHeight), nullptr,
                         playerRowText(static_cast<std::size_t>(i), theWorld->players[static_cast<std::size_t>(i)]),
                         EventCallback(this, &WPlayerSetup::onPlayerChosen), EventCallback(), true, 0, false));
    playerList_->setItems(items);
    // Repairs an index that fell out of range, for instance -1 from a list with nothing chosen.
    // With no players it still ends as 0, so the handlers have to compare it with the list size
    // themselves.
    if (selectedPlayer_ < 0 || selectedPlayer_ >= count) selectedPlayer_ = 0;
    playerList_->selectIndex(selectedPlayer_, false);
    playerList_->setTopIndex(top);
    // Without players there is no element to read below; the controls keep what they showed.
    if (count == 0) return;

    const Player& player = theWorld->players[static_cast<std::size_t>(selectedPlayer_)];
    nameBox_->setText(player.name);
    if (player.controlType >= 0 && player.controlType < kChoosableTypes)
        typeList_->setSelectedIndex(player.controlType);
    else
        typeList_->label()->setText(String());  // a remote player: the list cannot name it
    const std::int32_t team = player.info.team;
    teamBox_->setValue(team);
    // A team read from a file may lie past the nine the World has.
    teamNameText_->setText(team >= 0 && static_cast<std::size_t>(team) < theWorld->teams.size()
                               ? theWorld->teams[static_cast<std::size_t>(team)].name
                               : String());
    // The controller can be edited only for a computer player, so the button follows the type.
    if (player.controlType == Player::Computer)
        setupAiButton_->show();
    else
        setupAiButton_->hide();
    invalidate();
}

void WPlayerSetup::onPlayerChosen(WindowEvent* event) {
    (void)event;
    // May be -1 when no row is chosen; refill turns that into 0 before the index is used.
    selectedPlayer_ = playerList_->getSelectedIndex();
    refill();
}

void WPlayerSetup::onName(TextChangedEvent* event) {
    // The cast lets one comparison refuse both a negative index, which becomes huge, and one past
    // the end. In an empty World, index 0 fails too, as 0 >= 0.
    if (event == nullptr || theWorld == nullptr ||
        static_cast<std::size_t>(selectedPlayer_) >= theWorld->players.size())
        return;
    // The event's text: a refill between the edit and its delivery resets the box.
    theWorld->players[static_cast<std::size_t>(selectedPlayer_)].name = event->text;
    // The row shows the name as well, so the list has to be rebuilt.
    refill();
}

void WPlayerSetup::onType(WindowEvent* event) {
    (void)event;
    // Negative when the list has nothing chosen, in which case the player's type is left alone.
    const std::int32_t type = typeList_->getSelectedIndex();
    if (theWorld == nullptr || type < 0 || static_cast<std::size_t>(selectedPlayer_) >= theWorld->players.size())
        return;
    theWorld->players[static_cast<std::size_t>(selectedPlayer_)].setControlType(type);
    refill();
}

void WPlayerSetup::onTeam(TextChangedEvent* event) {
    if (event == nullptr || theWorld == nullptr ||
        static_cast<std::size_t>(selectedPlayer_) >= theWorld->players.size())
        return;
    // Clamped before the narrowing below, where -1 would otherwise turn into 65535. An entry of 12
    // is stored as 8 and one of -3 as 0; refill then shows the stored value in the box.
    const std::int32_t team = std::max(std::min(event->intValue, kHighestTeam), 0);
    theWorld->players[static_cast<std::size_t>(selectedPlayer_)].info.team = static_cast<std::uint16_t>(team);
    refill();
}

void WPlayerSetup::onAdd(ButtonPressEvent* event) {
    (void)event;
    if (theWorld == nullptr) return;
    Player player;
    // The count is taken before the addition: with three players, the new name gets the number 3.
    // The selection stays where it was.
    player.name = missiondialogs::numbered("Player ", static_cast<std::int32_t>(theWorld->players.size()));
    theWorld->addPlayer(player);
    refill();
}

void WPlayerSetup::onRemove(ButtonPressEvent* event) {
    (void)event;
    // Players 0 and 1 cannot be removed, which also keeps player 0 there to inherit the entities.
    if (theWorld == nullptr || selectedPlayer_ < kFixedPlayers) return;
    const std::int32_t removed = selectedPlayer_;
    // Entities refer to their player by index, so they must follow the shift in the list. Removing
    // player 2 of 0 to 4 gives its entities to 0 and turns 3 into 2 and 4 into 3, while 0 and 1
    // stay. Slots without an entity are skipped.
    for (std::size_t i = 1; i < theWorld->table().size(); ++i) {
        Entity* entity = theWorld->lookup(theWorld->handleOfSlot(i));
        if (entity == nullptr || entity == theWorld->getNullEntity()) continue;
        if (entity->playerIndex == removed)
            entity->playerIndex = 0;
        else if (entity->playerIndex > removed)
            --entity->playerIndex;
    }
    theWorld->removePlayer(removed);
    const std::int32_t count = static_cast<std::int32_t>(theWorld->players.size());
    // Selects the player that moved into the freed place, or the last one: removing index 4 of
    // five leaves four, so min(4, 3) = 3. The lower bound keeps the index from going negative.
    selectedPlayer_ = std::max(std::min(removed, count - 1), 0);
    refill();
}

void WPlayerSetup::onSetupAi(ButtonPressEvent* event) {
    (void)event;
    // The check guards the element access below. The dialog receives its own copy of the handle,
    // not a reference into the player list.
    if (theWorld == nullptr || static_cast<std::size_t>(selectedPlayer_) >= theWorld->players.size()) return;
    // A closed dialog is deleted by the window manager.
    auto* setup = new WControllerSetup(getRoot(), Rect(100, 100, 400, 500),
                                       theWorld->players[static_cast<std::size_t>(selectedPlayer_)].controller);
    setup->execute();
}

// ---- Controller Setup ------------------------------------------------------------------

WControllerSetup::WControllerSetup(WWindow* parent, const Rect& rect, EntityHandle controller)
    : WDialog(parent, rect, String("Controller Setup")), controller_(controller) {
    const std::int32_t w = width();
    const std::int32_t h = height();
    new WButton(this, Rect(w - 110, h - 25, w - 10, h - 5), EventCallback(this, &WWindow::closeCancel), String("Ok"));
    propertyBar_ =
        new WToolBar(this, Rect(6, 30, w - 6, h - 30), EventCallback(this, &WControllerSetup::onRowChanged), true);
    std::vector<ToolBarParam> rows;
    // With no live controller the rows stay empty and the bar shows nothing. They go to the bar in
    // the order describe gave them, because onRowChanged hands the bar's row index back to the
    // entity.
    if (Entity* entity = liveController(controller_)) entity->describe(rows, true);
    propertyBar_->setParameters(rows, false);
}

WControllerSetup::~WControllerSetup() = default;

void WControllerSetup::draw(DrawContext& context) {
    // The base dialog is drawn first so that the frame around the rows lies on top of it.
    WDialog::draw(context);
    missiondialogs::drawFrameAround(*this, context, propertyBar_->rect());
}

void WControllerSetup::onRowChanged(ToolBarParamChangedEvent* event) {
    // Resolved anew for each change, as the entity may have gone since the dialog opened; the edit
    // is then dropped.
    Entity* entity = liveController(controller_);
    if (event == nullptr || entity == nullptr) return;
    // Only fills the argument applyProperty takes; nothing reads it afterwards.
    ToolBarParam previous;
    entity->applyProperty(event->index, event->param, previous, true);
}
