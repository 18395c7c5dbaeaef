#include "EventPump.h"

#include <QCoreApplication>

namespace {
constexpr qint64 kFrameMilliseconds = 16;
}

void EventPump::pump() {
    if (sinceLast_.isValid() && sinceLast_.elapsed() < kFrameMilliseconds)
        return;
    pumpNow();
}

void EventPump::pumpNow() {
    QCoreApplication::processEvents();
    sinceLast_.restart();
}
