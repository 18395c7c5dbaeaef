#pragma once

#include <QLatin1StringView>
#include <QWidget>

// A control of a panel, found by its object name in the window layout.
template <typename T>
T* panelControl(QWidget* panel, const char* name) {
    return panel->findChild<T*>(QLatin1StringView(name));
}
