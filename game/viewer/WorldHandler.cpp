/*
 * Gives each request of the World a default that does nothing, so a handler overrides just the
 * calls it can serve. Where an answer is due, the default is the refusing one: false for what was
 * not shown or taken, null for the viewing player.
 */
#include "game/viewer/WorldHandler.h"

void WorldHandler::centreViewOn(Player*, const Vector3&) {}
void WorldHandler::focusEntity(Player*, EntityHandle) {}
// Without a view no entity counts as on screen.
bool WorldHandler::isEntityOnScreen(Player*, EntityHandle) { return false; }
void WorldHandler::openSquadEquip(Player*) {}
void WorldHandler::showEntityPopup(EntityHandle, const String&, const std::uint32_t&) {}
// False tells the caller that the text was not taken.
bool WorldHandler::showEntitySpeech(EntityHandle, const String&, const std::uint32_t&) { return false; }
void WorldHandler::openDialogue(EntityHandle, EntityHandle, const String&) {}
void WorldHandler::showMessage(const String&, std::int32_t, bool, std::uint32_t) {}
void WorldHandler::showEntityMessage(EntityHandle, const String&, std::int32_t, std::int32_t, std::uint32_t) {}
void WorldHandler::playPlayerSound(Player*, const String&) {}
void WorldHandler::onMissionEnd() {}
// The caller's vector keeps the value it came with, so it should be set before the call.
void WorldHandler::getListenerPosition(Vector3&) {}
void WorldHandler::updateThreatLevels() {}
Player* WorldHandler::getViewingPlayer() { return nullptr; }
void WorldHandler::onMemberHurt(Player*, EntityHandle, EntityHandle) {}
void WorldHandler::onMemberAlert(Player*, EntityHandle, EntityHandle) {}
void WorldHandler::openLoot(EntityHandle, EntityHandle) {}

void WorldHandler::requestItemQuantity(EntityHandle, EntityHandle) {}
void WorldHandler::openSteal(EntityHandle, EntityHandle) {}
void WorldHandler::closeGameWindows(Player*) {}
void WorldHandler::openKavdexCampaign(std::int32_t, std::int32_t) {}
void WorldHandler::openKavdex() {}
void WorldHandler::openRecruit(std::int32_t, EntityHandle) {}
void WorldHandler::openBarter(EntityHandle, EntityHandle) {}
void WorldHandler::openGamble(EntityHandle, EntityHandle) {}

// False means that no pop-up opened, so there is none to wait for.
bool WorldHandler::showTextPopup(const String&, const String&) { return false; }
