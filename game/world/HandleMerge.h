#pragma once
// Merging a list of handles kept in a saved game with the handles that
// registered while the game was read.

#include "engine/map/EntityHandle.h"

namespace worldsave {

/// The saved list as it stands, then each registered handle that is not in
/// it and not appended already, in registration order: a damaged file loses
/// nothing that registered.
EntityHandleList mergedAfter(const EntityHandleList& saved, const EntityHandleList& registered);

}  // namespace worldsave
