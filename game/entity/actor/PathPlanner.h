#pragma once
// The time-sliced search over map cells that an actor owns while it moves.
// What lives here so far is what the actor's stored forms ask of it: whether
// its search has finished. Nothing creates one until movement exists, so a
// stored planner record cannot be read yet.

class PathPlanner {
public:
    /// A planner is saved only once its search has finished.
    bool searchFinished() const { return finished; }

    bool finished = false;
};
