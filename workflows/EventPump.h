#pragma once

#include <QElapsedTimer>

// Processes pending events at most once per frame (about 60 times a second): progress
// handlers call it for every block of a transfer, and painting each time would slow the
// transfer down.
class EventPump {
public:
    void pump();
    // Processes pending events now, whatever the time since the last pump.
    void pumpNow();

private:
    QElapsedTimer sinceLast_;
};
