#pragma once
// The steal window: the victim's inventory beside the thief's squad
// equipment screen. Every steal is a client command the thief carries out
// later, where it may succeed, fail or get the thief caught; the window
// neither moves anything nor pauses the game.

#include "engine/gui/WPicture.h"
#include "engine/map/EntityHandle.h"

class Client;
class IIDragDropEvent;
class IIMouseEvent;
class WEntityDisplay;
class WInvActor;

class WSteal : public WPicture {
public:
    static constexpr const char* kBackground = "gui/back/rloot";

    WSteal(WWindow* parent, Client& client);
    ~WSteal() override;

    void tick() override;

    void onVictimItemMouse(IIMouseEvent* event);
    void onVictimItemDrop(IIDragDropEvent* event);

    /// Whom the thief robs; the world-event handler sets it right after opening.
    EntityHandle victim;
    WInvActor* victimList = nullptr;
    WEntityDisplay* display = nullptr;
    Client& client;
};
