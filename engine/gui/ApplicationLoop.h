#pragma once
// What the window manager needs of the application: its frame loop, which
// every modal window re-enters with a running flag of its own, and its quit,
// which ends every one of those loops.

class ApplicationLoop {
public:
    virtual ~ApplicationLoop() = default;
    /// Runs frames until the running flag is cleared or the program quits.
    virtual void loop(bool& running) = 0;
    /// One pass of the loop's steps (events, process, draw), for code that
    /// reports progress from inside a long operation.
    virtual void runOneFrame() {}
    /// Ends the program's run: every frame loop stops at its next test.
    virtual void quit() {}
    /// Whether quit was called: the program is ending.
    virtual bool quitting() const { return false; }
};
