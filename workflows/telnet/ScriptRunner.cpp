#include "ScriptRunner.h"

#include <cmath>
#include <exception>

ScriptRunner::ScriptRunner() {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &ScriptRunner::runDueSteps);
}

void ScriptRunner::start(std::vector<Step> steps) {
    stop();
    steps_ = std::move(steps);
    next_ = 0;
    if (running())
        armTimer();
}

void ScriptRunner::stop() {
    ++generation_;
    timer_.stop();
    steps_.clear();
    next_ = 0;
}

void ScriptRunner::armTimer() {
    const double scaled = steps_[next_].pauseMs * pauseScale_;
    timer_.start(static_cast<int>(std::lround(scaled)));
}

// Runs the step that is due and every step after it without a pause. Entered from the event
// loop, so no exception may leave it.
void ScriptRunner::runDueSteps() {
    const unsigned generation = generation_;
    do {
        const std::function<void()> action = steps_[next_++].action;
        try {
            action();
        } catch (const std::exception& error) {
            if (generation != generation_)
                return;
            stop();
            if (OnFailed)
                OnFailed(QString::fromUtf8(error.what()));
            return;
        }
        if (generation != generation_)
            return; // the step stopped or restarted the script
    } while (running() && steps_[next_].pauseMs == 0);
    if (running())
        armTimer();
}
