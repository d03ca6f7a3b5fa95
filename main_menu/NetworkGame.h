#pragma once
// A game between machines run without screens: the host hosts a session,
// waits for its players and starts the mission; a joiner joins the host at
// an address. Both choose the first ready-made characters offered, enter the
// mission and run its ticks in lockstep until the World reaches the end tick.
// What the run wants to show (checksum lines, the World's announcements, the
// out-of-sync box, players leaving) reaches the caller as it happens.

#include <cstdint>
#include <functional>

#include "engine/object/Ref.h"
#include "engine/string/String.h"
#include "main_menu/HeadlessMission.h"

class Client;
class Network;
class WWindow;
class WWindowManager;

struct NetworkGameOptions {
    /// Host the session; otherwise join the one at address.
    bool host = false;
    /// "host[:port]" of the game to join.
    String address;
    /// The mission the host starts.
    String missionPath;
    /// What the host's session is listed as.
    String sessionName{"netgame"};
    String password;
    /// The host starts once this many players (itself included) are in the lobby.
    std::int32_t players = 2;
    /// The World tick the run ends at.
    std::int32_t endTick = 600;
    /// Real milliseconds between two frames.
    std::int32_t frameMs = 5;
    /// How long the run waits for players, the start or the next tick.
    std::int32_t patienceMs = 60000;
    /// How long a host's starting game waits for a silent player (0: the game's own wait).
    std::int32_t startWaitMs = 0;
    /// Every pass of the run's waits and frames: a window on the screen
    /// takes its messages and presents what is drawn. True when it took a
    /// request to end the program: the run ends as on a termination request.
    std::function<bool()> showFrame;
    /// Before each frame, with the World's tick.
    std::function<void(std::int32_t tick)> beforeFrame;
    /// Every checksum line, as it is recorded.
    std::function<void(const HeadlessMissionResult::ChecksumLine& line)> onChecksum;
    /// Every announcement, box and departure, as one line.
    std::function<void(const String& line)> onNotice;
    /// Once the host's session is open, with its address and the port its
    /// game list answers on (0 when it answers none).
    std::function<void(const String& address, std::uint16_t searchPort)> onHosted;
    /// Run the session as F2 runs it: the entry screen hosts or lists the
    /// host's game and joins it with the password, the lobby waits for the
    /// start, the game ends where the session loop ends it. Every box and
    /// screen shown is a notice.
    bool throughScreens = false;
    /// Through the screens: the games the lobby starts before the player leaves it.
    std::int32_t games = 1;
    /// Each game runs until the World ends it with a result (endTick caps it);
    /// the player then goes back to the lobby as the end screen's Close does.
    bool playToResult = false;
    /// The World tick at which the player leaves through the game's menu (Yes to Leave Game).
    std::int32_t leaveAtTick = -1;
    /// Once the client exists, before it hosts or joins.
    std::function<void(Client& client)> prepare;
    /// Through the screens, the password as the host dialog (true) or the
    /// join box (false) took it; password is used as it stands without one.
    std::function<String(bool host)> passwordFromBox;
};

/// Runs the game on the current World's place (the session replaces the
/// World); loaded is false with the error key when the session or the
/// mission could not be entered.
HeadlessMissionResult runNetworkGame(const NetworkGameOptions& options);

/// The -host or -join of the start state, when one was given: runs that
/// game on -mission (the host) for -ticks ticks and prints its result line;
/// a window on the screen says that the game runs without a view. False
/// when neither was given.
bool runStartNetworkGame(WWindowManager* windowManager = nullptr);

/// What the window shows while a command-line network game runs.
String commandLineGameNotice();

/// A game a lobby program launched: hands the lobby's transport to a client
/// and plays it. False when no lobby launched the program, or when making or
/// asking the transport throws. A failed join shows its text in the error box
/// on boxParent (in a window that stays open; else in the log).
bool runLobbyLaunchedGame(WWindow* boxParent);

/// Replaces the making of the lobby's transport (tests hand in one that
/// throws or fails); an empty function restores the TCP/IP transport.
void setLobbyTransportForTests(std::function<Ref<Network>()> make);
