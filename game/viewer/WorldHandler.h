#pragma once
// What the World asks of the game window: views, floating texts, messages,
// dialogue and interface sounds. The game window implements it; the World
// holds a pointer to it (null without a game window). The defaults do nothing
// and take nothing. Colours travel as packed 0xAARRGGBB words.

#include <cstdint>

#include "engine/map/EntityHandle.h"
#include "engine/math/Vector3.h"
#include "engine/string/String.h"

class InGameWindow;
class Player;

class WorldHandler {
public:
    virtual ~WorldHandler() = default;

    /// The in-game main window behind this handler; null for a handler that is none.
    virtual InGameWindow* inGameWindow() { return nullptr; }

    // The World's reports, in their table's order.
    /// Centres the game view on the position when the player is the viewer.
    virtual void centreViewOn(Player* player, const Vector3& position);
    /// A squad member of the player was hurt by the attacker.
    virtual void onMemberHurt(Player* player, EntityHandle attacker, EntityHandle member);
    /// A squad member of the player has spotted the hostile target.
    virtual void onMemberAlert(Player* player, EntityHandle target, EntityHandle member);
    /// Centres the view on the entity and makes it the viewer's current entity.
    virtual void focusEntity(Player* player, EntityHandle entity);
    virtual bool isEntityOnScreen(Player* player, EntityHandle entity);
    /// The player's squad equipment screen.
    virtual void openSquadEquip(Player* player);
    /// A text floating over an entity.
    virtual void showEntityPopup(EntityHandle entity, const String& text, const std::uint32_t& colour);
    /// A text for an entity (or none): true when it was taken.
    virtual bool showEntitySpeech(EntityHandle entity, const String& text, const std::uint32_t& colour);
    /// Opens the loot window for the actor on the target (a corpse or a squad mate).
    virtual void openLoot(EntityHandle actor, EntityHandle target);
    virtual void openSteal(EntityHandle actor, EntityHandle target);
    /// The player's character trades with the trader.
    virtual void openBarter(EntityHandle character, EntityHandle trader);
    virtual void openGamble(EntityHandle character, EntityHandle trader);
    /// The listener talks to the speaking partner, who says the text.
    virtual void openDialogue(EntityHandle talker, EntityHandle partner, const String& text);
    /// Asks the player how many items of the stack the actor picks up.
    virtual void requestItemQuantity(EntityHandle actor, EntityHandle item);
    /// The wrist computer's briefings after the campaign's general revealed missions.
    virtual void openKavdexCampaign(std::int32_t unused, std::int32_t unusedToo);
    virtual void openRecruit(std::int32_t unused, EntityHandle recruiter);
    /// Closes the in-game windows open for the player (a caught thief's inventory and steal screens).
    virtual void closeGameWindows(Player* player);
    virtual void showMessage(const String& text, std::int32_t level, bool shownOnView, std::uint32_t colour);
    /// A message for an entity; kind is its level against "game.messageFlow".
    virtual void showEntityMessage(EntityHandle entity, const String& text, std::int32_t kind, std::int32_t value,
                                   std::uint32_t colour);
    /// Replaces the open text pop-up by one with the title and text; true
    /// when a pop-up opened (the player closes it).
    virtual bool showTextPopup(const String& title, const String& text);
    /// Opens the wrist computer on what WKavdex::remembered() holds.
    virtual void openKavdex();
    virtual void playPlayerSound(Player* player, const String& path);
    /// The last game of a multiplayer series is over.
    virtual void onMissionEnd();
    /// The ambient listener position.
    virtual void getListenerPosition(Vector3& position);
    virtual void updateThreatLevels();

    /// The player the map view shows (entities' selection circles are coloured
    /// against it); null without one.
    virtual Player* getViewingPlayer();
};
