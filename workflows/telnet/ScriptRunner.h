#pragma once
// Types a fixed script into a terminal without blocking the window: each step runs after its
// pause on a single-shot QTimer, in order, so the window repaints and the terminal shows the
// receiver's answers meanwhile. Steps with no pause run at once after the step before.

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

class ScriptRunner : public QObject {
    Q_OBJECT
public:
    struct Step {
        int pauseMs; // before the step, counted from the step before (or the start)
        std::function<void()> action;
    };

    ScriptRunner();

    // Starts the script, stopping one that is still running first.
    void start(std::vector<Step> steps);
    // No further step runs. Safe to call at any time, from inside a step too.
    void stop();
    bool running() const { return next_ < steps_.size(); }

    // Called once when a step throws (a send to a session the receiver closed, say); the
    // script stops there.
    std::function<void(const QString& message)> OnFailed;

    // Tests shorten every pause by one factor; the program runs with 1.
    static void setPauseScale(double scale) { pauseScale_ = scale; }
    static double pauseScale() { return pauseScale_; }

private:
    void runDueSteps();
    void armTimer();

    QTimer timer_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    unsigned generation_ = 0; // tells a stop or restart inside a step from the running script
    static inline double pauseScale_ = 1.0;
};
