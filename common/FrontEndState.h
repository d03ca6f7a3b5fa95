#pragma once
// What the front end carries between its screens and the games they start:
// a saved game chosen inside a game, whether the next title menu is laid out
// at once, the front end's root window, and the way back to the title menu
// for code that cannot link the menus (the client, triggers, editors). The
// start requests of the command line are in the start state beside it.

#include <functional>

#include "engine/string/String.h"

class WWindow;

struct FrontEndState {
    /// A saved game chosen inside a running game, started once it is over.
    String pendingLoadPath;
    /// A new title menu lays itself out in its constructor and runs no start checks.
    bool titleLaidOutAtOnce = false;
    /// The menu manager while the front end runs; every screen is its child.
    /// Set and cleared by the front end, which owns the window.
    WWindow* guiRoot = nullptr;
};

/// The program's one front-end state.
FrontEndState& frontEndState();

/// Opens a new title menu on the GUI root, replacing the screen there;
/// nothing when no front end runs.
void openTitleMenu();
/// The front end's way of building a title menu; an empty function removes it.
void setTitleMenuOpener(std::function<void()> opener);

/// "/c:/<mission_quickSaveFile>.sav", or "/c:/quicksave.sav" when that game
/// text is not a plain file name: the one quick save every screen reads and
/// writes.
String quickSavePath();
/// A saved game named on the command line: a relative name is found where
/// saves are written (drive C's root); a path from a root or a drive stays.
String savedGamePathOf(const String& given);
