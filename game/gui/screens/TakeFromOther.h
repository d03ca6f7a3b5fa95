#pragma once
// What the windows that move items between two parties share (loot, steal,
// barter, quartermaster): the live item under a row event, the click that
// moves a whole stack, where a drop landed, how many of a stack may leave its
// holder, and the count question (the main window's test hook when set, else
// the keypad).

#include <algorithm>
#include <cstdint>

#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WIIBase.h"
#include "game/gui/screens/WNumberEntry.h"
#include "game/gui/screens/WSquadEquip.h"

namespace takefromother {

/// The row cell's item while it lives; else null.
inline Entity* rowItem(WIIBase* cell) { return cell != nullptr ? liveEntity(cell->item) : nullptr; }

/// A single click of the right button: it moves the whole stack.
inline bool isWholeStackClick(const IIMouseEvent& event) { return event.button == 2 && event.isDouble == 0; }

/// The drop landed on the window or one of its children.
inline bool droppedOnto(const WWindow* window, const WWindow* target) {
    return window != nullptr && target != nullptr && window->isSelfOrDescendant(target);
}

/// The stack less what may not be taken from it, at least 0.
inline std::int32_t movableCount(Entity& item) { return std::max(0, item.getCount() - item.getNLCount()); }

/// The outermost window above this one.
inline WWindow* rootOf(WWindow* window) {
    while (window->parent() != nullptr) window = window->parent();
    return window;
}

/// How many the actor takes; 0 cancels. A single movable item is taken
/// without asking, as the keypad would.
inline std::int32_t askTakeCount(WGameMain& main, WWindow* parent, EntityHandle actor, Entity& item) {
    const std::int32_t movable = movableCount(item);
    if (movable <= 1) return movable;
    if (main.askMoveCount) return main.askMoveCount(actor, item.ownHandle);
    return askMoveCount(parent, item.ownHandle, false);
}

/// The main window's squad equipment screen is the drop target or holds it.
inline bool onSquadEquip(WGameMain* main, WWindow* target) {
    return main != nullptr && droppedOnto(main->squadEquip, target);
}

}  // namespace takefromother
