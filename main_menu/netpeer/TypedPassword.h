#pragma once
// The password as a player gives it: the entry screen's box (the host dialog
// or the join box) opens on a headless screen and the text is typed into it
// through the window manager, key by key, right after it opens.

#include "engine/string/String.h"

/// Types the text into the host dialog's password box (host) or the join
/// box and confirms with OK; answers what the box held when it closed, or
/// an empty text when the box answered other than OK.
String typeIntoPasswordBox(bool host, const String& text);
