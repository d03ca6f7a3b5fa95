/*
 * Shows the premade characters of the campaign one at a time and starts the campaign with the one
 * chosen, modified or newly made. The candidates are real entities in a freshly made World, and an
 * index into their list decides what refresh() writes into the widgets. Creating and modifying run
 * a character window on top and act on its result, and accepting leads into startCampaign. The
 * ways out of the screen first remove the entities it made, so that none stays behind unused.
 */
#include "main_menu/WCharacterSelection.h"

#include <algorithm>

#include "campaign/Campaign.h"
#include "common/FrontEndState.h"
#include "common/Language.h"
#include "common/WQELButton.h"
#include "common/WQELText.h"
#include "engine/display/DrawContext.h"
#include "engine/exception/Exception.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WDialog.h"
#include "engine/gui/WPicture.h"
#include "engine/gui/WText.h"
#include "engine/style/Style.h"
#include "game/core/CharacterSheet.h"
#include "game/core/GameData.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/gui/character/WCharacter.h"
#include "game/net/Client.h"
#include "game/world/World.h"
#include "main_menu/StartingKit.h"
#include "main_menu/WEndScreen.h"
#include "main_menu/WMainMenu.h"
#include "main_menu/WSingleMain.h"

namespace {

constexpr const char* kSelectionBackground = "gui/back/sel_char";
constexpr const char* kArrowSound = "sound/game/BUTN_Arrow.wav";
constexpr const char* kCoverFill = "gui/back/game_bar_fill.png";
constexpr std::int32_t kCampaignLoop = 3;
// The traits a player chooses come first in the table; the racial and state flags after them are no choice.
constexpr int kChoosableTraits = 27;

String selectionText(const char* key) { return Language::interfaceTexts.Find(String(key)); }
String selectionGameText(const String& key) { return Language::gameTexts.Find(key); }

// Both name and description are looked up with these keys, so a change to the custom name or
// displayName can change the texts shown.
Language::EntityKeys selectionKeys(Entity& character) {
    return Language::EntityKeys{character.getCustomName(), character.displayName, character.isActor()};
}

Color selectionColour(const ColorVector& colour) {
    const auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return Color(byte(colour.b), byte(colour.g), byte(colour.r), 255);
}

/// The character shown: the candidate, or the World's null entity.
Entity* shownCharacter(EntityHandle handle) {
    if (Entity* live = liveEntity(handle)) return live;
    return theWorld != nullptr ? theWorld->getNullEntity() : nullptr;
}

}  // namespace

// The order matters: the widgets must exist before refresh() writes to them, and the World is
// recreated before the candidates are made, so that they belong to the new one.
WCharacterSelection::WCharacterSelection(WWindow* parent) : WWindow(parent, Rect(0, 0, 800, 600)) {
    picture = imageFormatManager().getImage(String(kSelectionBackground), false);
    buildWidgets();
    World::recreate();
    if (theCampaign != nullptr) {
        for (const String& path : theCampaign->prefabs) {
            const EntityHandle made = createEntityFromFile(path, -1);
            // A prefab that could not be made is left out, so a position in candidates need not
            // match the one in the campaign's list.
            if (liveEntity(made) != nullptr) candidates.push_back(made);
        }
    }
    index = 0;
    refresh();
    focus();
}

WCharacterSelection::~WCharacterSelection() = default;

// The next screen is opened on this window. Without a front-end root the parent of this screen
// serves instead.
WWindow* WCharacterSelection::guiRoot() {
    return frontEndState().guiRoot != nullptr ? frontEndState().guiRoot : parent();
}

void WCharacterSelection::buildWidgets() {
    const Style* look = style();
    Font* normal = look != nullptr ? look->font_normal : nullptr;
    selectButton = new WQELButton(this, Point(113, 396), EventCallback(this, &WCharacterSelection::startCampaign),
                                  selectionText("charSelectMenu_select"), WQELButton::kMedium);
    newButton = new WQELButton(this, Point(113, 524), EventCallback(this, &WCharacterSelection::onNewCharacter),
                               selectionText("charSelectMenu_new"), WQELButton::kMedium);
    modifyButton = new WQELButton(this, Point(526, 396), EventCallback(this, &WCharacterSelection::onModify),
                                  selectionText("charSelectMenu_modify"), WQELButton::kMedium);
    backButton = new WQELButton(this, Point(526, 524), EventCallback(this, &WCharacterSelection::onBack),
                                selectionText("genericGui_back"), WQELButton::kMedium);
    // Below the foot of the 472-pixel character window, which would cut it.
    titleText = new WQELLargeText(this, Rect(212, 478, 589, 500), selectionText("charSelectMenu_title"), 2);
    previousButton = new WImageButton(this, Point(363, 405), EventCallback(this, &WCharacterSelection::onPrevious),
                                      String("gui/btn/arrowL_up"), String("gui/btn/arrowL_dn"), true);
    nextButton = new WImageButton(this, Point(413, 405), EventCallback(this, &WCharacterSelection::onNext),
                                  String("gui/btn/arrowR_up"), String("gui/btn/arrowR_dn"), true);
    previousButton->pressSound = kArrowSound;
    nextButton->pressSound = kArrowSound;

    characterPicture = new WPicture(this, Rect(60, 40, 485, 340), String());
    characterPicture->tinted = true;
    characterPicture->transparent = true;
    // Two lists the screen never fills.
    new WTextList(this, Rect(360, 50, 475, 350), normal);
    new WTextList(this, Rect(490, 50, 530, 330), normal);
    storyList = new WTextList(this, Rect(550, 50, 730, 330), normal);
    nameText = new WQELText(this, Rect(378, 50, 528, 62), String(), 0);

    for (std::int32_t i = 0; i < kStatRows; ++i) {
        // Rows are 12 pixels high from y = 87, so row 3 stands at 123. The derived rows begin at
        // 190: eight rows end at 183 and fit above them, a ninth would run into them.
        const std::int32_t y = 87 + 12 * i;
        const auto slot = static_cast<std::size_t>(i);
        new WQELText(this, Rect(300, y, 430, y + 12), selectionGameText(String("name_") + Stats::names[i]), 1);
        statValues[slot] = new WQELText(this, Rect(435, y, 455, y + 12), String(), 1);
        statRates[slot] = new WQELText(this, Rect(467, y, 542, y + 12), String(), 0);
    }
    for (std::int32_t j = 0; j < kDerivedRows; ++j) {
        const std::int32_t y = 190 + 12 * j;
        const auto slot = static_cast<std::size_t>(j);
        // Unlike the stat labels, these are kept, since the skills and traits named here differ
        // from character to character.
        derivedLabels[slot] = new WQELText(this, Rect(348, y, 473, y + 12), String(), 1);
        derivedValues[slot] = new WQELText(this, Rect(480, y, 530, y + 12), String(), 0);
    }
}

void WCharacterSelection::draw(DrawContext& context) {
    if (picture) {
        context.drawImage(picture.get(), Point(0, 0), nullptr, nullptr);
        return;
    }
    // Without the background image the screen is filled with the style's window colour, or with
    // black when there is no style.
    const Style* look = style();
    const ColorVector fill = look != nullptr ? look->color_windowFill : ColorVector::black;
    context.rect(Rect(0, 0, width(), height()), selectionColour(fill), 1, nullptr);
}

// Closing leads to the main menu, while the Back button leads to the single player menu.
void WCharacterSelection::tryClose(std::int32_t) {
    if (!canClose()) return;
    removeCandidates();
    new WMainMenu(guiRoot());
}

// Entities that are already gone are skipped, and the handles are cleared, so a second call does
// nothing. madeCharacter_ is set only while the creation window runs, which lets a quit at that
// moment remove the unfinished character too.
void WCharacterSelection::removeCandidates() {
    for (EntityHandle candidate : candidates) {
        if (Entity* unused = liveEntity(candidate)) unused->remove();
    }
    candidates.clear();
    if (Entity* unused = liveEntity(madeCharacter_)) unused->remove();
    madeCharacter_ = EntityHandle();
}

void WCharacterSelection::refresh() {
    // The index can lie outside the list: with no candidates, onPrevious leaves it at -1.
    // currentCharacter then stays as it was.
    if (!candidates.empty() && index >= 0 && static_cast<std::size_t>(index) < candidates.size())
        currentCharacter = candidates[static_cast<std::size_t>(index)];
    // A handle whose entity has died is dropped here, and the World's null entity is shown in its
    // place.
    if (liveEntity(currentCharacter) == nullptr) currentCharacter = EntityHandle();
    Entity* character = shownCharacter(currentCharacter);
    if (character == nullptr) return;

    const String name = Language::entityName(selectionKeys(*character));
    String upper = name;
    upper.toUpper();
    if (const Style* look = style()) storyList->setColor(look->color_consoleGreen, false);
    // setText replaces the text of the previous character, and the appends then add the story
    // heading, an empty line and the description.
    storyList->setText(upper, 0);
    storyList->append(selectionText("charSelect_story"), WTextList::kAppendInPlace);
    storyList->append(String("\n\n"), WTextList::kAppendInPlace);
    storyList->append(Language::entityDescription(selectionKeys(*character)), WTextList::kAppendInPlace);

    // The picture file is named by displayName, which is why onModify has to put that back after a
    // cancelled change.
    characterPicture->setImage(String("gui/char/big/") + character->displayName, true);
    nameText->setText(name);

    const Attributes& attributes = character->getAttributes();
    for (std::int32_t i = 0; i < kStatRows; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        String value;
        // Two digits at least, so a 7 is shown as 07 and the column stays even.
        value.format("%02d", attributes.stats[i]);
        statValues[slot]->setText(value);
        statRates[slot]->setText(WCharacter::statRateText(attributes.stats[i]));
    }
    fillDerivedRows(*character);
}

// Fills the rows from top to bottom: four fixed values, a blank row, the tagged skills and the
// chosen traits. Rows a block does not need are emptied, or they would still show the character
// viewed before.
void WCharacterSelection::fillDerivedRows(Entity& character) {
    const Attributes& attributes = character.getAttributes();
    const auto row = [this](std::int32_t at, const String& labelKey, const String& value) {
        const auto slot = static_cast<std::size_t>(at);
        // An empty key clears the label instead of looking up a bare "name_".
        derivedLabels[slot]->setText(labelKey.empty() ? String() : selectionGameText(String("name_") + labelKey));
        derivedValues[slot]->setText(value);
    };
    String value;
    value.format("%d/%d", character.getStatus().hitPoints, attributes.derived[Derived::MaxHitPoints]);
    row(0, String("maxHitPoints"), value);
    value.format("%d", attributes.derived[Derived::ArmorClass]);
    row(1, String("armorClass"), value);
    value.format("%d", attributes.derived[Derived::MaxActionPoints]);
    row(2, String("maxActionPoints"), value);
    value.format("%d", attributes.derived[Derived::MeleeDamage]);
    row(3, String("meleeDamage"), value);
    row(4, String(), String());

    std::int32_t at = kFirstTagRow;
    // Stops when the block is full, so further tagged skills are not shown and the trait rows
    // below are not overwritten.
    for (int skill = 0; skill < Skills::kCount && at < kFirstTagRow + kTagRows; ++skill) {
        if (attributes.skills.tags[static_cast<std::size_t>(skill)] == 0) continue;
        // The doubled percent sign prints one: a value of 45 becomes 45%.
        value.format("%d%%", attributes.skills.values[static_cast<std::size_t>(skill)]);
        row(at++, String(Skills::names[skill]), value);
    }
    for (; at < kFirstTagRow + kTagRows; ++at) row(at, String(), String());
    at = kFirstTraitRow;
    for (int trait = 0; trait < kChoosableTraits && at < kFirstTraitRow + kTraitRows; ++trait) {
        // A trait has a name but no value, so its right column stays empty.
        if (attributes.optionalTraits.has(trait)) row(at++, String(OTraits::names[trait]), String());
    }
    for (; at < kFirstTraitRow + kTraitRows; ++at) row(at, String(), String());
}

// Wraps at the end: with three candidates, index 2 goes to 3 and then to 0. An empty list gives 0
// as well.
void WCharacterSelection::onNext(Event*) {
    const auto count = static_cast<std::int32_t>(candidates.size());
    ++index;
    if (index >= count) index = 0;
    refresh();
}

// Wraps at the start: with three candidates, index 0 goes to -1 and then to 2. An empty list gives
// -1, which refresh() tolerates.
void WCharacterSelection::onPrevious(Event*) {
    const auto count = static_cast<std::int32_t>(candidates.size());
    --index;
    if (index < 0) index = count - 1;
    refresh();
}

namespace {

// execute() returns once the window is done. The screen below may have been closed in the
// meantime, so callers check for that before they use it again.
std::int32_t runCreationWindow(WCharacterSelection& screen, EntityHandle character) {
    auto* window = new WCharacter(&screen, character, charflags::kCreating | charflags::kNewCampaign);
    return window->execute();
}

}  // namespace

// The new actor is not one of the candidates, so this method has to remove it itself if the player
// does not accept it.
void WCharacterSelection::onNewCharacter(Event*) {
    Actor* made = Actor::createRegistered();
    currentCharacter = made != nullptr ? made->getHandle() : EntityHandle();
    if (made != nullptr) {
        // A fresh actor has no race, and a new campaign's creation cannot
        // choose one: it starts as the first race a player may build.
        const std::vector<String>& usable = gameData().usableRaces;
        const String race = usable.empty() ? String("QEL") : usable.front();
        made->itemType = race;
        // The sheet is reset for the race and recalculated before the actor takes its base
        // attributes. Only then can the actor refresh the state it derives from them.
        CharacterSheet sheet;
        sheet.resetForCreation(race);
        sheet.recalculate();
        made->setAttributes(sheet.base);
        made->refreshDerivedState();
    }
    const EntityHandle fresh = currentCharacter;
    // A runCharacterWindow that has been set takes the place of the real window, here and in
    // onModify.
    const auto run = runCharacterWindow ? runCharacterWindow : runCreationWindow;
    // Held only during the run, so that removeCandidates can reach the new actor if the screen is
    // left from inside it.
    madeCharacter_ = fresh;
    const std::int32_t result = run(*this, fresh);
    madeCharacter_ = EntityHandle();
    // A quit while the window ran closed this screen too, new character and all.
    if (hasState(WWindow::kDeletePending)) return;
    // currentCharacter still names the new actor, and that is the one startCampaign takes.
    if (result == WCharacter::kAcceptedResult) {
        startCampaign(nullptr);
        return;
    }
    // Nobody will ever use it: it would only ride along in the World.
    if (Entity* unused = liveEntity(fresh)) unused->remove();
    // With the handle cleared, refresh() goes back to the candidate at index, or to the null
    // entity if there is none.
    currentCharacter = EntityHandle();
    refresh();
}

// Works on the candidate itself, not on a copy, so a cancelled change has to be undone below.
void WCharacterSelection::onModify(Event*) {
    Entity* character = liveEntity(currentCharacter);
    if (character == nullptr) return;
    Ref<Image> fill = imageFormatManager().loadImage(String(kCoverFill));
    // Covers the strip from y = 472 down, where the title and the lower two buttons would
    // otherwise show below the character window.
    auto* cover = new WBackground(this, Rect(0, 472, 800, 600), fill.get());
    cover->tileFromWindow = true;
    const String displayName = character->displayName;
    // The window starts with the name shown on this screen as the character's own name.
    character->setCustomName(Language::entityName(selectionKeys(*character)));
    const EntityHandle modified = currentCharacter;
    const auto run = runCharacterWindow ? runCharacterWindow : runCreationWindow;
    // Used only to watch the cover: its target tells after the run whether the cover still exists,
    // which the raw pointer could not.
    const EventCallback coverWatch(cover, nullptr);
    const std::int32_t result = run(*this, modified);
    if (auto* still = static_cast<WBackground*>(coverWatch.target());
        still != nullptr && !still->hasState(WWindow::kDeletePending)) {
        still->close(16);
    }
    // The screen was closed during the run, so the candidates and widgets are not to be used any
    // more.
    if (hasState(WWindow::kDeletePending)) return;
    if (result == WCharacter::kAcceptedResult) {
        startCampaign(nullptr);
        return;
    }
    // Not accepted: the picture name goes back to the saved one and the custom name set before the
    // run is emptied, so the texts are found by displayName again.
    if (Entity* restored = liveEntity(modified)) {
        restored->displayName = displayName;
        restored->setCustomName(String());
    }
    refresh();
}

void WCharacterSelection::onBack(Event*) {
    removeCandidates();
    new WSingleMain(guiRoot());
}

// Also called directly with a null event after an accepted character window, so the event must not
// be used.
void WCharacterSelection::startCampaign(Event*) {
    const EntityHandle chosen = currentCharacter;
    // Without a character (no premade one could be made) there is no squad to play with.
    if (liveEntity(chosen) == nullptr) return;
    // The kit is given before the campaign stores the character, so that the items are there when
    // it does.
    giveStartingKit(chosen);
    Entity* character = liveEntity(chosen);
    if (character != nullptr) character->setSquadPosition(1);
    // Has to come before removeCandidates, which also removes the chosen character if it was a
    // premade one.
    if (theCampaign != nullptr && character != nullptr) theCampaign->storeCarriedEntity(chosen);
    removeCandidates();
    // The client's screen replaces this one: nothing of it may be used after the game.
    WWindow* root = guiRoot();
    // Stays empty when the game ends without an error.
    String message;
    try {
        // The client lives only inside the try block, so it is destroyed before returnFromGame
        // runs, whether the game ended normally or threw.
        Client client;
        client.start(kCampaignLoop);
    } catch (const XRuntime& error) {
        message = error.getMessage();
    }
    // Uses only locals, since this screen may be gone by now. An error text caught above is passed
    // on here.
    returnFromGame(root, message, true, false);
}
