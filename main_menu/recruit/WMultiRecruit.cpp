/*
 * Runs the screen on which a player of a network game picks a squad within a member limit and,
 * when the game sets points, a budget. Membership is kept twice, in the squad array and as each
 * entity's squad position, and refreshSquad() brings the two back in line after every hire or
 * dismissal before it rebuilds the candidates. Each tick polls the session and checks the
 * deadline. Done, exit, time-out and a lost session all finish in end(), which removes the offered
 * characters from the World and closes with the result.
 */
#include "main_menu/recruit/WMultiRecruit.h"

#include <algorithm>

#include "common/Language.h"
#include "common/WQELButton.h"
#include "common/WQELControls.h"
#include "common/WQELMessageBox.h"
#include "common/WQELStatus.h"
#include "common/WQELText.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WDialog.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WText.h"
#include "engine/style/Style.h"
#include "engine/time/Clock.h"
#include "engine/time/TimeManager.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/WPortrait.h"
#include "game/net/Client.h"
#include "game/net/SessionScreens.h"
#include "game/net/SquadCost.h"
#include "game/world/World.h"

namespace {

constexpr const char* kChatSound = "sound/game/guiChat.wav";
/// The description makes room for the cost line below it.
constexpr std::int32_t kDescriptionShortening = 12;

String squadScreenText(const char* key) { return Language::interfaceTexts.lookup(String(key)); }

/// "%d pts" with the interface's word for points.
String pointsLine(std::int64_t points) {
    String text;
    text.format("%lld %s", static_cast<long long>(points), squadScreenText("name_points").c_str());
    return text;
}

}  // namespace

// One set of hooks shared by all instances of the screen. A hook that is set replaces the modal
// box that would otherwise ask or report.
WMultiRecruit::Prompts& WMultiRecruit::prompts() {
    static Prompts hooks;
    return hooks;
}

// The member limit is clamped for the base class as in maxMembers(), so a setting of 0 still gives
// one slot. Points mode is on only when the game's points are above 0.
WMultiRecruit::WMultiRecruit(WWindow* parent, Client& client)
    : WRecruit(parent, client, client.settings.gamePoints > 0, String(kBackground),
               std::clamp(client.settings.maxSquadMembers, 1, kSlots)),
      client_(client) {
    for (EntityHandle candidate : client.availableCharacters) {
        Entity* entity = liveEntity(candidate);
        if (entity == nullptr) continue;
        // A position of 0 or more means "in the squad" throughout this class, so every offered
        // character starts at -1.
        entity->setSquadPosition(-1);
        offered.push_back(candidate);
    }
    exitButton = new WQELButton(this, Point(470, 555), EventCallback(this, &WMultiRecruit::onExit),
                                squadScreenText("genericGui_exit"), WQELButton::kSmall);
    customCharsBox = new WQELCheckBox(this, Point(200, 62), EventCallback(this, &WMultiRecruit::onCustomCharsToggled),
                                      squadScreenText("custom_chars"), false);
    // A hidden box stays unchecked, so the list then offers template characters only.
    if (!client.settings.customChars) customCharsBox->hide();
    timerText = new WQELLargeText(this, Rect(650, 20, 750, 40), String(), 0);
    // Every machine counts the host's time: the settings came from the server.
    selectDue = now() + std::int64_t{client.settings.squadSelectTime} * 1000;

    const Rect description = descriptionList->rect();
    descriptionList->setRect(
        Rect(description.left, description.top, description.right, description.bottom - kDescriptionShortening));
    auto* separator = new WBackground(this, Rect(425, 436, 575, 437));
    if (style() != nullptr) separator->setColor(style()->color_qelText);
    costText = new WQELText(this, Rect(427, 439, 574, 449), String(), 0);
    pointsText = new WQELText(this, Rect(640, 70, 740, 80), String(), 0);
    // Above Done: why it cannot be pressed while the squad costs too much.
    overPointsText = new WQELText(this, Rect(560, 540, 790, 552), String(), 0);
    new WQELMediumText(this, Rect(444, 505, 535, 539), squadScreenText("gameSetupChatTitle"), 1);
    chatEntry =
        new WQELEditBox(this, Rect(547, 515, 750, 530), String(), EventCallback(this, &WMultiRecruit::onChatEntered));
    chatList = new WTextList(this, Rect(30, 500, 415, 585), style() != nullptr ? style()->font_console : nullptr);
    if (style() != nullptr) chatList->setColor(style()->color_consoleGreen, false);
    chatList->setVerticalCentre(false);
    chatList->setText(client.chatLog, 2);

    showTimeLeft();
    // Doubles as the first fill of the list. It has to come last, because it reaches
    // refreshSquad(), which writes to the buttons and texts created above.
    onCustomCharsToggled();
}

WMultiRecruit::~WMultiRecruit() = default;

// The client's own clock wins when it is set. The deadline and every later comparison go through
// here, so they share one time base.
std::int64_t WMultiRecruit::now() const { return client_.clock ? client_.clock() : currentTimeMs(); }

bool WMultiRecruit::isTemplateCharacter(EntityHandle candidate) { return isMultiplayerCharacter(candidate); }

// Part seconds are cut off: 90500 ms left gives 90, shown as 1:30. The display can therefore read
// 0:00 for up to a second before tick() sees the deadline pass.
std::int64_t WMultiRecruit::secondsLeft() const { return std::max<std::int64_t>(0, (selectDue - now()) / 1000); }

void WMultiRecruit::showTimeLeft() {
    const std::int64_t left = secondsLeft();
    String text;
    text.format("%lld:%02lld", static_cast<long long>(left / 60), static_cast<long long>(left % 60));
    timerText->setText(text);
}

// Counts up to the first slot without a live entity. This equals the number of members only while
// the squad has no gaps, which refreshSquad() ensures.
std::int32_t WMultiRecruit::memberCount() {
    for (std::int32_t i = 0; i < kSlots; ++i) {
        if (liveEntity(squad[static_cast<std::size_t>(i)]) == nullptr) return i;
    }
    return kSlots;
}

EntityHandle WMultiRecruit::memberAt(std::int32_t slot) {
    if (slot < 0 || slot >= kSlots) return EntityHandle();
    return squad[static_cast<std::size_t>(slot)];
}

std::int32_t WMultiRecruit::maxMembers() { return std::clamp(client_.settings.maxSquadMembers, 1, kSlots); }

// Recomputed from the live members on each call, so no running total can drift. The result may be
// negative, which updateButtons() and finish() check for.
std::int64_t WMultiRecruit::pointsLeft() {
    std::int64_t left = client_.settings.gamePoints;
    for (EntityHandle member : squad)
        if (Entity* entity = liveEntity(member)) left -= squadcost::memberCost(*entity);
    return left;
}

// Without points mode everything is affordable, even a handle with no live entity, so callers have
// to check for that themselves.
bool WMultiRecruit::affordable(EntityHandle candidate) {
    Entity* entity = liveEntity(candidate);
    return !pointsMode || (entity != nullptr && squadcost::memberCost(*entity) <= pointsLeft());
}

// A member can only be dismissed and a non-member only hired. Hiring also needs a free place and
// enough points left.
void WMultiRecruit::onCandidateSelected(EntityHandle candidate) {
    Entity* entity = liveEntity(candidate);
    const bool member = entity != nullptr && entity->getSquadPosition() >= 0;
    hireButton->setEnabled(!member && memberCount() < maxMembers() && affordable(candidate));
    dismissButton->setEnabled(member);
    showCandidate(candidate);
}

// The cost line is cleared when there is no cost to show, so the previous candidate's figure does
// not linger.
void WMultiRecruit::showCandidate(EntityHandle candidate) {
    WRecruit::showCandidate(candidate);
    Entity* entity = liveEntity(candidate);
    if (client_.settings.gamePoints >= 1 && entity != nullptr)
        costText->setText(pointsLine(squadcost::memberCost(*entity)));
    else
        costText->setText(String());
}

void WMultiRecruit::hire(std::int32_t slot) {
    const EntityHandle chosen = selectedCandidate();
    Entity* entity = liveEntity(chosen);
    if (entity == nullptr) return;
    const std::int32_t position = entity->getSquadPosition();
    // The position alone is not enough: the slot must also hold this very character before it is
    // taken out.
    if (position >= 0 && position < kSlots && squad[static_cast<std::size_t>(position)] == chosen) {
        // Hiring a member again takes it out: the row toggles membership.
        squad[static_cast<std::size_t>(position)] = EntityHandle();
        entity->setSquadPosition(-1);
    } else {
        // The squad's limit and the game's points hold whatever asks: the hire
        // button is not the only way in.
        if (slot < 0 || slot >= maxMembers()) return;
        if (pointsMode) {
            Entity* replaced = liveEntity(squad[static_cast<std::size_t>(slot)]);
            // Whoever stands in the slot gives back their cost. With 50 points left and a member
            // of 100 in the slot, a candidate of 150 still fits and one of 151 is turned away.
            const std::int64_t freed = replaced != nullptr ? squadcost::memberCost(*replaced) : 0;
            if (squadcost::memberCost(*entity) > pointsLeft() + freed) return;
        }
        // The replaced character must lose its position, or its row would stay greyed and count as
        // a member's.
        if (Entity* replaced = liveEntity(squad[static_cast<std::size_t>(slot)])) replaced->setSquadPosition(-1);
        squad[static_cast<std::size_t>(slot)] = chosen;
        entity->setSquadPosition(slot);
    }
    // Closes gaps as well: a hire into slot 3 of a squad of two ends up in slot 2.
    refreshSquad();
}

void WMultiRecruit::dismiss(std::int32_t slot) {
    if (slot < 0 || slot >= kSlots) return;
    if (Entity* member = liveEntity(squad[static_cast<std::size_t>(slot)])) member->setSquadPosition(-1);
    squad[static_cast<std::size_t>(slot)] = EntityHandle();
    refreshSquad();
}

// Packs the live members to the front in their order, renumbers them, then rebuilds everything
// that depends on the squad. Finished squads rely on the packing, since slot 0 is tested to see
// whether there is any member at all.
void WMultiRecruit::refreshSquad() {
    std::size_t next = 0;
    for (std::size_t i = 0; i < squad.size(); ++i) {
        Entity* member = liveEntity(squad[i]);
        if (member == nullptr) continue;
        const EntityHandle handle = squad[i];
        // Cleared before the handle is written to its new place, so a member that does not move is
        // simply put back. For A, empty, B the third step empties slot 2 and writes B to slot 1.
        squad[i] = EntityHandle();
        squad[next] = handle;
        member->setSquadPosition(static_cast<std::int32_t>(next));
        ++next;
    }
    // Handles whose entity is gone were skipped above and may still sit behind the last member;
    // this empties those slots.
    for (; next < squad.size(); ++next) squad[next] = EntityHandle();
    // The points count down as members are taken.
    pointsText->setText(pointsLine(pointsLeft()));

    updateButtons();

    const bool custom = customCharsBox->isChecked();
    candidates.clear();
    for (EntityHandle each : offered) {
        // Keeps one of the two sets: with the box unchecked the template characters, with it
        // checked the others. Members stay listed, so they can be selected and dismissed.
        if (liveEntity(each) != nullptr && isTemplateCharacter(each) != custom) candidates.push_back(each);
    }
    sortCandidates();
    markRows();
}

// Greys the rows of members and marks those of non-members that cost more than the points left. It
// depends on positions and points, so it runs after both are settled.
void WMultiRecruit::markRows() {
    for (WListItem* item : list->items()) {
        auto* row = dynamic_cast<WRecruitItem*>(item);
        Entity* entity = row != nullptr ? liveEntity(row->portrait->getEntity()) : nullptr;
        if (entity == nullptr) continue;
        const bool taken = entity->getSquadPosition() >= 0;
        row->portrait->greyed = taken;
        // What the points left cannot pay for: the hire button stays closed on it.
        row->portrait->marked = !taken && pointsMode && squadcost::memberCost(*entity) > pointsLeft();
    }
}

// Applies the rules of onCandidateSelected() to the current selection, for changes that did not
// come from a click on a row. Done needs a live member in slot 0, which the packed squad has
// whenever it has any.
void WMultiRecruit::updateButtons() {
    Entity* selected = liveEntity(selectedCandidate());
    const bool member = selected != nullptr && selected->getSquadPosition() >= 0;
    hireButton->setEnabled(selected != nullptr && !member && memberCount() < maxMembers() &&
                           affordable(selectedCandidate()));
    dismissButton->setEnabled(member);
    // The server refuses a squad above the points: it is stopped here, with the reason.
    const bool overPoints = pointsMode && pointsLeft() < 0;
    doneButton->setEnabled(liveEntity(squad[0]) != nullptr && !overPoints);
    overPointsText->setText(overPoints ? squadScreenText("squad_overPoints") : String());
}

// The box already shows its new state here, so a checked box means the template list is the one
// being left. Its scroll position and selected row are saved before refreshSquad() changes the
// candidates, and those of the other set are restored after it.
void WMultiRecruit::onCustomCharsToggled(Event*) {
    const bool custom = customCharsBox->isChecked();
    // The set the list showed until now keeps its place.
    (custom ? savedTemplateTop : savedCustomTop) = list->getTopIndex();
    (custom ? savedTemplateSelection : savedCustomSelection) = list->getSelectedIndex();
    refreshSquad();
    const std::int32_t selection = custom ? savedCustomSelection : savedTemplateSelection;
    list->setTopIndex(custom ? savedCustomTop : savedTemplateTop);
    if (selection >= 0)
        list->selectIndex(selection, false);
    else
        list->clearSelection(false);
    // The restored row may hold a member: its buttons are a member's.
    updateButtons();
    showCandidate(selectedCandidate());
}

void WMultiRecruit::finish() {
    // The same conditions that enable Done are tested again, so a call by another way cannot hand
    // over an empty squad or one above the points.
    if (liveEntity(squad[0]) == nullptr || (pointsMode && pointsLeft() < 0)) return;
    // The members have to reach the client before end(), which removes their entities from the
    // World.
    for (EntityHandle member : squad) {
        if (liveEntity(member) != nullptr) client_.addCharacterBlob(member);
    }
    end(kChosen);
}

// Leaves only on a yes, from the hook if one is set or else from the modal box.
void WMultiRecruit::onExit(Event*) {
    const Prompts& asks = prompts();
    // The game goes on with this player in it, watching: the question says so.
    const String question = Language::interfaceTexts.Find(String("squad_leaveWatch"));
    const bool leave = asks.confirm ? asks.confirm(this, question)
                                    : qelMessageBox(this, question, qelbox::kYes | qelbox::kNo) == qelbox::kYes;
    if (leave) end(kLeft);
}

void WMultiRecruit::onTimeOut() {
    // The event was posted to the queue, and the screen may have ended before it is delivered.
    if (ended_) return;
    const Prompts& asks = prompts();
    if (asks.error)
        asks.error(this, String("squad_outOfTime"));
    else
        qelErrorBox(this, squadScreenText("squad_outOfTime"));
    // Not left in the World as they would be on a plain close: nothing of the
    // screen may reach the mission.
    end(kLeft);
}

// The one way out of the screen. The flag is set before anything is torn down, so a second call
// made on the way returns at once and the first result stands.
void WMultiRecruit::end(std::int32_t result) {
    if (ended_) return;
    ended_ = true;
    discardAll();
    close(result);
}

// Takes the selection mark off the shown character while it is still live, then removes every
// offered one. Squad members were picked from the offered set, so they go too. The handles in the
// squad, the lists and the portrait are dropped so that none refers to a removed entity.
void WMultiRecruit::discardAll() {
    if (Entity* shown = liveEntity(shownCandidate)) markSelected(*shown, false);
    shownCandidate = EntityHandle();
    squad.fill(EntityHandle());
    for (EntityHandle each : offered) {
        if (Entity* entity = liveEntity(each)) entity->remove();
    }
    offered.clear();
    candidates.clear();
    list->setItems({});
    portrait->setEntity(EntityHandle());
}

void WMultiRecruit::tick() {
    WRecruit::tick();
    if (ended_) return;
    // Nothing else takes the session's messages while the squad is chosen.
    client_.pollSession();
    // Polling may have revealed that the session is over. The screen then closes as if the player
    // had left, without a question.
    if (client_.isClosing() || !client_.lostSessionKey.empty()) {
        end(kLeft);
        return;
    }
    showTimeLeft();
    if (timeUp_ || now() < selectDue) return;
    // The deadline stays passed on every later frame, so this flag keeps the event from being
    // posted more than once.
    timeUp_ = true;
    // The time-out's box runs modally: from the event queue, where frames go
    // on under it, not from within this frame's tick.
    TimerTickEvent fired;
    EventCallback(this, &WMultiRecruit::onSelectTimer).post(&fired);
}

void WMultiRecruit::onSelectTimer(Event*) { onTimeOut(); }

// Shows the ready-made line only; the other arguments are not used.
void WMultiRecruit::onChatMessage(std::int32_t, const String&, const String& line, bool) {
    controls::playSound(String(kChatSound));
    chatList->setText(line, 2);
}

void WMultiRecruit::onChatEntered(TextChangedEvent* event) {
    // The text is taken before the entry is cleared below; without an event it comes from the
    // entry itself.
    const String text = event != nullptr ? event->text : chatEntry->text();
    chatEntry->setText(String());
    // Commit key 1 puts the entry straight back into editing, so the player can type the next line
    // without another click.
    if (event != nullptr && event->commitKey == 1) chatEntry->startEditing();
    // An empty line clears the entry but sends nothing.
    if (!text.empty()) client_.sendChat(text, 0, EntityHandle());
}

// Installs the factories that open the wait screen and this screen. The root window is asked for
// on each call, not at registration, so it need not exist yet.
void registerMultiRecruitScreen(std::function<WWindow*()> root) {
    // The squad list takes a while to load: the wait screen shows meanwhile.
    clientScreenFactories().progressWindow = [root](Client&) -> std::unique_ptr<Status> {
        WWindow* parent = root ? root() : nullptr;
        if (parent == nullptr) return nullptr;
        return std::unique_ptr<Status>(new WQELStatus(parent));
    };
    // The first factory copied root, so it can be moved here; the other way round that copy would
    // be made from a moved-from function.
    clientScreenFactories().multiRecruit = [root = std::move(root)](Client& client) -> std::int32_t {
        WWindow* parent = root ? root() : nullptr;
        // With no window to open on, the answer is the same as when the player leaves.
        if (parent == nullptr) return WMultiRecruit::kLeft;
        return (new WMultiRecruit(parent, client))->execute();
    };
}
