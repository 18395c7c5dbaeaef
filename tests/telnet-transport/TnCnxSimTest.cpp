// The telnet connection against the simulated receiver's busybox telnetd: negotiation, the login
// as the workflows type it (each line ended by a single CR), a command and its output, the
// port forms, and both ways a session ends.

#include "Loopback.h"
#include "ReceiverSim.h"
#include "TnCnx.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

using namespace corvane;
using namespace corvane::test;

namespace {

class SimTelnet : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ensureCoreApplication();
        sim = std::make_unique<ReceiverSim>();
    }
    static void TearDownTestSuite() { sim.reset(); }
    static std::unique_ptr<ReceiverSim> sim;
};
std::unique_ptr<ReceiverSim> SimTelnet::sim;

// One connection with everything it delivered written down.
struct Terminal {
    Terminal() {
        cnx.OnSessionConnected = [this](TTnCnx&, int error) {
            note("Connected", error);
        };
        cnx.OnSessionClosed = [this](TTnCnx&, int error) {
            note("Closed", error);
        };
        cnx.OnDataAvailable = [this](TTnCnx&, const std::uint8_t* buffer, int len) {
            screen.append(reinterpret_cast<const char*>(buffer), len);
        };
        cnx.OnLocalEcho = [this](TTnCnx&) {
            ++echoNegotiations;
        };
        cnx.OnDisplay = [this](TTnCnx&, const QString& text) {
            shown << text;
        };
    }
    void note(const char* name, int error) {
        events.push_back(std::string(name) + "=" + std::to_string(error));
    }
    bool waitFor(const QByteArray& text, qsizetype from = 0, int timeoutMs = 10000) {
        const bool found =
            runEventsUntil([&] { return screen.indexOf(text, from) >= 0; }, timeoutMs);
        if (!found)
            ADD_FAILURE() << "no \"" << text.toStdString() << "\" in: " << screen.toStdString();
        return found;
    }
    void connect(const ReceiverSim& sim, const QString& port) {
        cnx.Host = sim.address();
        cnx.Port = port;
        cnx.Connect();
    }
    bool logIn(const ReceiverSim& sim) {
        if (!waitFor("login: "))
            return false;
        cnx.SendText(sim.username() + QStringLiteral("\r"));
        if (!waitFor("Password: "))
            return false;
        const qsizetype before = screen.size();
        cnx.SendText(sim.password() + QStringLiteral("\r"));
        return waitFor("# ", before);
    }

    TTnCnx cnx;
    QByteArray screen;
    std::vector<std::string> events;
    QStringList shown;
    int echoNegotiations = 0;
};

} // namespace

TEST_F(SimTelnet, LogsInRunsACommandAndSeesTheRemoteClose) {
    Terminal terminal;
    terminal.connect(*sim, QString::number(sim->telnetPort()));
    ASSERT_TRUE(runEventsUntil([&] { return !terminal.events.empty(); }));
    EXPECT_EQ(terminal.events, std::vector<std::string>{"Connected=0"});
    ASSERT_TRUE(terminal.logIn(*sim));
    // The server offered to echo, and no telnet command reached the data.
    EXPECT_GT(terminal.echoNegotiations, 0);
    EXPECT_FALSE(terminal.cnx.LocalEcho);
    EXPECT_FALSE(terminal.screen.contains('\xFF'));

    qsizetype before = terminal.screen.size();
    terminal.cnx.SendText(QStringLiteral("echo corvane-$((6*7)); cd / && pwd\r"));
    ASSERT_TRUE(terminal.waitFor("corvane-42", before));
    ASSERT_TRUE(terminal.waitFor("\n/\r\n", before));

    // The host ends the session: what it wrote last arrives before the close.
    before = terminal.screen.size();
    terminal.cnx.SendText(QStringLiteral("echo bye-$((2+3)); exit\r"));
    ASSERT_TRUE(runEventsUntil([&] { return terminal.events.size() == 2; }, 10000));
    EXPECT_EQ(terminal.events, (std::vector<std::string>{"Connected=0", "Closed=0"}));
    EXPECT_GE(terminal.screen.indexOf("bye-5", before), 0);
    EXPECT_EQ(terminal.shown, QStringList{QStringLiteral("\r\n**** Remote has closed ****\r\n")});
    EXPECT_EQ(terminal.cnx.Socket().State(), wsClosed);
}

TEST_F(SimTelnet, PortFormsReachTheSameServerAndCloseReportsOnce) {
    const int port = sim->telnetPort();
    QStringList forms{QString::number(port), QStringLiteral(" %1 ").arg(port),
                      QStringLiteral("%1x").arg(port)};
    if (port == 23)
        forms << QStringLiteral("telnet");
    else
        std::cout << "the simulator's telnet is not on 23: the service name is not tried\n";
    for (const QString& form : forms) {
        Terminal terminal;
        terminal.connect(*sim, form);
        ASSERT_TRUE(terminal.waitFor("login: ")) << form.toStdString();
        terminal.cnx.Disconnect();
        terminal.cnx.Disconnect();
        runEventsFor(50);
        EXPECT_EQ(terminal.events, (std::vector<std::string>{"Connected=0", "Closed=0"}))
            << form.toStdString();
        EXPECT_EQ(terminal.cnx.Socket().State(), wsClosed);
    }
}
