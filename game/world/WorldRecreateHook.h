#pragma once
// A look at the global World before World::recreate replaces it: a run that
// reports on the game it played reads it there, whoever made the World again.

#include <functional>

/// Called while the World about to be replaced is still the global one; empty: nothing is called.
std::function<void()>& beforeWorldRecreate();
