/*
 * Builds the identity controls of the character window and carries each click into the character.
 * A handler first records its change through the window's change recorder into the sheet, then
 * brings the entity into line where needed, and last refreshes the labels, the portrait or the
 * sprite. The sheet and the entity both hold the name, sex, colours and portrait, so the two have
 * to be kept in step. build comes first and makes just the widgets the window's flags ask for; the
 * others stay null, which is why later code tests the pointers. Outside creation the four top
 * buttons describe the entity or, for the race, do the same without changing anything.
 */
#include "game/gui/character/CharacterIdentityPanel.h"

#include <algorithm>

#include "campaign/Campaign.h"
#include "common/Language.h"
#include "common/WPullDownColorList.h"
#include "common/WQELControls.h"
#include "common/WQELMessageBox.h"
#include "common/WQELText.h"
#include "common/colours/ColourTables.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WText.h"
#include "engine/style/Style.h"
#include "game/core/Tables.h"
#include "game/entity/Entity.h"
#include "game/gui/character/CharacterPickLists.h"
#include "game/gui/character/PortraitList.h"
#include "game/gui/character/WCharacter.h"
#include "game/gui/pick/WKavDesc.h"
#include "game/gui/screens/WEntityDisplay.h"
#include "game/gui/screens/WPortrait.h"

namespace {

constexpr const char* kIdentityButtonSound = "sound/game/Butn_Skill.wav";
constexpr const char* kIdentityArrowSound = "sound/game/BUTN_Arrow.wav";
constexpr std::int32_t kLeftButton = 1;
constexpr std::int32_t kRightButton = 2;
constexpr std::int32_t kSpriteFacing = 3;

// These values index both portraitLists and kPortraitListFiles, so the order here and the order of
// the file names must change together. kDog, for example, is 3 and picks "tables/houndlings.txt".
enum PortraitListIndex : std::int32_t { kQelMale, kQelFemale, kVorrak, kDog, kSereth, kGearframe, kBrakka };

String identityText(const char* key) { return Language::interfaceTexts.Find(String(key)); }
String identityGameText(const String& key) { return Language::gameTexts.Find(key); }

/// Digits after optional blanks and a sign, as the C library's atoi reads
/// them, without its overflow; a number below 0 counts as 0.
std::int32_t leadingNumber(const String& text) {
    const char* at = text.c_str();
    while (*at == ' ' || *at == '\t') ++at;
    bool negative = false;
    // The sign is stepped over whichever it is, so the digits start at the next character; "-5" is
    // still read through but ends as 0.
    if (*at == '+' || *at == '-') negative = *at++ == '-';
    std::int64_t value = 0;
    // The limit is tested before each digit is added, so the largest result is 999999 * 10 + 9 =
    // 9999999, which fits 32 bits. "12345678" stops at 1234567, "12abc" gives 12, and text without
    // leading digits gives 0.
    for (; *at >= '0' && *at <= '9' && value < 1000000; ++at) value = value * 10 + (*at - '0');
    return negative ? 0 : static_cast<std::int32_t>(value);
}

}  // namespace

const char* const CharacterIdentityPanel::kPortraitListFiles[kPortraitLists] = {
    "tables/velmar.txt",    "tables/velmira.txt",    "tables/skarraks.txt", "tables/houndlings.txt",
    "tables/witherkin.txt", "tables/gearframes.txt", "tables/grendars.txt"};

CharacterIdentityPanel::CharacterIdentityPanel(WCharacter& window) : window_(window) {}

// The widget pointers are plain pointers and nothing is deleted here; the widgets were created
// with the window as their parent.
CharacterIdentityPanel::~CharacterIdentityPanel() = default;

WImageButton* CharacterIdentityPanel::identityButton(std::int32_t x, const char* up, const char* down,
                                                     void (CharacterIdentityPanel::*press)(Event*)) {
    auto* button = new WImageButton(&window_, Point(window_.leftOrigin + x, 0), EventCallback(this, press), String(up),
                                    String(down), true);
    // A window without a style leaves the button with the font and text colour it was constructed
    // with.
    if (const Style* look = window_.style()) {
        button->setFont(look->font_normal);
        button->setTextColor(look->color_windowText);
    }
    button->pressedTextOffset = Point(2, 2);
    button->pressSound = kIdentityButtonSound;
    return button;
}

WImageButton* CharacterIdentityPanel::arrowButton(const Point& at, bool left,
                                                  void (CharacterIdentityPanel::*press)(Event*)) {
    auto* button = new WImageButton(&window_, at, EventCallback(this, press),
                                    String(left ? "gui/btn/arrowL_up" : "gui/btn/arrowR_up"),
                                    String(left ? "gui/btn/arrowL_dn" : "gui/btn/arrowR_dn"), true);
    button->pressSound = kIdentityArrowSound;
    return button;
}

// Meant to run once, after the window's flags and entity handle are set: the flags are read here
// to choose the widgets, and a second run would create new widgets and overwrite the pointers to
// the first ones.
void CharacterIdentityPanel::build() {
    nameButton = identityButton(0, "gui/btn/cname_up", "gui/btn/cname_dn", &CharacterIdentityPanel::onName);
    ageButton = identityButton(135, "gui/btn/cage_up", "gui/btn/cage_dn", &CharacterIdentityPanel::onAge);
    sexButton = identityButton(215, "gui/btn/csex_up", "gui/btn/csex_dn", &CharacterIdentityPanel::onSex);
    raceButton = identityButton(296, "gui/btn/crace_up", "gui/btn/crace_dn", &CharacterIdentityPanel::onRace);

    // These two modes show the portrait and the sprite preview even when nothing is being created,
    // and the portrait then also carries the point price that refreshIdentity fills in.
    const bool tall = window_.pointsMode || window_.embedded;
    if (window_.creating || tall) {
        portrait = new WPortrait(&window_, Point(662, 35));
        portrait->setEntity(window_.entityHandle);
        if (tall) portrait->setShowPoints(true);
        spriteView = new WEntityDisplay(&window_, Rect(662, 165, 737, 265), false);
        spriteView->frame = kSpriteFacing;
        spriteView->entity = window_.entityHandle;
        turnLeftButton = arrowButton(Point(620, 225), true, &CharacterIdentityPanel::onTurnLeft);
        turnRightButton = arrowButton(Point(752, 225), false, &CharacterIdentityPanel::onTurnRight);
    }
    if (window_.creating) {
        // The lists are read during creation only; otherwise they stay empty and
        // portraitListForRace finds no faces for any race.
        for (std::int32_t i = 0; i < kPortraitLists; ++i)
            portraitLists[static_cast<std::size_t>(i)] = portraitlist::load(String(kPortraitListFiles[i]));
        previousPortraitButton = arrowButton(Point(620, 100), true, &CharacterIdentityPanel::onPortraitPrev);
        nextPortraitButton = arrowButton(Point(752, 100), false, &CharacterIdentityPanel::onPortraitNext);
        struct ColourRow {
            const char* label;
            void (CharacterIdentityPanel::*choose)(Event*);
            std::vector<ColourEntry> colours;
        };
        // The row order is the number applyColour takes: 0 hair, 1 skin, 2 other. The colours are
        // passed in table order because applyColour uses the selected position as an index into
        // the same table.
        const ColourRow rows[3] = {
            {"charCreate_colorHair",
             &CharacterIdentityPanel::onHairColour,
             {Tables::hairColourTable.begin(), Tables::hairColourTable.end()}},
            {"charCreate_colorSkin",
             &CharacterIdentityPanel::onSkinColour,
             {Tables::skinColourTable.begin(), Tables::skinColourTable.end()}},
            {"charCreate_colorOther",
             &CharacterIdentityPanel::onOtherColour,
             {Tables::teamColourTable.begin(), Tables::teamColourTable.end()}},
        };
        for (std::size_t i = 0; i < 3; ++i) {
            // Rows lie 31 pixels apart, so their tops are 285, 316 and 347.
            const std::int32_t top = 285 + 31 * static_cast<std::int32_t>(i);
            new WText(&window_, Rect(681, top, 781, top + 22), identityText(rows[i].label), 0);
            colourChoosers[i] =
                new WPullDownColorList(&window_, Rect(650, top, 672, top + 26), EventCallback(this, rows[i].choose));
            colourChoosers[i]->setColors(rows[i].colours);
        }
    }
    if (window_.newCampaign && !window_.pointsMode) {
        // A new campaign starts without tough-guy mode until the box is ticked.
        if (theCampaign != nullptr) theCampaign->toughGuy = false;
        toughGuyBox =
            new WQELCheckBox(&window_, Point(640, 400), EventCallback(this, &CharacterIdentityPanel::onToughGuy),
                             identityText("option_toughGuy"), false);
        toughGuyBox->helpText = identityText("optionHelp_toughGuy");
    }
}

// ---- Texts and the portrait ------------------------------------------------------------

void CharacterIdentityPanel::refreshIdentity() {
    Entity* edited = window_.entity();
    const Attributes& base = window_.sheet.base;
    if (nameButton != nullptr) {
        String name;
        // The "no name" text stands in only during creation, for a missing entity or an empty
        // custom name. In review a missing entity leaves the label empty.
        if (window_.creating && (edited == nullptr || edited->customName.empty())) {
            name = identityText("char_noname");
        } else if (edited != nullptr) {
            name = Language::entityName(
                Language::EntityKeys{edited->getCustomName(), edited->displayName, edited->isActor()});
        }
        nameButton->setText(name);
    }
    if (ageButton != nullptr) {
        String age;
        age.format("%s %d", identityGameText(String("name_age")).c_str(), base.traits[Traits::Age]);
        ageButton->setText(age);
    }
    if (sexButton != nullptr)
        sexButton->setText(identityGameText(String(base.traits[Traits::Sex] != 0 ? "trait_female" : "trait_male")));
    if (raceButton != nullptr) raceButton->setText(identityGameText(String("name_") + window_.pendingRace));
    // Where a character is bought with points its portrait tells the price.
    if (portrait != nullptr && (window_.pointsMode || window_.embedded))
        portrait->setPoints(Tables::valueToPoints(window_.sheet.current.getRecruitValue()));
    updatePortrait();
}

const std::vector<String>& CharacterIdentityPanel::portraitListForRace(const String& race) const {
    // The method returns a reference, so the empty answer needs an object that outlives the call.
    static const std::vector<String> none;
    std::int32_t list = -1;
    // A new campaign's human premade takes the same faces as the QEL.
    if (race == "QEL" || race == "Human") {
        // For these two races the sex decides the list, which is why onSex has to make the
        // portrait be looked up again. A "Human" whose sex trait is 1 gets list 1,
        // "tables/velmira.txt".
        list = window_.sheet.base.traits[Traits::Sex] == 0 ? kQelMale : kQelFemale;
    } else if (race == "Vorrak") {
        list = kVorrak;
    } else if (race == "Dog") {
        list = kDog;
    } else if (race == "Sereth") {
        list = kSereth;
    } else if (race == "Gearframe") {
        list = kGearframe;
    } else if (race == "Brakka") {
        list = kBrakka;
    }
    // -1 means that no name above matched; it must be caught before the cast, which would turn it
    // into a huge index.
    return list < 0 ? none : portraitLists[static_cast<std::size_t>(list)];
}

void CharacterIdentityPanel::updatePortrait() {
    Entity* edited = window_.entity();
    if (portrait != nullptr) portrait->setEntity(window_.entityHandle);
    // Only a new campaign writes the portrait name into the entity here; in other modes the
    // portrait is just bound to the current entity.
    if (portrait != nullptr && window_.newCampaign && edited != nullptr) {
        const std::vector<String>& list = portraitListForRace(window_.pendingRace);
        if (list.empty()) {
            edited->displayName = String();
        } else {
            // -1 asks for a search: the entity's present portrait name is looked up in the list,
            // and if it is not there the index stays 0, so the entity takes the first face.
            if (portraitIndex == -1) {
                portraitIndex = 0;
                for (std::size_t i = 0; i < list.size(); ++i) {
                    if (list[i] == edited->displayName) {
                        portraitIndex = static_cast<std::int32_t>(i);
                        break;
                    }
                }
                // Makes the comparison below fail on purpose. After a change of list the new index
                // may equal the old one, say 0 and 0, and without this the face of the former list
                // would stay on screen.
                lastPortraitIndex = -1;
            }
            if (portraitIndex != lastPortraitIndex) {
                // The index is not checked here. It is in range because the search above or
                // stepPortrait set it for this list, so whoever changes the race or sex must first
                // set portraitIndex to -1.
                const String& name = list[static_cast<std::size_t>(portraitIndex)];
                edited->displayName = name;
                lastPortraitIndex = portraitIndex;
                portrait->setImage(String("gui/char/") + name);
                portrait->invalidate();
            }
        }
    }
    if (spriteView != nullptr) spriteView->entity = window_.entityHandle;
}

void CharacterIdentityPanel::stepPortrait(std::int32_t step) {
    if (!window_.creating) return;
    const std::vector<String>& list = portraitListForRace(window_.pendingRace);
    if (list.empty()) return;
    const auto count = static_cast<std::int32_t>(list.size());
    // Steps wrap at both ends. With 5 faces, stepping back from 0 gives -1 and then 4, and
    // stepping on from 4 gives 5 and then 0. An index still at -1 goes to 0 forwards and to 4
    // backwards.
    std::int32_t index = portraitIndex + step;
    if (index < 0) index = count - 1;
    if (index >= count) index = 0;
    portraitIndex = std::clamp(index, 0, count - 1);
    // The name is recorded in the sheet before updatePortrait, which sees that the index differs
    // from lastPortraitIndex and loads the new image.
    window_.changes.setDisplayName(window_.sheet, list[static_cast<std::size_t>(portraitIndex)], !window_.unrestricted);
    updatePortrait();
}

void CharacterIdentityPanel::onPortraitPrev(Event*) { stepPortrait(-1); }
void CharacterIdentityPanel::onPortraitNext(Event*) { stepPortrait(1); }

// ---- Name, age, sex and race ------------------------------------------------------------

std::int32_t CharacterIdentityPanel::runBox(WQELInputBox& box) {
    return runInputBox ? runInputBox(box) : box.execute();
}

void CharacterIdentityPanel::describeEntity() {
    if (window_.description != nullptr) window_.description->showEntity(window_.entity());
}

void CharacterIdentityPanel::onName(Event*) {
    Entity* edited = window_.entity();
    if (!window_.creating || edited == nullptr) {
        describeEntity();
        return;
    }
    // A refused name is offered once: it is cleared before the box runs, so cancelling that box
    // drops it and the next one starts from the entity's own name again.
    const String offered = refusedName_.empty() ? edited->customName : refusedName_;
    refusedName_ = String();
    auto* box = new WQELInputBox(&window_, offered, String("charCreate_nameTitle"), String("charCreate_nameSub"));
    box->editBox->setMaxLength(kNameLength);
    if (runBox(*box) == kBoxOk) {
        const String typed = box->editBox->getText();
        // The recorder decides whether the name is acceptable, and the entity is renamed only
        // after it agrees, so a refused name reaches neither the entity nor the label.
        if (window_.changes.setName(window_.sheet, typed, !window_.unrestricted)) {
            if (Entity* named = window_.entity()) named->setCustomName(typed);
        } else {
            // What was typed is not lost with the box: the next Name offers it to be mended.
            refusedName_ = typed;
            // An empty name gets its own message; a refusal of any other text is reported as too
            // long.
            qelErrorBox(&window_, identityText(typed.empty() ? "char_name_invalid_null" : "char_name_invalid_long"));
        }
    }
    refreshIdentity();
}

void CharacterIdentityPanel::onAge(Event*) {
    if (!window_.creating) {
        describeEntity();
        return;
    }
    String current;
    current.format("%d", window_.sheet.base.traits[Traits::Age]);
    auto* box = new WQELInputBox(&window_, current, String(), String());
    // The prompt is a game text, which the box does not look up itself.
    for (WWindow* child = box->firstChild(); child != nullptr; child = child->next()) {
        if (auto* prompt = dynamic_cast<WQELMediumText*>(child)) prompt->setText(identityGameText(String("name_age")));
    }
    if (runBox(*box) == kBoxOk) {
        // Text that is not a number arrives as 0 and a negative one does too; whether such an age
        // is accepted is left to setAge.
        window_.changes.setAge(window_.sheet, leadingNumber(box->editBox->getText()), !window_.unrestricted);
        // Done before refreshIdentity, which reads the age from the base record and the portrait's
        // price from the current values.
        window_.updateSheet();
    }
    refreshIdentity();
}

void CharacterIdentityPanel::ageUp() {
    // No limit is applied here; the label shows whatever age the record holds after the call.
    window_.changes.setAge(window_.sheet, window_.sheet.base.traits[Traits::Age] + 1, !window_.unrestricted);
    refreshIdentity();
}

void CharacterIdentityPanel::ageDown() {
    window_.changes.setAge(window_.sheet, window_.sheet.base.traits[Traits::Age] - 1, !window_.unrestricted);
    refreshIdentity();
}

void CharacterIdentityPanel::onSex(Event*) {
    Entity* edited = window_.entity();
    if (!window_.creating || edited == nullptr) {
        describeEntity();
        return;
    }
    // Only 1 turns into 0; any other value becomes 1.
    const std::int32_t other = window_.sheet.base.traits[Traits::Sex] == 1 ? 0 : 1;
    window_.changes.setSex(window_.sheet, other, !window_.unrestricted);
    Attributes base = edited->getBaseAttributes();
    // Read back from the sheet instead of using the requested value, so the entity follows what
    // was actually recorded. Only the sex is replaced in this copy; the entity's other base
    // attributes go back unchanged.
    base.traits[Traits::Sex] = window_.sheet.base.traits[Traits::Sex];
    edited->setAttributes(base);
    edited->setSprite(String());
    redrawSprite();
    // Must precede refreshIdentity: the list may now be the other sex's, and the old index could
    // point past its end or at an unrelated face.
    portraitIndex = -1;
    refreshIdentity();
}

void CharacterIdentityPanel::onRace(Event*) {
    Entity* edited = window_.entity();
    if (!window_.creating || edited == nullptr) {
        describeEntity();
        return;
    }
    // During creation the race can be picked only with one of these two flags; otherwise the press
    // does nothing.
    if (!window_.anyRace && !window_.pointsMode) return;
    // The picker writes its choice straight into pendingRace, the same string that the race label
    // and the portrait list are read from.
    auto* list = new WPickRace(&window_, &window_.pendingRace, window_.anyRace);
    if (list->execute() != kBoxOk) return;
    // Taken before setRace, which starts the record again. The name, colours and portrait can be
    // fetched back from the entity, but the age is taken from the sheet and would be lost.
    const std::int32_t age = window_.sheet.base.traits[Traits::Age];
    const bool validate = !window_.unrestricted;
    if (!window_.changes.setRace(window_.sheet, window_.pendingRace, validate)) return;
    // A new race starts the record again: the other choices go back into it.
    if (Entity* named = window_.entity()) {
        window_.changes.setName(window_.sheet, named->customName, validate);
        window_.changes.setAge(window_.sheet, age, validate);
        window_.changes.setColorRampA(window_.sheet, named->tints[BaseEntity::Hair], validate);
        window_.changes.setColorRampB(window_.sheet, named->tints[BaseEntity::Skin], validate);
        window_.changes.setColorRampC(window_.sheet, named->tints[BaseEntity::Team], validate);
        window_.changes.setDisplayName(window_.sheet, named->displayName, validate);
    }
    // Uses the race trait that setRace has just stored, so it cannot move above that call; it is
    // refreshed ahead of updateSheet.
    window_.raceBaseStats = lookupRaceBaseStats(window_.sheet.base.traits[Traits::Race]);
    window_.updateSheet();
    // The index belonged to the former race's list; -1 makes the next updatePortrait search the
    // new one.
    portraitIndex = -1;
    window_.refreshAll();
    redrawSprite();
}

// ---- The sprite preview and colours -------------------------------------------------------

void CharacterIdentityPanel::redrawSprite() {
    if (spriteView != nullptr) spriteView->invalidate();
}

void CharacterIdentityPanel::onTurnLeft(Event*) {
    // The arrows turn nothing themselves: they hand the preview a mouse press, left here and right
    // for the other arrow, and the preview does the turning.
    if (spriteView != nullptr) spriteView->onMousePress(Point(0, 0), kLeftButton, 0);
}

void CharacterIdentityPanel::onTurnRight(Event*) {
    if (spriteView != nullptr) spriteView->onMousePress(Point(0, 0), kRightButton, 0);
}

void CharacterIdentityPanel::applyColour(std::int32_t which) {
    if (which < 0 || which > 2) return;
    WPullDownColorList* chooser = colourChoosers[static_cast<std::size_t>(which)];
    Entity* edited = window_.entity();
    if (chooser == nullptr || edited == nullptr) return;
    const bool validate = !window_.unrestricted;
    // A negative selection, meaning no entry is chosen, counts as the first colour.
    const std::int32_t selected = std::max(chooser->getSelected(), 0);
    if (which == 0) {
        // The remainder keeps the index inside the table: selection 12 in a table of 10 rows would
        // give row 2. The table must hold at least one row, as the remainder divides by its size.
        const TintEntry& entry =
            Tables::hairColourTable[static_cast<std::size_t>(selected) % Tables::hairColourTable.size()];
        window_.changes.setColorRampA(window_.sheet, entry, validate);
        // The entity's tint is set along with the record because onRace later restores the colours
        // from the entity's tints; a colour kept only in the sheet would be lost with the next
        // change of race.
        edited->tints[BaseEntity::Hair] = entry;
    } else if (which == 1) {
        const TintEntry& entry =
            Tables::skinColourTable[static_cast<std::size_t>(selected) % Tables::skinColourTable.size()];
        window_.changes.setColorRampB(window_.sheet, entry, validate);
        edited->tints[BaseEntity::Skin] = entry;
    } else {
        const TintEntry& entry =
            Tables::teamColourTable[static_cast<std::size_t>(selected) % Tables::teamColourTable.size()];
        window_.changes.setColorRampC(window_.sheet, entry, validate);
        edited->tints[BaseEntity::Team] = entry;
    }
    redrawSprite();
}

void CharacterIdentityPanel::onHairColour(Event*) { applyColour(0); }
void CharacterIdentityPanel::onSkinColour(Event*) { applyColour(1); }
void CharacterIdentityPanel::onOtherColour(Event*) { applyColour(2); }

void CharacterIdentityPanel::onToughGuy(Event*) {
    // The campaign's flag follows the box at once in both directions, without going through the
    // sheet or its change recorder.
    if (theCampaign != nullptr && toughGuyBox != nullptr) theCampaign->toughGuy = toughGuyBox->isChecked();
}
