#pragma once
// Where an event handler is entered. Qt does not carry exceptions through its own frames, so
// every handler connected to a widget signal or a timer runs inside one of these: an error
// stops here, shows the general error box (preceded by what the handler was doing) and then
// runs the owner's clean-up, which brings its controls back to their idle state.

#include "Dialogs.h"

#include <QObject>
#include <QString>
#include <functional>
#include <utility>

namespace corvane {

class HandlerEdge {
public:
    explicit HandlerEdge(Dialogs& dialogs, std::function<void()> recover = {})
        : dialogs_(dialogs), recover_(std::move(recover)) {}

    // What the running handler is doing now ("Backing up /etc/enigma2/lamedb"); an error's
    // message is shown after it.
    void doing(QString what) { doing_ = std::move(what); }

    // Calls handler; nothing it throws goes further.
    template <typename Handler>
    void run(Handler&& handler) noexcept {
        // A handler may pump events, and a nested one must not lose the outer one's step.
        const QString outer = std::exchange(doing_, QString());
        try {
            std::forward<Handler>(handler)();
        } catch (...) {
            fail();
        }
        doing_ = outer;
    }

    // Connects a signal to a handler that takes none of the signal's arguments.
    template <typename Sender, typename Signal, typename Handler>
    QMetaObject::Connection connect(Sender* sender, Signal signal, QObject* context,
                                    Handler handler) {
        return QObject::connect(sender, signal, context,
                                [this, handler = std::move(handler)] { run(handler); });
    }

private:
    void fail() noexcept;

    Dialogs& dialogs_;
    std::function<void()> recover_;
    QString doing_;
};

} // namespace corvane
