#pragma once
// The in-game player list of a multiplayer game. Before the game starts it is
// the connect list: who is connected and how far each has loaded, with a
// kick button on the others' rows for the host. Once the game runs it is the
// score list: players under their team rows with frags, living members and
// points. It rebuilds its rows once a second of wall-clock time; it only
// reads the session and the World, it never changes them.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/gui/WListBox.h"
#include "engine/gui/WPicture.h"
#include "engine/image/Color.h"
#include "engine/network/Network.h"
#include "engine/object/Ref.h"
#include "engine/time/TimeManager.h"

class Client;
class Image;
class WListItem;
class Style;
struct ScoreRow;

namespace playerlist {

/// The row colours.
inline const ColorVector kGrey{0.5f, 0.5f, 0.5f};
inline const ColorVector kRed{1.0f, 0.0f, 0.0f};
inline const ColorVector kGreen{0.0f, 1.0f, 0.0f};
inline const ColorVector kKickLabelGrey{0.8f, 0.8f, 0.8f};
inline constexpr std::int32_t kRowHeight = 18;
/// The marker and the progress dots.
inline constexpr const char* kMarkerImage = "gui/misc/ap_dot_front";

/// The 16-entry player colour of a colour index (taken modulo 16).
ColorVector playerColour(std::int32_t colourIndex);

/// The connect list's status of an entry, first match wins.
struct WaitStatus {
    const char* key;
    std::int32_t dots;
};
WaitStatus waitStatus(bool inGame, bool setupReceived, bool loaded, bool spawned);

/// How the score rows are filled.
struct ScoreRowsOptions {
    /// Team bars of this team are green, the others red.
    std::int32_t viewingTeam = -1;
    /// The row of this player id gets the marker.
    std::int32_t ownPlayerId = 0;
    /// Points: the entry's score when the mission has a points limit; the
    /// end screen shows games won instead and no alive text.
    bool endScreen = false;
};
/// The World's statistics as team and player rows, in the table's order.
std::vector<WListItem*> scoreRows(const ScoreRowsOptions& options);

}  // namespace playerlist

/// A team heading: a bar in the team's colour with its name.
class WTeamItem : public WListItem {
public:
    WTeamItem(const String& name, const ColorVector& colour);
    void draw(DrawContext& context) override;

    String teamName;
    ColorVector colour;
};

/// A player's score row.
class WPlayerItem : public WListItem {
public:
    /// alive or dead -1: no alive text. points below 0 are not shown.
    WPlayerItem(const ScoreRow& entry, std::int32_t frags, std::int32_t alive, std::int32_t dead,
                const ColorVector& colour, bool localPlayer, std::int32_t points);
    void draw(DrawContext& context) override;
    /// Where the name and the alive count are drawn.
    Rect nameBox() const;
    Rect aliveBox() const;

    String playerName;
    std::int32_t points;
    std::int32_t frags;
    /// "living/squad", or empty.
    String aliveText;
    bool localPlayer;
    ColorVector colour;
    Ref<Image> marker;
};

/// The host's kick button on a connect-list row: a grey label over the row.
class WKickButton : public WWindow {
public:
    WKickButton(WWindow* parent, const Rect& rect, const String& label, const EventCallback& onPress);
    void draw(DrawContext& context) override;
    bool isTransparent() const override { return true; }
    /// Any button: posts a ButtonPressEvent with the position; handled.
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;

    String label;
    EventCallback onPress;
};

/// A player's connect-list row.
class WPlayerWait : public WListItem {
public:
    /// What a kick of the row does with its transport identifier; unset: no kick button.
    using KickAction = std::function<void(NetworkPlayerId)>;

    WPlayerWait(Style* style, const String& name, bool setupReceived, bool loaded, const ColorVector& colour,
                bool localPlayer, NetworkPlayerId transportId, bool inGame, bool spawned, KickAction kickAction);
    void draw(DrawContext& context) override;
    /// Keeps the kick button at the row's right edge.
    void layout() override;
    /// The kick button's callback.
    void kick(Event* event);
    /// Where the name is drawn.
    Rect nameBox() const;
    /// Where the status is drawn: up to the kick button, or the row's edge without one.
    Rect statusBox() const;
    /// A replaced row kicks nobody, even with a press still queued.
    void onClose() override { kickAction_ = nullptr; }

    String playerName;
    String statusText;
    std::int32_t dots;
    bool localPlayer;
    ColorVector colour;
    Ref<Image> marker;
    NetworkPlayerId transportId;
    WKickButton* kickButton() const { return kickButton_; }

private:
    Style* rowStyle_;
    KickAction kickAction_;
    /// A child of the row: it goes with the row.
    WKickButton* kickButton_ = nullptr;
};

class WPlayerList : public WPicture {
public:
    static constexpr std::uint32_t kRefreshMs = 1000;

    /// connectMode: the client's game has not started yet.
    WPlayerList(WWindow* parent, bool connectMode, Client& client);
    ~WPlayerList() override;

    /// Rebuilds the rows, keeping the first visible one; nothing without the in-game window.
    void refresh();
    /// The heading of the points column by the mission's game type.
    String pointsLimitTitle() const;
    void onClose() override;

    bool connectMode() const { return connectMode_; }
    WListBox* listBox() const { return list_; }
    RepeatTimer refreshTimer;

private:
    void onRefreshTimer(Event* event);
    std::vector<WListItem*> connectRows();

    bool connectMode_;
    /// The session the list shows; it outlives every game window it creates.
    Client& client_;
    WListBox* list_ = nullptr;
};
