#include "HandlerEdge.h"

#include "GuardedApplication.h"

namespace corvane {

void HandlerEdge::fail() noexcept {
    try {
        const QString message = messageOfCurrentException();
        // A run cut short because the window is closing is not reported: a box would only
        // hold up the end.
        const auto* app = dynamic_cast<const GuardedApplication*>(QCoreApplication::instance());
        if (!app || !app->endingQuietly())
            dialogs_.error(doing_.isEmpty() ? message : doing_ + QStringLiteral(": ") + message);
        if (recover_)
            recover_();
    } catch (...) {
        // The clean-up itself failed (the receiver went away again): its message is shown,
        // and the next click starts from whatever state it reached.
        try {
            dialogs_.error(messageOfCurrentException());
        } catch (...) {
        }
    }
}

} // namespace corvane
