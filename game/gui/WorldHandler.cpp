/*
 * Supplies a default for the handler calls defined here: actions do nothing and questions answer
 * false or null, so a derived handler overrides just the calls it can serve. WGameMain, for one,
 * replaces focusEntity, isEntityOnScreen, playPlayerSound, openKavdex, getViewingPlayer and
 * onMemberAlert.
 */
#include "game/gui/WorldHandler.h"

void WorldHandler::centreViewOn(Player*, const Vector3&) {}
void WorldHandler::focusEntity(Player*, EntityHandle) {}
bool WorldHandler::isEntityOnScreen(Player*, EntityHandle) { return false; }
void WorldHandler::showEntityPopup(EntityHandle, const String&, const Color&) {}
bool WorldHandler::showEntitySpeech(EntityHandle, const String&, const std::uint32_t&) { return false; }
void WorldHandler::openDialogue(EntityHandle, EntityHandle, const String&) {}
void WorldHandler::showMessage(const String&, std::int32_t, bool, const Color&) {}
void WorldHandler::showEntityMessage(EntityHandle, const String&, std::int32_t, std::int32_t, Color) {}
void WorldHandler::playPlayerSound(Player*, const String&) {}
void WorldHandler::onMissionEnd() {}
// The reference is left as it was passed in, so a caller has to give it a usable position before
// asking.
void WorldHandler::getListenerPosition(Vector3&) {}
void WorldHandler::updateThreatLevels() {}
Player* WorldHandler::getViewingPlayer() { return nullptr; }
void WorldHandler::onMemberHurt(Player*, EntityHandle, EntityHandle) {}
void WorldHandler::onMemberAlert(Player*, EntityHandle, EntityHandle) {}
void WorldHandler::openLoot(EntityHandle, EntityHandle) {}

void WorldHandler::requestItemQuantity(EntityHandle, EntityHandle) {}
void WorldHandler::openSteal(EntityHandle, EntityHandle) {}
void WorldHandler::closeGameWindows(Player*) {}
void WorldHandler::openKavdexCampaign(EntityHandle) {}
void WorldHandler::openKavdex() {}
void WorldHandler::openRecruit(EntityHandle) {}
void WorldHandler::openBarter(EntityHandle, EntityHandle) {}
void WorldHandler::openGamble(EntityHandle, EntityHandle) {}

// False is the answer of a handler that has no pop-up to show, as with showEntitySpeech above.
bool WorldHandler::showTextPopup(const String&, const String&) { return false; }
