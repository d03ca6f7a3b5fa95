#pragma once
// The world view of the in-game main window, as a stand-in: the map window
// over the area above the game bar, shown from the client's own player.
// It moves only when asked (keys, edges, a trigger's focus, the client's
// centring on the leader).

#include <cstdint>

#include "game/gui/map/WMapWindow.h"

class Client;

/// The viewing player of a client: the World player whose network id is the
/// client's own player id; 0 when there is none.
class ClientMapViewer final : public MapViewer {
public:
    explicit ClientMapViewer(const Client& client) : client_(client) {}
    std::int32_t viewingPlayerNumber() const override;

private:
    const Client& client_;
};

class WGameWorld : public WMapWindow {
public:
    WGameWorld(WWindow* parent, Client& client, const Rect& rect);

    /// A viewer without a squad (an observer, a watcher of computer players) sees everything.
    Player* sightPlayer() override;
    /// Where a fresh mission opens: the viewer's start position; a viewer
    /// without a squad (a watcher of computer sides) looks at the first
    /// living character of any side. False while no squad has spawned yet
    /// (the viewer's start stands in).
    bool centreOnStart();
    /// Glides to the entity and makes it the viewing player's current entity.
    void centreOnEntity(EntityHandle entity);
    /// The entity's position lies inside the view.
    bool showsEntity(EntityHandle entity);
    /// The first selected squad unit becomes the viewing player's current entity.
    void onSelectionChanged() override;

private:
    /// The base keeps a pointer to it and asks it only after construction.
    ClientMapViewer viewer_;
};
