#pragma once
// The end-of-game screen of a multiplayer game, and the client's factories
// for it and the player list.

#include <vector>

#include "engine/gui/WWindow.h"
#include "engine/object/Ref.h"
#include "engine/string/String.h"

class Client;
class Image;
class WListBox;

/// The end-of-game screen of a multiplayer game: the outcome's picture, a
/// victory or failure title and the final scores by team, closed with 0.
class WMultiEndScreen : public WWindow {
public:
    WMultiEndScreen(WWindow* parent, const String& picturePath, bool won, Client& client);
    ~WMultiEndScreen() override;

    /// The picture, then the dark background of the list.
    void draw(DrawContext& context) override;
    void onParentResized(const Point& parentSize) override;
    /// The session goes on behind the screen: its messages are taken, or
    /// the transport would lose the others while the player reads the scores.
    void tick() override;

    const String& picturePath() const { return picturePath_; }
    WListBox* listBox() const { return list_; }

private:
    void onClosePressed(Event* event);

    Client& client_;
    String picturePath_;
    Ref<Image> picture_;
    WListBox* list_ = nullptr;
};

/// Fills the client's screen factories with the player list and this screen.
void registerMultiplayerWindows();
