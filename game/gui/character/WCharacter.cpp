/*
 * Shows a character for creation, review or levelling and lets the player edit it on a working
 * sheet. loadFromEntity copies the entity's attributes and status in; edits go through the changes
 * record, which alters the sheet, then updateSheet recomputes the derived values and refreshAll
 * redraws the panels. When the window is done, the record is sent through the client or
 * commitToEntity writes the sheet to the entity. history and committedBase keep earlier base
 * attributes, so that a level can be taken back. The entity is looked up by handle each time, as
 * it may vanish while the window is open.
 */
#include "game/gui/character/WCharacter.h"

#include <algorithm>
#include <limits>

#include "common/CommandLine.h"
#include "common/Language.h"
#include "common/WQELButton.h"
#include "common/WQELMessageBox.h"
#include "common/WQELSpinner.h"
#include "common/WQELText.h"
#include "common/WTabGroup.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WPicture.h"
#include "engine/gui/WWindowManager.h"
#include "engine/gui/WindowEvent.h"
#include "engine/window/KeyState.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/gui/character/CharacterColours.h"
#include "game/gui/character/CharacterIdentityPanel.h"
#include "game/gui/character/CharacterPickLists.h"
#include "game/gui/character/WStatusItem.h"
#include "game/gui/pick/WKavDesc.h"
#include "game/gui/pick/WPickList.h"
#include "game/gui/saveload/WSaveCharScreen.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WPortraitWindow.h"
#include "game/net/Client.h"
#include "game/world/World.h"
#include "game/world/WorldLog.h"

namespace {

constexpr const char* kMutatePerk = "mutate";
constexpr const char* kTagPerk = "tag";
constexpr std::int32_t kMessageBoxOk = 4;

String characterWindowText(const char* key) { return Language::interfaceTexts.Find(String(key)); }

// Without a world there is nothing to pause, and a world whose tutorial text is the first
// tutorial's keeps running behind the window.
bool worldPausesForCharacterWindow() {
    return theWorld != nullptr && !(theWorld->tutorialTextPath() == WCharacter::kFirstTutorialText);
}

bool keyHeld(std::uint8_t left, std::uint8_t right) { return isKeyDown(left) || isKeyDown(right); }

constexpr const char* kStatNumberSound = "sound/game/BUTN_Number.wav";
constexpr const char* kLargeSpinnerGlyphs = "gui/font/spin_large";
constexpr std::int32_t kDerivedValueColumn = 87;
constexpr std::int32_t kHitPointsValueColumn = 73;
constexpr const char* kRecordTabSound = "sound/game/BUTN_Tab.wav";
// Leading and trailing blanks that centre a header in the record list.
constexpr const char* kWideHeader = "             %s                   ";
constexpr const char* kNarrowHeader = "          %s                  ";
// The perks tab looks at trait indices 0 to 26 only; a trait with a higher index would not appear
// there.
constexpr int kShownOptionalTraits = 27;
constexpr int kAddictionChems = 8;

// One key serves the "short_" label, the description entry and the lookup of the derived value by
// name, so it must match all three. The format prints the value: 35 with "%d%%" reads 35%.
struct DerivedRowFormat {
    const char* key;
    const char* format;
};
constexpr DerivedRowFormat kDerivedRowFormats[WCharacter::kDerivedRows] = {
    {"armorClass", "%d"},     {"meleeDamage", "%d"},       {"bonusDamage", "%d%%"},   {"normalResist", "%d%%"},
    {"poisonResist", "%d%%"}, {"radiationResist", "%d%%"}, {"maxActionPoints", "%d"}, {"maxCarryWeight", "%d"},
    {"healRate", "%d"},       {"criticalChance", "%d"},    {"skillPerLevel", "%d"},   {"levelsPerPerk", "%d"},
};

// The panels pass the value with modifiers first and the one without them second, so the colour
// tells whether modifiers help or hurt.
ColorVector compareColour(std::int32_t value, std::int32_t reference) {
    if (value > reference) return kCharValueAbove;
    if (value < reference) return kCharValueBelow;
    return kCharValueEqual;
}

String characterGameText(const String& key) { return Language::gameTexts.Find(key); }
String characterNameText(const char* key) { return characterGameText(String("name_") + key); }

/// The key a character-window control carries: its window name.
String characterEventKey(Event* event) {
    // A null event fails both casts and ends in an empty key, which onTab and onDescribe ignore.
    if (auto* press = dynamic_cast<ButtonPressEvent*>(event))
        return press->source != nullptr ? press->source->name : String();
    if (auto* window = dynamic_cast<WindowEvent*>(event))
        return window->window != nullptr ? window->window->name : String();
    return String();
}

}  // namespace

// The order of the steps matters. The flags are settled before anything reads them, the save
// button exists before loadFromEntity shows or hides it, and the sheet is loaded before the panels
// are built. refreshAll needs the finished panels, and checkPerks comes last because it may run a
// pick list over the window.
WCharacter::WCharacter(WWindow* parent, const EntityHandle& entity, CharacterWindowFlags flags)
    : WWindow(parent), perkTimer(EventCallback(this, &WCharacter::onPerkTimer)) {
    // The window is centred as if it were 800 by 600: a parent of 1024 by 768 puts it at (112,
    // 84). Without a parent it lands at (0, 0).
    const std::int32_t parentWidth = parent != nullptr ? parent->width() : 800;
    const std::int32_t parentHeight = parent != nullptr ? parent->height() : 600;
    moveTo(Point((parentWidth - 800) / 2, (parentHeight - 600) / 2));
    setSize(Point(800, 472));

    creating = (flags & charflags::kCreating) != 0;
    followSelection = (flags & charflags::kFollowSelection) != 0;
    unrestricted = (flags & charflags::kUnrestricted) != 0;
    anyRace = (flags & charflags::kAnyRace) != 0;
    newCampaign = (flags & charflags::kNewCampaign) != 0;
    allowLevelRaise = (flags & charflags::kAllowLevelRaise) != 0;
    pointsMode = (flags & charflags::kPointsMode) != 0;
    embedded = (flags & charflags::kEmbedded) != 0;

    // The rules-free routes exist outside multiplayer only.
    const bool multiplayer = theWorld != nullptr && theWorld->multiplayer != 0;
    // The keys are read once, while the window is being made. Alt forces creation and Control
    // forces review, both without rules; with both held Control wins, because its test comes
    // second.
    if (startState().cheatsEnabled && !multiplayer) {
        if (keyHeld(key::kLeftAlt, key::kRightAlt)) {
            creating = true;
            unrestricted = true;
        }
        if (keyHeld(key::kLeftControl, key::kRightControl)) {
            creating = false;
            unrestricted = true;
        }
    }

    if (WGameMain* game = WGameMain::current()) gameClient = &game->client;
    if (worldPausesForCharacterWindow()) worldPause_.set(true);

    if (!pointsMode && !embedded) {
        saveButton = new WQELButton(this, Point(rightOrigin + 345, 442), EventCallback(this, &WCharacter::onSave),
                                    characterWindowText("genericGui_save"), WQELButton::kSmall);
        saveButton->hide();
    }

    entityHandle = entity;
    // Read before loadFromEntity, because updateSheet writes the race being tried into the entity
    // during creation. onCancel puts this one back.
    if (Entity* edited = this->entity()) raceAtOpen = edited->getRaceType();
    loadFromEntity();

    background = new WPicture(this, Point(0, 0), String(creating ? "gui/back/CharCreate" : "gui/back/CharReview"));
    background->setAttribute(kMouseTransparent, true);
    // Made after the save button, it must still lie under it.
    background->sendToBack();
    // Points mode and embedding use the full 800 by 600, and in review two more pictures cover the
    // area below 472 and right of 600. Otherwise the window takes the background's size, or stays
    // 800 by 472 if the picture has none.
    const bool tall = pointsMode || embedded;
    if (!creating && tall) {
        filler = new WPicture(this, Point(0, 472), String("gui/back/Char_filler"));
        rightFiller = new WPicture(this, Point(600, 0), String("gui/back/CharRightFill"));
    }
    if (tall) {
        setSize(Point(800, 600));
    } else if (background->width() > 0 && background->height() > 0) {
        setSize(Point(background->width(), background->height()));
    }

    doneButton = new WQELButton(this, Point(320, 442), EventCallback(this, &WCharacter::onDone),
                                characterWindowText("genericGui_done"), WQELButton::kSmall);
    if (!embedded) {
        cancelButton = new WQELButton(this, Point(450, 442), EventCallback(this, &WCharacter::onCancel),
                                      characterWindowText("genericGui_cancel"), WQELButton::kSmall);
    }
    description = new WKavDesc(this, Point(305, 261));

    if (WGameMain::current() != nullptr && !embedded) portraitStrip = new WPortraitWindow(this, false, false, false, 6);

    identity = std::make_unique<CharacterIdentityPanel>(*this);
    identity->build();
    buildStatsPanel();
    buildSkillsPanel();
    buildDerivedPanel();
    if (creating) {
        buildTraitsPanel();
    } else {
        buildTabs();
    }

    perksButton = new WQELButton(this, Point(rightOrigin + 340, 419), EventCallback(this, &WCharacter::onPerksButton),
                                 Language::gameTexts.Find(String("name_perks")), WQELButton::kSmall);
    refreshAll();
    if (!creating) description->showEntity(this->entity());
    // A false result means the player left the list with a perk still to take. The flag then stops
    // onLevelUp from opening the list by itself; the perks button remains the way back to it.
    if (!embedded && !checkPerks()) perkPickDeclined = true;
}

WCharacter::~WCharacter() {
    // The timer's callback points at this window, so it must not fire once the window is gone. The
    // pause set in the constructor ends here too, whichever way the window was closed.
    perkTimer.stop();
    worldPause_.set(false);
}

Entity* WCharacter::entity() {
    // A handle whose entity has gone is reset, so the result can be null at any call, even if an
    // earlier call in the same window found the entity.
    Entity* found = liveEntity(entityHandle);
    if (found == nullptr) entityHandle = EntityHandle();
    return found;
}

// ---- Loading and the working sheet -----------------------------------------------------

void WCharacter::loadFromEntity() {
    // Edits not yet sent or committed are dropped here, so followTo commits before it loads
    // another member.
    changes.changes.clear();
    Entity* edited = entity();
    const String race = edited != nullptr ? edited->getRaceType() : String();
    if (creating) {
        changes.setRace(sheet, race, !unrestricted);
    } else if (saveButton != nullptr && edited != nullptr) {
        const CharacterData* record = edited->getCharacterData();
        if (record != nullptr && record->hasRaceFirst()) {
            saveButton->show();
        } else {
            saveButton->hide();
        }
    }
    pendingRace = race;
    if (edited != nullptr) {
        sheet.base = edited->getBaseAttributes();
        sheet.modifiers = edited->getModifiers();
        status = edited->getStatus();
    }
    // history starts with the loaded base and never becomes empty afterwards; undoLevel relies on
    // this and takes fewer than two entries to mean that no level was raised.
    committedBase = sheet.base;
    history.clear();
    history.push_back(sheet.base);
    raceBaseStats = lookupRaceBaseStats(sheet.base.traits[Traits::Race]);
    // The replay works on top of the base copied above, and updateSheet must follow it, since the
    // derived values would otherwise lack the replayed changes.
    if (edited != nullptr) replaySentRecords(edited);
    updateSheet();
}

void WCharacter::updateSheet() {
    // Has to run after each change to sheet.base and before refreshAll, which only draws what is
    // computed here. While creating it also touches the entity itself, for the preview.
    Entity* edited = entity();
    if (creating && edited != nullptr) {
        // The sprite preview follows the race being chosen.
        edited->itemType = pendingRace;
        edited->setSprite(String());
    }
    sheet.changeRace(pendingRace, unrestricted);
    sheet.recalculate();
    // A second sheet without modifiers gives the baseline. If a modifier lifts a stat from 5 to 7,
    // the panel shows 7 and colours it as above 5. Perk choices are also judged by this baseline,
    // so a passing bonus does not open a perk.
    CharacterSheet bare = sheet;
    bare.modifiers = Attributes();
    bare.recalculateCurrent();
    baselineCurrent = bare.current;
    // An entity still without hit points gets 1 while it is being created. The full amount is set
    // in the window's own status by refreshDerived and reaches the entity when the window commits.
    if (creating && edited != nullptr && edited->getStatus().hitPoints < 1) {
        ActorStatus alive = edited->getStatus();
        alive.hitPoints = 1;
        edited->setStatus(alive);
    }
}

void WCharacter::refreshAll() {
    // Draws from the sheet as it stands and recomputes nothing. The bottom left area holds traits
    // during creation and the record tabs otherwise, so only the one that was built is refreshed.
    if (identity) identity->refreshIdentity();
    refreshStats();
    refreshSkills();
    refreshDerived();
    if (creating) {
        refreshTraits();
    } else {
        refreshTab();
    }
    // The perks button shows when a pick was declined.
    if (perksButton != nullptr) {
        if (perkPickDeclined || sheet.base.traits[Traits::PerksToTake] > 0) {
            perksButton->show();
        } else {
            perksButton->hide();
        }
    }
}

// ---- Statistics panel --------------------------------------------------------------------

String WCharacter::statRateText(std::int32_t value) {
    String key;
    // Values outside 1 to 10 borrow the nearest text: 12 reads stat_rate10, and 0 or -1 reads
    // stat_rate1.
    key.format("stat_rate%d", std::clamp<std::int32_t>(value, 1, 10));
    return characterGameText(key);
}

// Scales both numbers by the size of next, so that the two lines stay comparable under one suffix.
// 1,234,567 of 1,500,000 becomes 1234K of 1500K; with next at 250,000,000 it is divided twice and
// reads 250M. Below a million nothing changes. The divisions drop the remainder.
const char* WCharacter::scaleExperience(std::int64_t& experience, std::int64_t& next) {
    if (next < 1000000) return "";
    next /= 1000;
    experience /= 1000;
    if (next < 100000) return "K";
    next /= 1000;
    experience /= 1000;
    return "M";
}

void WCharacter::buildStatsPanel() {
    const std::int32_t left = leftOrigin;
    const EventCallback describe(this, &WCharacter::onDescribe);
    for (int i = 0; i < Stats::kCount; ++i) {
        // Each control of a stat gets the stat's key as its window name. The callbacks find the
        // stat through that name alone, so a control added here without one would describe and
        // change nothing.
        const String key(Stats::names[i]);
        const std::int32_t y = kStatRow0 + kStatRowStep * i;
        const auto slot = static_cast<std::size_t>(i);
        statRatings[slot] = new WQELSelectText(this, Rect(left + 78, y - 18, left + 132, y + 4), describe, String(), 0);
        statRatings[slot]->name = key;
        auto* shortName = new WQELSelectTextLarge(this, Rect(left + 7, y - 22, left + 36, y), describe,
                                                  characterGameText(String("short_") + key), 2);
        shortName->name = key;
        statCounters[slot] = new WQELSpinnerLarge(this, Point(left + 39, y - 19), 2, String(kLargeSpinnerGlyphs));
        statCounters[slot]->name = key;
        // Only creation has plus and minus buttons; in review their slots are left as they were.
        if (!creating) continue;
        statPlus[slot] = new WImageButton(this, Point(left + 135, y - 20), EventCallback(this, &WCharacter::onStatPlus),
                                          String("gui/btn/splus_up"), String("gui/btn/splus_dn"), true);
        statMinus[slot] =
            new WImageButton(this, Point(left + 135, y - 8), EventCallback(this, &WCharacter::onStatMinus),
                             String("gui/btn/sminus_up"), String("gui/btn/sminus_dn"), true);
        for (WImageButton* button : {statPlus[slot], statMinus[slot]}) {
            button->name = key;
            button->pressSound = kStatNumberSound;
        }
    }
    // Creation shows the points left to spend where review shows level and experience, and returns
    // before the level lines are made.
    if (creating) {
        auto* title = new WQELSelectTextLarge(this, Rect(left + 5, 276, left + 107, 301), describe,
                                              characterNameText("charPoints"), 2);
        title->name = String("charPoints");
        pointsCounter = new WQELSpinnerLarge(this, Point(left + 112, 278), 2, String(kLargeSpinnerGlyphs));
        pointsCounter->name = String("charPoints");
        return;
    }
    const auto line = [&](std::int32_t top, const char* key) {
        auto* text = new WQELSelectText(this, Rect(left + 22, top, left + 142, top + 10), describe, String(), 0);
        text->name = String(key);
        return text;
    };
    levelText = line(275, "level");
    experienceText = line(286, "experience");
    nextLevelText = line(297, "nextLevel");
    // Raising a level by hand needs either lifted rules or the flag that allows it, and an
    // embedded window never offers it.
    if ((unrestricted || allowLevelRaise) && !embedded) {
        levelUpButton = new WImageButton(this, Point(left + 127, 275), EventCallback(this, &WCharacter::onLevelUp),
                                         String("gui/btn/splus_up"), String("gui/btn/splus_dn"), true);
        levelUpButton->pressSound = kStatNumberSound;
    }
}

void WCharacter::refreshStats() {
    for (int i = 0; i < Stats::kCount; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        if (statCounters[slot] == nullptr) continue;
        const std::int32_t value = sheet.current.stats[i];
        statCounters[slot]->rollTo(value);
        ColorVector colour = compareColour(value, baselineCurrent.stats[i]);
        // The race's range overrules the comparison with the baseline: with a race maximum of 8, a
        // 9 gets the below colour even if a modifier raised it from 7.
        if (creating && (value < raceBaseStats.minimum[i] || value > raceBaseStats.maximum[i]))
            colour = kCharValueBelow;
        statCounters[slot]->setColor(colour);
        statRatings[slot]->setText(statRateText(value));
    }
    if (creating) {
        if (pointsCounter == nullptr) return;
        const std::int32_t points = sheet.base.traits[Traits::StatsAvailable];
        pointsCounter->rollTo(points);
        pointsCounter->setColor(points < 0 ? kCharValueBelow : kCharValueWhite);
        return;
    }
    if (levelText == nullptr) return;
    // Experience may pass the 32-bit range once it is scaled.
    std::int64_t experience = sheet.current.traits[Traits::Experience];
    const std::int32_t level = levelForExperience(experience);
    std::int64_t next = experienceForLevel(level + 1);
    // The level and its threshold must be taken first, since scaleExperience overwrites both
    // numbers it is given.
    const char* suffix = scaleExperience(experience, next);
    String text;
    text.format("%s: %d", characterNameText("level").c_str(), level);
    levelText->setText(text);
    text.format("%s: %lld%s", characterNameText("experience").c_str(), static_cast<long long>(experience), suffix);
    experienceText->setText(text);
    text.format("%s: %lld%s", characterNameText("nextLevel").c_str(), static_cast<long long>(next), suffix);
    nextLevelText->setText(text);
}

void WCharacter::changeStat(const String& key, std::int32_t delta) {
    // A key that is no stat is ignored. A change that spendStatPoints refuses returns as well, so
    // nothing is recomputed or redrawn for it.
    const int index = Stats::findIndex(key);
    if (index < 0) return;
    if (!changes.stats.spendStatPoints(sheet, index, delta, !unrestricted)) return;
    updateSheet();
    refreshAll();
}

void WCharacter::onStatPlus(Event* event) {
    const String key = characterEventKey(event);
    changeStat(key, 1);
    description->selectEntry(key);
}

void WCharacter::onStatMinus(Event* event) {
    const String key = characterEventKey(event);
    changeStat(key, -1);
    description->selectEntry(key);
}

void WCharacter::onLevelUp(Event*) {
    // Grants just the experience that is lacking for the next level: with 2,500 and a threshold of
    // 3,000 it adds 500. The base is pushed to history before the attempt, so undoLevel can return
    // to it, and a failed attempt takes all of this back.
    const Attributes committedBefore = committedBase;
    history.push_back(sheet.base);
    committedBase = sheet.base;
    const std::int64_t experience = sheet.current.traits[Traits::Experience];
    const std::int32_t level = levelForExperience(experience);
    // Past the last level the next threshold may lie below the experience: nothing to grant.
    const std::int64_t missing = static_cast<std::int64_t>(experienceForLevel(level + 1)) - experience;
    const std::int32_t before = sheet.base.traits[Traits::Experience];
    // An accepted call is not enough: the base experience must really have moved, or the level
    // would count as raised and leave a useless step in history. The amount is also checked
    // against the 32-bit range before the cast.
    const bool granted = missing > 0 && missing <= std::numeric_limits<std::int32_t>::max() &&
                         changes.addExperience(sheet, static_cast<std::int32_t>(missing), !unrestricted) &&
                         sheet.base.traits[Traits::Experience] != before;
    if (!granted) {
        // The snapshot pushed above is put back in case the attempt altered the sheet, then
        // dropped, so history and committedBase are as they were before the press.
        sheet.base = history.back();
        if (history.size() > 1) history.pop_back();
        committedBase = committedBefore;
    }
    updateSheet();
    refreshAll();
    // Once a pick was declined, the first test keeps further level raises from opening the list
    // each time.
    if (!perkPickDeclined && !checkPerks()) perkPickDeclined = true;
}

void WCharacter::undoLevel() {
    // With no raised level to take back, the sheet starts over for the pending race and only the
    // stats survive.
    if (history.size() < 2) {
        const Stats kept = sheet.base.stats;
        sheet.resetForCreation(pendingRace);
        sheet.base.stats = kept;
    } else {
        // After raising from A to B to C, history is A, A, B and committedBase is B. Undoing gives
        // base B, history A, A and committedBase A, the same state as after the first raise, if no
        // perk was picked between.
        sheet.base = history.back();
        history.pop_back();
        committedBase = history.back();
    }
    updateSheet();
    refreshAll();
}

void WCharacter::onDescribe(Event* event) {
    const String key = characterEventKey(event);
    if (!key.empty() && description != nullptr) description->selectEntry(key);
}

// ---- Derived statistics and conditions ----------------------------------------------------

void WCharacter::buildDerivedPanel() {
    const std::int32_t left = leftOrigin;
    const EventCallback describe(this, &WCharacter::onDescribe);
    for (int k = 0; k < kConditionLines; ++k) {
        conditionLines[static_cast<std::size_t>(k)] =
            new WQELSelectText(this, Rect(left + 170, 47 + 11 * k, left + 288, 58 + 11 * k), describe, String(), 0);
    }
    for (int j = 0; j < kDerivedRows; ++j) {
        const String key(kDerivedRowFormats[j].key);
        auto* row = new WQELSelectText(this, Rect(left + 170, 174 + 11 * j, left + 288, 185 + 11 * j), describe,
                                       characterGameText(String("short_") + key), 0);
        row->name = key;
        // The label is set once here; later refreshes replace only the highlighted value drawn at
        // this column.
        row->hiliteTextX = kDerivedValueColumn;
        derivedLines[static_cast<std::size_t>(j)] = row;
    }
}

void WCharacter::refreshDerived() {
    if (conditionLines[0] == nullptr) return;
    WQELSelectText* hitPoints = conditionLines[0];
    const std::int32_t maxHitPoints = sheet.current.derived[Derived::MaxHitPoints];
    // A character in creation has full health, and this follows each change of the maximum.
    // commitToEntity later writes this status to the entity.
    if (creating) status.hitPoints = maxHitPoints;
    hitPoints->name = String("maxHitPoints");
    hitPoints->setText(characterNameText("maxHitPoints"));
    String value;
    value.format("%d/%d", status.hitPoints, maxHitPoints);
    hitPoints->hiliteTextX = kHitPointsValueColumn;
    hitPoints->setHiliteText(value);
    hitPoints->setNormalColor(compareColour(maxHitPoints, baselineCurrent.derived[Derived::MaxHitPoints]));

    const auto showLine = [](WQELSelectText* line, const char* key, const ColorVector& colour) {
        line->name = String(key);
        line->setText(characterNameText(key));
        line->setColor(colour);
        line->show();
    };
    if (status.poisonPoints < 1) {
        conditionLines[1]->hide();
    } else {
        // The red share grows with the poison: 30 points give 0.2 + 0.3 = 0.5.
        showLine(conditionLines[1], "poisoned",
                 ColorVector(0.2f + 0.01f * static_cast<float>(status.poisonPoints), 60 / 255.0f, 30 / 255.0f));
    }
    if (status.radLevel < 1) {
        conditionLines[2]->hide();
    } else {
        // Radiation reddens in bigger steps: level 1 gives 0.6 and level 2 gives 0.8.
        showLine(conditionLines[2], "radiated",
                 ColorVector(0.4f + 0.2f * static_cast<float>(status.radLevel), 60 / 255.0f, 30 / 255.0f));
    }

    std::vector<const char*> conditions;
    // During creation no entity is tested, so the condition lines stay hidden.
    Entity* edited = creating ? nullptr : entity();
    if (edited != nullptr) {
        // The order here is also the priority: when more conditions hold than there are lines,
        // those further down the table are not shown.
        const std::pair<const char*, bool> tested[] = {
            {"unconcious", edited->isUnconscious()},
            {"blind", edited->isBlinded(false)},
            {"immobile", edited->isImmobile(false)},
            {"concussed", edited->isConcussed(false)},
            {"stunned", edited->isStunned(false)},
            {"encumbered", edited->isEncumbered()},
            {"winded", edited->isWinded(false)},
            {"cripRArm", edited->isRightArmCrippled(false)},
            {"cripLArm", edited->isLeftArmCrippled(false)},
            {"cripRLeg", edited->isRightLegCrippled(false)},
            {"cripLLeg", edited->isLeftLegCrippled(false)},
            {"addicted", edited->isAddicted()},
            {"overdosed", edited->isOverdosed()},
            {"withdrawl", edited->isInWithdrawal()},
            {"bandaged", edited->isFullyBandaged()},
        };
        for (const auto& [key, held] : tested)
            if (held) conditions.push_back(key);
    }
    for (std::size_t k = 3; k < conditionLines.size(); ++k) {
        const std::size_t shown = k - 3;
        if (shown < conditions.size()) {
            showLine(conditionLines[k], conditions[shown], kCharValueBelow);
        } else {
            // Clearing the name keeps a hidden line from carrying the key of a condition that has
            // passed.
            conditionLines[k]->name = String();
            conditionLines[k]->hide();
        }
    }

    for (int j = 0; j < kDerivedRows; ++j) {
        const String key(kDerivedRowFormats[j].key);
        const std::int32_t v = sheet.current.derived.getByName(key);
        value.format(kDerivedRowFormats[j].format, v);
        WQELSelectText* row = derivedLines[static_cast<std::size_t>(j)];
        row->setHiliteText(value);
        row->setNormalColor(compareColour(v, baselineCurrent.derived.getByName(key)));
    }
}

// ---- Record tabs ---------------------------------------------------------------------------

void WCharacter::buildTabs() {
    tabGroup = new WTabGroup(this, Rect(2, 318, 294, 354));
    const EventCallback onPress(this, &WCharacter::onTab);
    struct TabLook {
        const char* key;
        const char* picture;
        Rect rect;
    };
    // The key becomes the tab's name, which onTab stores in currentTab and refreshTab compares, so
    // a key changed here must change there too.
    const TabLook looks[] = {{"perks", "gui/btn/statustab1", Rect(6, 0, 102, 36)},
                             {"status", "gui/btn/statustab2", Rect(100, 0, 194, 36)},
                             {"kills", "gui/btn/statustab3", Rect(194, 0, 287, 36)}};
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        WTab* tab = new WTab(tabGroup, looks[i].rect, onPress, String(looks[i].picture), i == 0);
        tab->name = String(looks[i].key);
        tab->setText(characterNameText(looks[i].key));
        tab->setPressSound(String(kRecordTabSound));
        tabs[i] = tab;
    }
    recordList = new WListBox(this, Rect(14, 360, 288, 461));
    recordList->drawBackground = false;
}

void WCharacter::onTab(Event* event) {
    const String key = characterEventKey(event);
    if (key.empty()) return;
    // The description follows even a press on the tab already open; the list is refilled only when
    // the tab changes.
    description->selectEntry(key);
    if (key == currentTab) return;
    currentTab = key;
    refreshTab();
}

void WCharacter::refreshTab() {
    if (recordList == nullptr) return;
    if (currentTab == "perks") {
        fillPerksTab();
    } else if (currentTab == "status") {
        fillStatusTab();
    } else if (currentTab == "kills") {
        fillKillsTab();
    }
}

namespace {

WListItem* characterRecordRow(WCharacter* window, const String& text, const String& key, bool header) {
    auto* row = new WStatusItem(Point(0, 12), nullptr, text, EventCallback(window, &WCharacter::onDescribe),
                                EventCallback(), true, 0, header);
    // The name is the entry that onDescribe looks up when the row is chosen, so blank rows with an
    // empty key do nothing.
    row->name = key;
    return row;
}

// textKey picks the caption and key the description entry, and they may differ: the traits header
// reads "name_sttraits" but describes "otraits".
WListItem* characterRecordHeader(WCharacter* window, const char* layout, const char* textKey, const char* key) {
    String text;
    text.format(layout, characterNameText(textKey).c_str());
    return characterRecordRow(window, text, String(key), true);
}

}  // namespace

void WCharacter::fillPerksTab() {
    std::vector<WListItem*> rows;
    const Attributes& shown = sheet.current;
    bool anyTrait = false;
    // A first pass finds out whether any trait is held, so that no header or blank row appears
    // over an empty group. The perks below do the same.
    for (int i = 0; i < kShownOptionalTraits; ++i) anyTrait = anyTrait || shown.optionalTraits.has(i);
    if (anyTrait) {
        rows.push_back(characterRecordHeader(this, kWideHeader, "sttraits", "otraits"));
        for (int i = 0; i < kShownOptionalTraits; ++i) {
            if (!shown.optionalTraits.has(i)) continue;
            const String key(OTraits::names[i]);
            rows.push_back(characterRecordRow(this, characterGameText(String("name_") + key), key, false));
        }
        rows.push_back(characterRecordRow(this, String(), String(), false));
    }
    bool anyPerk = false;
    for (int i = 0; i < Perks::kCount; ++i) anyPerk = anyPerk || shown.perks[i] > 0;
    if (anyPerk) {
        rows.push_back(characterRecordHeader(this, kWideHeader, "stperks", "perks"));
        for (int i = 0; i < Perks::kCount; ++i) {
            const std::int32_t rank = shown.perks[i];
            const char* perkKey = Perks::perkTable[i].key;
            // Table entries without a key are skipped, since there is no name to show or describe.
            if (rank <= 0 || perkKey == nullptr) continue;
            const String key(perkKey);
            String text = characterGameText(String("name_") + key);
            // A rank is printed only when it is not 1: rank 3 adds " (3)" after the name.
            if (rank != 1) {
                String ranked;
                ranked.format("%s (%d)", text.c_str(), rank);
                text = ranked;
            }
            rows.push_back(characterRecordRow(this, text, key, false));
        }
    }
    recordList->setItems(rows);
}

void WCharacter::fillStatusTab() {
    std::vector<WListItem*> rows;
    Entity* edited = entity();
    // Rank and reputation are read from the entity and not from the sheet, so edits in the window
    // do not move them. With the entity gone the rank is 0 and both titles are empty.
    const std::int32_t rank = edited != nullptr ? edited->getRank() : 0;
    const String rankTitle = edited != nullptr ? edited->getRankName() : String();
    const String reputation = edited != nullptr ? edited->getReputationTitle() : String();
    String text;
    text.format("%s: %d ( %s )", characterNameText("rank").c_str(), rank,
                characterGameText(String("name_") + rankTitle).c_str());
    rows.push_back(characterRecordRow(this, text, String("rank"), false));
    text.format("%s: %s", characterNameText("reputation").c_str(),
                characterGameText(String("name_") + reputation).c_str());
    rows.push_back(characterRecordRow(this, text, String("reputation"), false));
    rows.push_back(characterRecordRow(this, String(), String(), false));
    const Chems& chems = sheet.current.chems;
    bool anyChem = false;
    for (int i = 0; i < Chems::kCount; ++i) anyChem = anyChem || chems.values[static_cast<std::size_t>(i)] != 0;
    if (anyChem) {
        rows.push_back(characterRecordHeader(this, kNarrowHeader, "staddict", "addict"));
        // The last entries are withdrawal and drunkenness: no addiction of their own.
        for (int i = 0; i < kAddictionChems; ++i) {
            if (chems.values[static_cast<std::size_t>(i)] == 0) continue;
            const String key(Chems::names[i]);
            rows.push_back(characterRecordRow(this, characterGameText(String("name_") + key), key, false));
        }
    }
    recordList->setItems(rows);
}

void WCharacter::fillKillsTab() {
    std::vector<WListItem*> rows;
    std::vector<std::int32_t> counts;
    // Only actors keep kill counts; for anything else the list stays empty.
    if (auto* actor = dynamic_cast<Actor*>(entity())) actor->getKillCounts(counts);
    for (std::size_t race = 0; race < counts.size(); ++race) {
        if (counts[race] <= 0) continue;
        // The position in counts is the race's index in the game data. Each row describes the same
        // "kills" entry, whatever its race.
        const String raceName = gameData().getRaceType(static_cast<int>(race));
        String text;
        text.format("%s : %d", characterGameText(String("name_") + raceName).c_str(), counts[race]);
        rows.push_back(characterRecordRow(this, text, String("kills"), false));
    }
    recordList->setItems(rows);
}

// ---- Done, cancel and the write-back --------------------------------------------------------

bool WCharacter::validateCreation() {
    // Lifted rules skip all the checks, including the step that puts the stats into the record.
    if (unrestricted) return true;
    Entity* edited = entity();
    const char* failed = nullptr;
    // The tests run in order and only the first failure is reported. The name must be filled in,
    // the tag count must be exactly 0 and no stat point may be left.
    if (edited == nullptr || edited->customName.empty()) {
        failed = "char_nameerror";
    } else if (sheet.current.traits[Traits::TagsAvailable] != 0) {
        failed = "char_tagsused";
    } else if (sheet.base.traits[Traits::StatsAvailable] >= 1) {
        failed = "char_statsused";
    } else if (!changes.setStats(sheet, sheet.base.stats, true)) {
        // The final stats go into the record: a replay rebuilds them from it.
        failed = "char_statsrange";
    }
    if (failed == nullptr) return true;
    qelMessageBox(this, characterWindowText(failed), kMessageBoxOk);
    return false;
}

void WCharacter::onDone(Event*) {
    // An embedded window has nothing to confirm by itself: it closes as cancelled and leaves sheet
    // and record alone.
    if (embedded) {
        close(kCancelledResult);
        return;
    }
    // Runs before any sending, because a passed check is also what puts the final stats into the
    // record. The review window has nothing to check.
    const bool ok = !creating || validateCreation();
    WGameMain* game = WGameMain::current();
    if (theWorld != nullptr && theWorld->multiplayer != 0) {
        if (gameClient != nullptr && !changes.changes.empty()) sendChanges(entity());
        close(kAcceptedResult);
        if (game != nullptr) game->openWindow(0);
        return;
    }
    if (!ok) return;
    // With the rules on, even a single player's changes travel as a record through the client; the
    // entity is not written here.
    if (sendsThroughClient()) {
        if (!changes.changes.empty()) sendChanges(entity());
        close(kAcceptedResult);
        if (game != nullptr) game->openWindow(0);
        return;
    }
    // Reached outside multiplayer when there is no client or the rules are lifted, so the sheet
    // goes straight into the entity.
    commitToEntity();
    Entity* edited = entity();
    const CharacterData* record = edited != nullptr ? edited->getCharacterData() : nullptr;
    if (pointsMode && record != nullptr) {
        // The server replays the whole record; a record the rules refuse must not leave.
        Actor* scratch = Actor::createRegistered();
        // A throwaway actor takes the trial run, so the edited one is not changed by it. It is
        // removed whether or not the record passed, and a refusal leaves the window open.
        const bool valid = scratch != nullptr && scratch->applyCharacterDelta(*record, 1);
        if (scratch != nullptr) scratch->remove();
        if (!valid) {
            qelErrorBox(this, String("char_invalid"));
            return;
        }
    }
    close(kAcceptedResult);
    if (game != nullptr) game->openWindow(0);
}

void WCharacter::onCancel(Event*) {
    if (creating) {
        if (Entity* edited = entity()) {
            // The preview wrote the race being tried into the entity itself, so closing alone
            // would leave it there.
            edited->itemType = raceAtOpen;
            edited->setSprite(String());
        }
    }
    close(kCancelledResult);
    if (WGameMain* game = WGameMain::current()) game->openWindow(0);
}

bool WCharacter::onKeyPress(std::uint8_t key, std::uint8_t, std::uint16_t) {
    // A box or list running over the window answers its own keys.
    WWindowManager* manager = windowManager();
    WWindow* top = manager != nullptr ? manager->topModal() : nullptr;
    // This window may sit inside the topmost modal one, so an ancestor on top still lets the keys
    // through.
    if (top != nullptr && top != this && !isDescendantOf(top)) return false;
    if (key == kReturnKey) {
        onDone(nullptr);
        return true;
    }
    // An embedded window has no cancel button, so Escape is left unanswered there.
    if (key == kEscapeKey && cancelButton != nullptr) {
        onCancel(nullptr);
        return true;
    }
    return false;
}

void WCharacter::onSave(Event*) {
    WGameMain* game = WGameMain::current();
    auto* screen = new WSaveCharScreen(game != nullptr ? static_cast<WWindow*>(game) : this, entityHandle, true);
    screen->execute();
}

void WCharacter::commitToEntity() {
    Entity* edited = entity();
    if (edited == nullptr) return;
    // On this route the entity stays untouched and only the record leaves; the rest of the method
    // is for direct writing.
    if (sendsThroughClient()) {
        sendChanges(edited);
        return;
    }
    if (creating || pointsMode) {
        const CharacterData* record = edited->getCharacterData();
        // Only an entity whose record exists and is still empty takes the edits through
        // applyCharacterDelta, with its display name added to them first. Otherwise
        // checkCharacterDelta gets them.
        if (record == nullptr || !record->changes.empty()) {
            edited->checkCharacterDelta(changes, 2);
        } else {
            changes.setDisplayName(sheet, edited->displayName, !unrestricted);
            edited->applyCharacterDelta(changes, 1);
        }
    }
    // Written after the record was handled, so the entity ends up with the very base attributes
    // the window showed, whatever the record did to them.
    edited->setAttributes(sheet.base);
    ActorStatus written = status;
    // The level-up mark is cleared only in the copy that goes to the entity; the window's own
    // status keeps it.
    written.goneUpLevel = 0;
    edited->setStatus(written);
    edited->itemType = gameData().getRaceType(sheet.base.traits[Traits::Race]);
    // With a client present, this point is reached only when the rules are lifted. Such a direct
    // write was never sent, so a recording could not reproduce it.
    if (gameClient != nullptr) endGameReplay();
}

// Decides between the two ways out: with a client and the rules on, edits are sent as a record;
// otherwise they are written directly.
bool WCharacter::sendsThroughClient() const { return gameClient != nullptr && !unrestricted; }

void WCharacter::sendChanges(Entity* target) {
    if (target == nullptr || changes.changes.empty()) return;
    if (gameClient == nullptr) return;
    SentRecords& sent = sentRecords_[target->getHandle().raw()];
    // The base is noted only with the first record kept for this entity. replaySentRecords
    // compares against it to see whether the game has acted on the records yet.
    if (sent.records.empty()) sent.baseWhenSent = target->getBaseAttributes();
    sent.records.push_back(changes);
    gameClient->sendCharacter(changes, target->getHandle());
    // The record was copied into the kept list above, so it can be emptied; a later send then
    // carries only newer edits, and one without any returns at the top.
    changes.changes.clear();
}

void WCharacter::replaySentRecords(Entity* target) {
    // Bridges the time between sending and the game's answer. If a record was sent at base A and
    // the entity still reads A, the sheet gets the record on top, so reopening the window does not
    // seem to lose the edits. Once the entity reads anything else, the kept records are dropped.
    auto found = sentRecords_.find(target->getHandle().raw());
    if (found == sentRecords_.end()) return;
    // Once the game has applied them the entity's own sheet holds them already.
    if (!(target->getBaseAttributes() == found->second.baseWhenSent)) {
        sentRecords_.erase(found);
        return;
    }
    for (const CharacterData& record : found->second.records) {
        // Only the effect on the sheet matters; the appended copy is thrown away. Collected in
        // changes instead, these edits would be sent a second time.
        CharacterData replayed;
        replayed.appendValidated(sheet, record, true, true);
    }
    committedBase = sheet.base;
}

void WCharacter::endGameReplay() {
    // The caller must have checked gameClient. A recording already stopped, or a replay being
    // played, is left alone, so repeated commits log the end only once.
    Client& client = *gameClient;
    if (client.recordingStopped || client.replayMode) return;
    client.recording.clear();
    client.recordingStopped = true;
    if (theWorld != nullptr) theWorld->recordingStopped = true;
    worldLog("Replay ended: the developer changed a character without the rules");
}

// ---- Following the selection ----------------------------------------------------------------

void WCharacter::tick() {
    if (!followSelection) return;
    WGameMain* game = WGameMain::current();
    if (game == nullptr || game->worldView == nullptr) return;
    // The member shown is asked for on each tick; followTo returns at once if it is the one
    // already in the window.
    const EntityHandle selected = game->worldView->shownMember();
    if (liveEntity(selected) != nullptr) {
        followTo(selected);
        return;
    }
    // With nobody selected the sheet keeps the member it shows (CHR opens the
    // squad's first then); it goes only when that member has gone too.
    if (liveEntity(entityHandle) == nullptr) game->openWindow(0);
}

void WCharacter::followTo(EntityHandle member) {
    if (member == entityHandle) return;
    // Has to come before the handle changes, since it writes to whichever entity the handle names;
    // the load that follows overwrites the sheet.
    commitToEntity();
    entityHandle = member;
    loadFromEntity();
    refreshAll();
    if (!creating) description->showEntity(entity());
    checkPerks();
}

// ---- Pick lists and the perk loop ---------------------------------------------------------------

std::int32_t WCharacter::runPickList(WWindow* list) { return list->execute(); }

bool WCharacter::pickTraitSwap(int& gain, int& lose) {
    // -1 stands for no trait. A true result with lose at -1 means that no allowed trait was held,
    // so nothing has to be given up.
    gain = -1;
    lose = -1;
    const std::vector<int> allowed = allowedOptionalTraits(pendingRace);
    std::vector<String> missing;
    std::vector<String> held;
    for (int trait : allowed) {
        (sheet.effective.optionalTraits.has(trait) ? held : missing).emplace_back(OTraits::names[trait]);
    }
    String gained;
    if (runPickList(new WPickTrait(this, String("char_pickTrait"), &gained, missing)) != WPickList::kOkResult) {
        return false;
    }
    gain = OTraits::findIndex(gained);
    if (gain < 0) return false;
    if (held.empty()) return true;
    String lost;
    // Leaving this second list abandons the whole swap although gain is already set, so both
    // values count only when the result is true.
    if (runPickList(new WPickTrait(this, String("char_loseTrait"), &lost, held)) != WPickList::kOkResult) {
        return false;
    }
    lose = OTraits::findIndex(lost);
    return lose >= 0;
}

bool WCharacter::pickTagSkill(int& skill) {
    std::vector<String> untagged;
    for (int i = 0; i < Skills::kCount; ++i) {
        // Skills already tagged are left out of the offer. The caller's skill is written only on
        // success, so its -1 survives a cancelled list.
        if (sheet.effective.skills.tags[static_cast<std::size_t>(i)] == 0) untagged.emplace_back(Skills::names[i]);
    }
    String chosen;
    if (runPickList(new WPickTag(this, &chosen, untagged)) != WPickList::kOkResult) return false;
    const int index = Skills::findIndex(chosen);
    if (index < 0) return false;
    skill = index;
    return true;
}

bool WCharacter::checkPerks() {
    // Offers perks until none is due and answers false only if the player leaves the perk list.
    // Running out of perks to offer, or a refused perk, ends the loop but still answers true, so
    // it does not count as declined.
    if (sheet.base.traits[Traits::PerksToTake] <= 0) return true;
    bool result = true;
    bool changed = false;
    const bool validate = !unrestricted;
    while (sheet.base.traits[Traits::PerksToTake] > 0) {
        const std::int32_t level = levelForExperience(baselineCurrent.traits[Traits::Experience]);
        // With the rules on, an empty offer ends the loop, as the player could never get past it.
        // With lifted rules the list opens anyway, since it is told to offer more.
        if (WPickPerk::perkKeys(baselineCurrent, level, false).empty() && !unrestricted) break;
        String chosen;
        if (runPickList(new WPickPerk(this, chosen, baselineCurrent, level, unrestricted)) != WPickList::kOkResult) {
            result = false;
            break;
        }
        int gain = -1;
        int lose = -1;
        int tagged = -1;
        // The extra picks come before the perk is taken, so backing out costs nothing: continue
        // returns to the perk list with the sheet unchanged.
        if (chosen == kMutatePerk && !pickTraitSwap(gain, lose)) continue;
        if (chosen == kTagPerk && !pickTagSkill(tagged)) continue;
        const int perk = Perks::findIndex(chosen);
        if (perk < 0 || !changes.takePerk(sheet, perk, validate)) {
            // A perk the rules refuse would be offered again and again.
            break;
        }
        // The perk is committed and the sheet recomputed before the trait swap or tag, so that
        // these work on a sheet that already holds the perk.
        committedBase = sheet.base;
        updateSheet();
        changed = true;
        if (gain >= 0) {
            // The loss first: with two traits held the rules refuse a third, even for a moment.
            if (lose >= 0) changes.toggleOptionalTrait(sheet, lose, false, validate);
            changes.toggleOptionalTrait(sheet, gain, true, validate);
        }
        if (tagged >= 0) changes.toggleTagSkill(sheet, tagged, true, validate);
        // The swap or tag altered the base again, so it is committed a second time; otherwise
        // these changes would not belong to the committed base, and the next round would judge
        // perks by old values.
        if (gain >= 0 || tagged >= 0) {
            committedBase = sheet.base;
            updateSheet();
        }
    }
    if (changed) refreshAll();
    return result;
}

void WCharacter::onPerksButton(Event*) {
    // Assigned both ways, unlike elsewhere: finishing the picks clears an earlier refusal, and
    // onLevelUp may open the list again.
    perkPickDeclined = !checkPerks();
    refreshAll();
}

void WCharacter::onPerkTimer(Event*) {
    // The timer only ever sets the flag; an earlier refusal is not cleared from here.
    if (!checkPerks()) perkPickDeclined = true;
}
