// The telnet terminal against the simulated receiver's busybox telnetd: the session texts on
// the screen, a login and a command's output, Disconnect, and an address where nothing
// listens.

#include "Loopback.h"
#include "ReceiverSim.h"
#include "TnEmulVT.h"
#include "ViewSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace corvane;
using namespace corvane::test;

namespace {

class TnEmulVTSim : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sim = std::make_unique<ReceiverSim>(); }
    static void TearDownTestSuite() { sim.reset(); }
    static std::unique_ptr<ReceiverSim> sim;

    void SetUp() override {
        ApplyConsoleForm(vt);
        vt.show();
        vt.OnSessionConnected = [this](TTnEmulVT& sender) {
            events.push_back("Connected=" + std::to_string(sender.Error()));
        };
        vt.OnSessionClosed = [this](TTnEmulVT& sender) {
            events.push_back("Closed=" + std::to_string(sender.Error()));
        };
    }

    // Rows are compared without their trailing blanks.
    bool WaitForScreen(const QString& text, int timeoutMs = 10000) {
        const bool found = runEventsUntil([&] { return ScreenText(vt).contains(text); }, timeoutMs);
        if (!found)
            ADD_FAILURE() << "no \"" << text.toStdString() << "\" on:\n"
                          << ScreenText(vt).toStdString();
        return found;
    }

    TTnEmulVT vt;
    std::vector<std::string> events;
};
std::unique_ptr<ReceiverSim> TnEmulVTSim::sim;

TEST_F(TnEmulVTSim, SessionTextsLoginCommandAndDisconnect) {
    int echoNegotiations = 0;
    vt.OnLocalEcho = [&](TTnEmulVT&) {
        ++echoNegotiations;
    };
    vt.Screen().AutoWrap = true;
    vt.SetHostName(sim->address());
    vt.SetPort(QString::number(sim->telnetPort()));
    vt.Connect();
    EXPECT_EQ(vt.window()->focusWidget(), &vt); // the active control of its window
    EXPECT_EQ(RowText(vt, 0), "Connecting to '" + sim->address() + "'");
    ASSERT_TRUE(runEventsUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events, (std::vector<std::string>{"Connected=0"}));
    EXPECT_EQ(RowText(vt, 1), "Connected");

    ASSERT_TRUE(WaitForScreen(QStringLiteral("login:")));
    vt.SendText(sim->username() + QStringLiteral("\r"));
    ASSERT_TRUE(WaitForScreen(QStringLiteral("Password:")));
    vt.SendText(sim->password() + QStringLiteral("\r"));
    ASSERT_TRUE(WaitForScreen(QStringLiteral("#")));
    vt.SendText(QStringLiteral("echo answer-$((6*7))\r"));
    ASSERT_TRUE(WaitForScreen(QStringLiteral("answer-42")));
    EXPECT_GT(echoNegotiations, 0); // the server offered to echo

    vt.Disconnect();
    EXPECT_EQ(events, (std::vector<std::string>{"Connected=0", "Closed=0"}));
    EXPECT_TRUE(ScreenText(vt).contains(QStringLiteral("\n*** Server has closed ***\n")));
    // Typing into a closed terminal does nothing visible and raises nothing.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&vt, &key);
    EXPECT_THROW(vt.SendText(QStringLiteral("ls\r")), ESocketException);
}

TEST_F(TnEmulVTSim, RefusedConnectionIsShownAndStillReported) {
    int errorDuringEvent = -1;
    vt.OnSessionConnected = [&](TTnEmulVT& sender) {
        errorDuringEvent = sender.Error();
        events.push_back("Connected=" + std::to_string(sender.Error()));
    };
    vt.SetHostName(QStringLiteral("127.0.0.1"));
    vt.SetPort(QString::number(unusedPort()));
    vt.Connect();
    ASSERT_TRUE(runEventsUntil([&] { return events.size() >= 2; }));
    runEventsFor(50);
    EXPECT_EQ(errorDuringEvent, 10061);
    // The socket closes itself after the failed attempt, and the terminal shows that too.
    EXPECT_EQ(events, (std::vector<std::string>{"Connected=10061", "Closed=0"}));
    EXPECT_EQ(ScreenText(vt).trimmed(), "Connecting to '127.0.0.1'\n"
                                        "Connection failed: Connection refused\n"
                                        "\n"
                                        "*** Server has closed ***");
}

TEST_F(TnEmulVTSim, EmptyHostNameOrNoConnectionDoesNothing) {
    vt.Screen().WriteStr(std::string_view("kept"));
    vt.Connect();
    runEventsFor(20);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(RowText(vt, 0), "kept");

    // A port that does not resolve is raised and shows no "Connecting to" line.
    vt.SetHostName(QStringLiteral("127.0.0.1"));
    vt.SetPort(QStringLiteral("no-such-service"));
    EXPECT_THROW(vt.Connect(), ESocketException);
    EXPECT_FALSE(ScreenText(vt).contains(QStringLiteral("Connecting")));

    vt.RemoveConnection();
    vt.SetPort(QString::number(sim->telnetPort()));
    vt.Connect();
    EXPECT_EQ(vt.SendText(QStringLiteral("ls\r")), 0);
    runEventsFor(20);
    EXPECT_TRUE(events.empty());
}

} // namespace
