#pragma once
// The application: the frame loop that every modal window re-enters, and the
// exit code that ends all of them at once.

#include <cstdint>

#include "engine/gui/ApplicationLoop.h"

class Application : public ApplicationLoop {
public:
    Application() = default;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    ~Application() override = default;

    /// Clears the exit code and runs frames until it is set.
    virtual void run();
    /// Sets the exit code: every frame loop ends at its next test.
    void quit() override;
    bool quitting() const override { return exitCode_ != 0; }
    /// Repeats events, process and draw, testing after each step whether the
    /// running flag was cleared or the program quits.
    void loop(bool& running) override;
    /// processEvents, process and draw once.
    void runOneFrame() override;
    /// Between two frames of the loop: sleeps what is left of the frame
    /// unless input comes first (nothing by default).
    virtual void waitForNextFrame() {}

    virtual bool processEvents() = 0;
    virtual bool process() = 0;
    virtual bool draw() = 0;
    virtual bool init() = 0;
    virtual void uninit() = 0;

    /// 0 while the program is to keep running.
    std::uint8_t exitCode() const { return exitCode_; }

protected:
    std::uint8_t exitCode_ = 0;

private:
    bool ended(const bool& running) const { return !running || exitCode_ != 0; }
};
