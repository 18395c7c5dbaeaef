#pragma once
// The application object. An exception that escapes an event handler (a click, a timer tick)
// ends up here and is shown in the general error box with its own message; the program then
// goes on in whatever state the handler had reached.

#include <QApplication>
#include <functional>

namespace corvane {

class GuardedApplication final : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);

    // Where escaped errors are shown; the default is a critical message box. Setting one ends
    // a quiet ending.
    void setErrorReporter(std::function<void(const QString&)> reporter);
    // The program is ending (its window closed during a run): the errors of the handlers it
    // cut short are not shown, since a box would only hold up the end.
    void endQuietly() { quiet_ = true; }

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows an error that a handler caught where Qt called it, as an escaped one is shown.
    void reportError(const QString& text) { reportError_(text); }

private:
    std::function<void(const QString&)> reportError_;
    bool quiet_ = false;
};

// The message of an exception object that escaped, as the error box shows it.
QString messageOfCurrentException();

} // namespace corvane
