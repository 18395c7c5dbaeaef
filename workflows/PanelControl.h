#pragma once

#include <QLatin1StringView>
#include <QWidget>
#include <stdexcept>
#include <string>

// A control of a panel, found by its object name in the window layout, for a control that the
// main window's form class does not declare. Looked up once, at start-up: a missing one stops
// the program there with its name rather than crashing at the first click. Controls of the
// main window's layout are taken typed from Ui::TForm1 instead.
template <typename T>
T* panelControl(QWidget* panel, const char* name) {
    if (auto* control = panel->findChild<T*>(QLatin1StringView(name)))
        return control;
    throw std::logic_error(std::string("The window layout has no control ") + name);
}
