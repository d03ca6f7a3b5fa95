#pragma once
// How the program opens the level editor. The game client runs it through
// its table of screens (its editor mode), so the client links no editor.

#include <cstdint>
#include <functional>

class WWindow;

namespace leveleditor {

/// Where the frame goes (the front end's screen holder) and what leaving it
/// does (opening the title menu, which closes the frame).
struct Placement {
    std::function<WWindow*()> parent;
    std::function<void()> onLeave;
};

/// Builds the editor's frame on the parent and runs it modally; answers the
/// run's result. Afterwards the World is a fresh one with the editor flag
/// clear, whoever closed the frame.
std::int32_t openLevelEditor(WWindow* parent, std::function<void()> onLeave);

/// Makes the client's editor mode open the editor at the placement.
void registerLevelEditor(Placement placement);

}  // namespace leveleditor
