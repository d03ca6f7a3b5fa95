#pragma once
// The loot window: a container's, a body's or a vehicle's load beside the
// squad equipment screen. It moves nothing itself: every take is a client
// command carried out later on every machine, and the list follows the
// target's inventory. It closes itself once the target is gone or closed.

#include "engine/gui/WPicture.h"
#include "engine/map/EntityHandle.h"

class Client;
class IIDragDropEvent;
class IIMouseEvent;
class ButtonPressEvent;
class WEntityDisplay;
class WInvActor;

class WLoot : public WPicture {
public:
    static constexpr const char* kBackground = "gui/back/rloot";

    WLoot(WWindow* parent, Client& client);
    ~WLoot() override;

    void tick() override;

    void takeAll(ButtonPressEvent* event);
    void onItemClick(IIMouseEvent* event);
    void onItemDrop(IIDragDropEvent* event);

    /// What is looted; the world-event handler sets it right after opening.
    EntityHandle target;
    WInvActor* panel = nullptr;
    WEntityDisplay* display = nullptr;
    Client& client;
};
