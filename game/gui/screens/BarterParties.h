#pragma once
// The two sides of a trade, handed to the barter screen's windows when they open.

#include "engine/map/EntityHandle.h"

/// The player's character and the trader; 0:0 where there is none.
struct BarterParties {
    EntityHandle player;
    EntityHandle trader;
};
