#pragma once
// The application object. Handlers catch their errors where they are entered (HandlerEdge), so
// nothing should reach notify(); should a fault let one through anyway, it is shown here
// rather than ending the program, and tests treat it as a failure.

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
    bool endingQuietly() const { return quiet_; }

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
