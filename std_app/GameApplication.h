#pragma once
// The game's application: the front end as its run, and a guard that keeps a
// modal loop entered from inside the process step from processing again
// until the outer step has returned.

#include "std_app/StandardApplication.h"

class GameApplication : public StandardApplication {
public:
    GameApplication() = default;
    ~GameApplication() override = default;

    /// Clears the exit code and runs the front end until the program is to end.
    void run() override;
    bool processEvents() override { return StandardApplication::processEvents(); }
    /// The process step, skipped in the frames of a loop nested inside it.
    bool process() override;
    bool draw() override { return StandardApplication::draw(); }
    bool init() override { return StandardApplication::init(); }
    void uninit() override { StandardApplication::uninit(); }

    /// Whether a process step is on the stack.
    static bool isProcessing() { return processing_; }
    static void resetGuardsForTests();

private:
    static inline bool processing_ = false;
};
