// Errors stop at a handler's edge: the error box after the step the handler was on, then the
// owner's clean-up; nothing goes further, however the handlers nest.
#include "HandlerEdge.h"

#include "Dialogs.h"

#include <QObject>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

struct Edge {
    corvane::ScriptedDialogs dialogs;
    int recovered = 0;
    corvane::HandlerEdge edge{dialogs, [this] {
                                  ++recovered;
                              }};
};

TEST(HandlerEdge, ShowsTheStepAndTheMessageThenCleansUp) {
    struct Case {
        const char* name;
        std::function<void(corvane::HandlerEdge&)> handler;
        QStringList boxes;
        int recovered;
    };
    const Case cases[] = {
        {"fine", [](auto&) {}, {}, 0},
        {"with its step",
         [](corvane::HandlerEdge& edge) {
             edge.doing(QStringLiteral("Backing up /etc/enigma2/lamedb"));
             throw std::runtime_error("Connection Closed Gracefully.");
         },
         {"Backing up /etc/enigma2/lamedb: Connection Closed Gracefully."},
         1},
        {"before any step",
         [](auto&) { throw std::runtime_error("The FTP port is not a port number: x"); },
         {"The FTP port is not a port number: x"},
         1},
        {"not a std::exception", [](auto&) { throw 7; }, {"Unknown error"}, 1},
    };
    for (const Case& c : cases) {
        Edge e;
        e.edge.run([&] { c.handler(e.edge); });
        EXPECT_EQ(e.dialogs.texts(), c.boxes) << c.name;
        for (const auto& shown : e.dialogs.shown())
            EXPECT_EQ(shown.kind, corvane::ScriptedDialogs::Shown::Error) << c.name;
        EXPECT_EQ(e.recovered, c.recovered) << c.name;
    }
}

TEST(HandlerEdge, ANestedHandlerKeepsTheOuterStep) {
    Edge e;
    e.edge.run([&] {
        e.edge.doing(QStringLiteral("Uploading a.ts"));
        // Events pumped during the transfer run another handler of the same owner.
        e.edge.run([&] {
            e.edge.doing(QStringLiteral("Listing /media/hdd/movie"));
            throw std::runtime_error("inner");
        });
        throw std::runtime_error("outer");
    });
    EXPECT_EQ(e.dialogs.texts(),
              (QStringList{"Listing /media/hdd/movie: inner", "Uploading a.ts: outer"}));
    EXPECT_EQ(e.recovered, 2);
}

TEST(HandlerEdge, AFailingCleanUpIsShownAndGoesNoFurther) {
    corvane::ScriptedDialogs dialogs;
    corvane::HandlerEdge edge(dialogs, [] { throw std::runtime_error("cannot reach it"); });
    EXPECT_NO_THROW(edge.run([] { throw std::runtime_error("first"); }));
    EXPECT_EQ(dialogs.texts(), (QStringList{"first", "cannot reach it"}));
}

TEST(HandlerEdge, ConnectedHandlersNeverThrowIntoTheSignal) {
    Edge e;
    QObject sender;
    e.edge.connect(&sender, &QObject::objectNameChanged, &sender,
                   [] { throw std::runtime_error("refused"); });
    EXPECT_NO_THROW(sender.setObjectName(QStringLiteral("Button8")));
    EXPECT_EQ(e.dialogs.texts(), QStringList{"refused"});
    EXPECT_EQ(e.recovered, 1);
}

} // namespace
