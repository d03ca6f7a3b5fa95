// The character window's skills column (values, tag boxes, the skill slider)
// and its optional-traits rows while creating.
#include <algorithm>

#include "common/Language.h"
#include "common/WQELMessageBox.h"
#include "common/WQELSpinner.h"
#include "common/WQELText.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WindowEvent.h"
#include "engine/window/KeyState.h"
#include "game/gui/character/CharacterColours.h"
#include "game/gui/character/WCharacter.h"
#include "game/gui/pick/WKavDesc.h"

namespace {

// User input arrives here as an event, is resolved to a skill or trait index, and is passed to
// changes, which receives the sheet and answers whether it took the request. The handlers then
// call updateSheet before any refresh, because the refresh methods draw from sheet.current while
// the handlers test sheet.base. The build methods fill the widget arrays that the other methods
// search by position, and the slider's buttons act on selectedSkill, which a click on a skill row
// sets. In creation tags are spent, in review skill points.
constexpr const char* kSkillPanelGlyphs = "gui/font/spin_large";
constexpr const char* kSkillSliderSound = "sound/game/BUTN_Number.wav";
constexpr const char* kChoiceBoxSound = "sound/game/BUTN_Traits.wav";
constexpr std::int32_t kSkillPanelOk = 4;
constexpr int kShiftedSkillSteps = 10;

String skillPanelGameText(const String& key) { return Language::gameTexts.Find(key); }

/// The window that sent a select, press or check box event; null for another event.
WWindow* skillPanelSource(Event* event) {
    // A button press keeps its sender in source and a window event in window, so the two types are
    // tried in turn. A null event fails both casts and also gives null, which the callers must
    // handle.
    if (auto* press = dynamic_cast<ButtonPressEvent*>(event)) return press->source;
    if (auto* window = dynamic_cast<WindowEvent*>(event)) return window->window;
    return nullptr;
}

/// A changed value is drawn 40 % of the way to white.
ColorVector towardWhite(const ColorVector& colour) {
    // Each channel moves by 40 % of what it lacks to 1.0: 0.5 becomes 0.5 + 0.5 * 0.4 = 0.7, while
    // 1.0 stays as it is.
    return ColorVector(colour.r + (1.0f - colour.r) * 0.4f, colour.g + (1.0f - colour.g) * 0.4f,
                       colour.b + (1.0f - colour.b) * 0.4f);
}

WImageCheckBox* choiceBox(WWindow* parent, Point at, const EventCallback& onChange) {
    auto* box = new WImageCheckBox(parent, at, onChange, String("gui/btn/tag_up"), String("gui/btn/tag_dn"), false);
    box->checkSound = kChoiceBoxSound;
    box->uncheckSound = kChoiceBoxSound;
    return box;
}

}  // namespace

// ---- Skills ---------------------------------------------------------------------------------

void WCharacter::buildSkillsPanel() {
    const std::int32_t right = rightOrigin;
    const EventCallback describe(this, &WCharacter::onDescribe);
    auto* title = new WQELSelectText(this, Rect(right + 25, 36, right + 153, 63), describe,
                                     skillPanelGameText(String("name_skills")), 0);
    title->name = String("skills");
    for (int i = 0; i < Skills::kCount; ++i) {
        // This key names both the box and the text. onTagToggle turns it back into a skill number,
        // and the description panel is asked for its entry by it.
        const String key(Skills::names[i]);
        const std::int32_t y = kSkillRow0 + kSkillRowStep * i;
        const auto slot = static_cast<std::size_t>(i);
        WImageCheckBox* box = choiceBox(this, Point(right + 8, y), EventCallback(this, &WCharacter::onTagToggle));
        box->name = key;
        // The boxes exist in review too and are only hidden, so every slot of tagBoxes is filled
        // whatever the mode.
        if (!creating) box->hide();
        tagBoxes[slot] = box;
        auto* text = new WQELSelectText(this, Rect(right + 40, y, right + 275, y + 10),
                                        EventCallback(this, &WCharacter::onSkillSelect),
                                        skillPanelGameText(String("name_") + key), 0);
        text->name = key;
        text->hiliteTextX = kSkillValueColumn;
        skillTexts[slot] = text;
    }
    // The same key picks the caption, "short_tagSkills" or "short_skillPoints", and names the
    // caption and the counter. refreshSkills makes the matching choice of number.
    const char* counterKey = creating ? "tagSkills" : "skillPoints";
    auto* counterTitle = new WQELSelectText(this, Rect(right + 230, 36, right + 281, 63), describe,
                                            skillPanelGameText(String("short_") + counterKey), 0);
    counterTitle->name = String(counterKey);
    skillCounter = new WQELSpinnerLarge(this, Point(right + 191, 40), 2, String(kSkillPanelGlyphs));
    skillCounter->name = String(counterKey);
    // From here on only a full review window continues. In creation or when embedded the three
    // slider pointers stay null, so code that uses them has to check first, as onSkillSelect does.
    if (creating || embedded) return;
    skillSlider = new WImageButton(this, Point(right + 254, kSliderRow0), EventCallback(), String("gui/btn/sk_slider"),
                                   String("gui/btn/sk_slider"), true);
    // Plus and minus are children of the slider, so moving the slider to another row is enough to
    // bring them along.
    skillPlus = new WImageButton(skillSlider, Point(24, 4), EventCallback(this, &WCharacter::onSkillPlus),
                                 String("gui/btn/splus_up"), String("gui/btn/splus_dn"), true);
    skillMinus = new WImageButton(skillSlider, Point(24, 15), EventCallback(this, &WCharacter::onSkillMinus),
                                  String("gui/btn/sminus_up"), String("gui/btn/sminus_dn"), true);
    skillPlus->pressSound = kSkillSliderSound;
    skillMinus->pressSound = kSkillSliderSound;
}

void WCharacter::refreshSkills() {
    for (int i = 0; i < Skills::kCount; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        WQELSelectText* text = skillTexts[slot];
        if (text == nullptr) continue;
        const bool tagged = sheet.current.skills.tags[slot] != 0;
        if (tagBoxes[slot] != nullptr) tagBoxes[slot]->setChecked(tagged, false);
        ColorVector textColour = tagged ? kCharValueGrey : kCharValueEqual;
        ColorVector highlight = tagged ? kCharValueWhite : kCharValueYellow;
        const std::int32_t value = sheet.current.skills[i];
        // Against a baseline of 40, a value of 45 gets the above colour and 35 the below colour.
        // An equal value keeps the row's own colour, which depends only on the tag.
        ColorVector valueColour = textColour;
        if (value > baselineCurrent.skills[i]) valueColour = kCharValueAbove;
        if (value < baselineCurrent.skills[i]) valueColour = kCharValueBelow;
        // Points spent since the last committed step stand out until then.
        if (!creating && sheet.base.skills[i] != committedBase.skills[i]) {
            // This comes after the above-or-below choice, so that colour is lightened as well and
            // still tells the direction.
            textColour = towardWhite(textColour);
            highlight = towardWhite(highlight);
            valueColour = towardWhite(valueColour);
        }
        text->setColor(textColour);
        text->setHiliteColor(highlight);
        text->setNormalColor(valueColour);
        String shown;
        shown.format("%d%%", value);
        text->setHiliteText(shown);
    }
    if (skillCounter == nullptr) return;
    // Tags left are read from current, skill points from base. The count can be negative, and is
    // then drawn in the below colour.
    const std::int32_t count =
        creating ? sheet.current.traits[Traits::TagsAvailable] : sheet.base.traits[Traits::SkillPoints];
    skillCounter->rollTo(count);
    skillCounter->setColor(count < 0 ? kCharValueBelow : kCharValueWhite);
}

void WCharacter::onSkillSelect(Event* event) {
    WWindow* source = skillPanelSource(event);
    if (source == nullptr) return;
    const auto row = std::find(skillTexts.begin(), skillTexts.end(), source);
    if (row == skillTexts.end()) return;
    // The description is updated before the mode check, so creation and embedded windows describe
    // the skill although they have no slider.
    if (description != nullptr) description->selectEntry(source->name);
    if (creating || embedded || skillSlider == nullptr) return;
    const auto i = static_cast<std::int32_t>(row - skillTexts.begin());
    // Only the height changes. Skill 5 puts the slider at 58 + 10 * 5 = 108, ten above its text at
    // 118. Skill 0 gives 58, where the slider is built, which agrees with selectedSkill starting
    // at 0.
    skillSlider->moveTo(Point(skillSlider->rect().left, kSliderRow0 + kSkillRowStep * i));
    selectedSkill = i;
}

// Acts on selectedSkill, not on an argument, so a row's selection decides what is changed. The
// limits here apply only to a restricted window; the answer of setSkillPoints is passed on, and
// spendSkillSteps relies on it to stop.
bool WCharacter::changeSkill(std::int32_t amount, bool validate) {
    if (selectedSkill < 0 || selectedSkill >= Skills::kCount) return false;
    if (!unrestricted) {
        const bool tagged = sheet.current.skills.tags[static_cast<std::size_t>(selectedSkill)] != 0;
        // The limit has to be tested on the doubled step: at 299 an untagged skill may still go to
        // 300, but a tagged one would reach 301 and is refused.
        const std::int64_t step = tagged ? 2 * static_cast<std::int64_t>(amount) : amount;
        const std::int64_t next = static_cast<std::int64_t>(sheet.base.skills[selectedSkill]) + step;
        // The floor is the last committed value, so only points spent since then can be taken
        // back. A tagged skill committed at 40 and now at 42 accepts one step down and refuses the
        // next, which would give 38.
        if (next > kMostSkillValue || next < committedBase.skills[selectedSkill]) return false;
    }
    // The rules double a tagged skill's step and charge the points.
    return changes.setSkillPoints(sheet, selectedSkill, amount, validate);
}

namespace {

/// How one press of the slider's + or - spends: ten steps with Shift, until
/// refused with Control, else one.
void spendSkillSteps(WCharacter& window, std::int32_t amount) {
    const bool validate = !window.unrestricted;
    if (isKeyDown(key::kLeftShift) || isKeyDown(key::kRightShift)) {
        // A refusal does not end the loop, it just has no effect. An untagged skill at 295 with
        // enough points gains five and the other five calls are refused.
        for (int i = 0; i < kShiftedSkillSteps; ++i) window.changeSkill(amount, validate);
        return;
    }
    // Shift is tested first and wins when both are held. Here validation is passed as true even in
    // an unrestricted window, because the loop needs a refusal to stop; 301 calls are the upper
    // bound.
    if (isKeyDown(key::kLeftControl) || isKeyDown(key::kRightControl)) {
        // Every accepted step moves the skill within 0..300, so this ends even unrestricted.
        for (int i = 0; i <= WCharacter::kMostSkillValue && window.changeSkill(amount, true); ++i) {
        }
        return;
    }
    window.changeSkill(amount, validate);
}

}  // namespace

void WCharacter::onSkillPlus(Event*) {
    spendSkillSteps(*this, 1);
    // One press may have spent many steps, so the sheet and both panels are brought up to date
    // once, after the last of them.
    updateSheet();
    refreshSkills();
    refreshDerived();
}

void WCharacter::onSkillMinus(Event*) {
    spendSkillSteps(*this, -1);
    updateSheet();
    refreshSkills();
    refreshDerived();
}

void WCharacter::onTagToggle(Event* event) {
    WWindow* source = skillPanelSource(event);
    if (source == nullptr) return;
    const int skill = Skills::findIndex(source->name);
    if (skill < 0) return;
    // The wish is taken as the opposite of the recorded tag, not from the box. After a refusal
    // refreshSkills sets the box from the sheet again.
    const bool tagged = sheet.base.skills.tags[static_cast<std::size_t>(skill)] != 0;
    if (!changes.toggleTagSkill(sheet, skill, !tagged, !unrestricted)) {
        qelMessageBox(this, Language::interfaceTexts.Find(String("char_tagserr")), kSkillPanelOk);
    }
    updateSheet();
    refreshSkills();
    if (description != nullptr) description->selectEntry(source->name);
}

// ---- Optional traits ------------------------------------------------------------------------

void WCharacter::buildTraitsPanel() {
    const EventCallback describe(this, &WCharacter::onDescribe);
    auto* title =
        new WQELSelectTextLarge(this, Rect(45, 317, 225, 344), describe, skillPanelGameText(String("name_otraits")), 0);
    title->name = String("otraits");
    const EventCallback toggle(this, &WCharacter::onTraitToggle);
    for (int k = 0; k < kTraitRows; ++k) {
        const auto slot = static_cast<std::size_t>(k);
        // The sixteen rows form two columns of eight. Rows 0 and 8 both lie at 346, rows 7 and 15
        // at 346 + 13 * 7 = 437.
        const bool leftColumn = k < kTraitRows / 2;
        const std::int32_t y = 346 + 13 * (leftColumn ? k : k - kTraitRows / 2);
        traitBoxes[slot] = choiceBox(this, Point(leftColumn ? 6 : 279, y + 1), toggle);
        // The columns mirror each other: the left text follows its box at 6, the right text ends
        // at 270, before its box at 279.
        const Rect textRect = leftColumn ? Rect(35, y - 1, 145, y + 12) : Rect(160, y - 1, 270, y + 12);
        traitTexts[slot] = new WQELSelectText(this, textRect, describe, String(), 0);
        traitRowIndex[slot] = -1;
    }
}

void WCharacter::refreshTraits() {
    // All rows are built together, so a null first text means that the panel was not built in this
    // mode.
    if (traitTexts[0] == nullptr) return;
    const std::vector<int> allowed = allowedOptionalTraits(pendingRace);
    for (std::size_t row = 0; row < traitTexts.size(); ++row) {
        WQELSelectText* text = traitTexts[row];
        WImageCheckBox* box = traitBoxes[row];
        // Rows beyond the race's list are emptied and hidden, so nothing from a race chosen
        // earlier can be read or ticked.
        if (row >= allowed.size()) {
            traitRowIndex[row] = -1;
            text->name = String();
            text->setText(String());
            box->hide();
            continue;
        }
        const int trait = allowed[row];
        const bool has = sheet.current.optionalTraits.has(trait);
        const String key(OTraits::names[trait]);
        traitRowIndex[row] = trait;
        box->setChecked(has, false);
        box->show();
        text->name = key;
        text->setText(skillPanelGameText(String("short_") + key));
        text->setColor(has ? kCharValueGrey : kCharValueEqual);
        text->setHiliteColor(has ? kCharValueWhite : kCharValueYellow);
    }
}

void WCharacter::onTraitToggle(Event* event) {
    WWindow* source = skillPanelSource(event);
    const auto row = std::find(traitBoxes.begin(), traitBoxes.end(), source);
    // The null test is needed besides the search: while the panel is unbuilt, traitBoxes holds
    // null pointers and a null source would match the first.
    if (source == nullptr || row == traitBoxes.end()) return;
    // Trait boxes carry no name, so the row's position leads to the trait through the table
    // refreshTraits fills.
    const std::int32_t trait = traitRowIndex[static_cast<std::size_t>(row - traitBoxes.begin())];
    if (trait < 0) return;
    const bool has = sheet.base.optionalTraits.has(trait);
    if (!changes.toggleOptionalTrait(sheet, trait, !has, !unrestricted)) {
        qelMessageBox(this, Language::interfaceTexts.Find(String("char_traitserr")), kSkillPanelOk);
    }
    updateSheet();
    // The race's limits take the traits into account where the rules move them.
    raceBaseStats = lookupRaceBaseStats(sheet.base.traits[Traits::Race]);
    if (description != nullptr) description->selectEntry(String(OTraits::names[trait]));
    // Everything is redrawn, not just this panel, because the race's base stats were looked up
    // anew.
    refreshAll();
}
