#pragma once
// The questions the save screens ask (a name, yes or no) and the errors they
// show, behind one replaceable table so that the screens' choices can be
// driven without running the boxes' modal loops.

#include <functional>

#include "engine/string/String.h"

class WListBox;
class WWindow;

struct SaveScreenDialogs {
    /// Asks for a name starting from the text; false when not accepted.
    std::function<bool(WWindow* over, const String& start, String& typed)> askName;
    /// A yes/no question; true for yes.
    std::function<bool(WWindow* over, const String& question)> confirm;
    /// An error box (also logged).
    std::function<void(WWindow* over, const String& message)> showError;
};

/// The table the screens use; starts with the game's boxes.
SaveScreenDialogs& saveScreenDialogs();
/// Back to the game's boxes.
void resetSaveScreenDialogs();

namespace savescreen {
/// The eight characters a typed file name may not hold.
inline constexpr const char* kForbiddenNameCharacters = "\\/:*?<>|";
/// Checks a typed name for the file at path: shows the error and answers false
/// when the name holds a forbidden character, is empty or is too long for the host.
bool acceptName(WWindow* over, const String& name, const String& path);
/// The text with every "<name>" replaced by the name.
String withName(const String& text, const String& name);
/// The interface text of the key.
String text(const char* key);
/// The name part of a path: after the last '/' or '\', before the last '.' after that.
String namePart(const String& path);
/// Whether two paths name one file: the file manager finds names without regard to case.
bool samePath(const String& a, const String& b);
/// After a good save to written: removes the replaced row's file (none when empty) unless it is
/// the file just written under another case.
void removeReplaced(const String& replaced, const String& written);
/// After the selected row's file went: fill lists the rows again; the selection keeps its place
/// (the new last row when it was the last) and the list its scroll.
void refillAfterDelete(WListBox& list, const std::function<void()>& fill);
}  // namespace savescreen
