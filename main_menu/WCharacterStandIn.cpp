#include "main_menu/WCharacterStandIn.h"

#include "common/Language.h"
#include "common/WQELButton.h"
#include "common/WQELText.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/pick/WPickList.h"

WCharacterStandIn::WCharacterStandIn(WWindow* parent, EntityHandle unit, std::int32_t mode)
    : WInGameStandIn(parent, "WCharacter", ingamesize::kDialog, {unit, mode, false}) {
    new WQELButton(this, Point(20, 20), EventCallback(this, &WCharacterStandIn::onPickPerk),
                   Language::interfaceTexts.Find(String("char_pickPerk")), WQELButton::kMedium);
    choiceLine_ = new WQELText(this, Rect(20, 70, width() - 20, 90), String(), 0);
}

WCharacterStandIn::~WCharacterStandIn() = default;

void WCharacterStandIn::onPickPerk(Event*) {
    // The unit is looked up from its handle at each press, so one that has gone ends here before a
    // window opens.
    Entity* entity = liveEntity(arguments().unit);
    if (entity == nullptr) return;
    // The chooser reads the attributes only while it is built: the game goes on
    // under it and may remove the unit meanwhile.
    String chosen;
    WWindow* over = parent() != nullptr ? parent() : this;
    auto* chooser = new WPickPerk(over, chosen, entity->getAttributes(), entity->getLevelFromExperience(), false);
    if (chooser->execute() != WPickList::kOkResult) return;
    // A choice "x" is looked up as "name_x"; without such a text the line shows "x" itself.
    const String name = Language::gameTexts.Find(String("name_") + chosen);
    choiceLine_->setText(name.empty() ? chosen : name);
}
