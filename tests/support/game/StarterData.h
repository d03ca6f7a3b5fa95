#pragma once
// The game's data read as the program reads it (the dictionary through the
// file manager, the entity classes registered, the rule tables loaded), and
// the process state a played game leaves put back for the next test.

#include "engine/dictionary/Dictionary.h"
#include "engine/string/String.h"

namespace gametest {

/// Reads the game's data over the search path; returns the dictionary's
/// opener it replaced.
Dictionary::FileOpener readGameData(const String& searchPath);

/// Ends the current World's mission and deletes it, and resets the triggers'
/// action state, the rule tables, the file manager and the dictionary's opener.
void endGame();

/// The starter data read for a scope; the rule tables, the file manager and
/// the dictionary's opener are put back afterwards.
class StarterData {
public:
    StarterData();
    ~StarterData();
    StarterData(const StarterData&) = delete;
    StarterData& operator=(const StarterData&) = delete;

private:
    Dictionary::FileOpener previousOpener_;
};

}  // namespace gametest
