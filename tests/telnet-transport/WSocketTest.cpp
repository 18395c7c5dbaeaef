// The asynchronous socket against in-process loopback peers: error texts, address rules,
// connect outcomes, closing, the send queue and handlers that raise.

#include "WSocket.h"

#include "Loopback.h"
#include "TnCnx.h"

#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

using namespace corvane;
using namespace corvane::test;

namespace {

std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ESocketException& e) {
        return e.what();
    }
    return "(no exception)";
}

// A socket or connection with its events written down in order.
struct Recorder {
    std::vector<std::string> events;
    void note(const std::string& name, int error) {
        events.push_back(name + "=" + std::to_string(error));
    }
    bool has(const std::string& event) const {
        return std::find(events.begin(), events.end(), event) != events.end();
    }
};

class WSocketTest : public ::testing::Test {
protected:
    void SetUp() override { ensureCoreApplication(); }
};

} // namespace

TEST_F(WSocketTest, ErrorDescriptions) {
    EXPECT_EQ(socketErrorDescription(0), "No Error");
    EXPECT_EQ(socketErrorDescription(10035), "Operation would block");
    EXPECT_EQ(socketErrorDescription(10061), "Connection refused");
    EXPECT_EQ(socketErrorDescription(10059), "Too many references: can't splice");
    EXPECT_EQ(socketErrorDescription(11004), "No Data");
    EXPECT_EQ(socketErrorDescription(10001), "Not a WinSock error");
}

TEST_F(WSocketTest, DottedAddressRule) {
    struct {
        const char* text;
        bool dotted;
    } cases[] = {
        {"192.168.1.10", true}, {"  10.0.0.1  ", true},    {"255.255.255.255", true},
        {"0.0.0.0", true},      {"010.001.0.7", true},     {"192.168.1.300", false},
        {"1.2.3", false},       {"1.2.3.4.5", false},      {".1.2.3", false},
        {"1..2.3", false},      {"1.2.3.", false},         {"1.2.3.a", false},
        {"1.2 .3.4", false},    {"receiver.local", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isDottedIpv4(QString::fromLatin1(c.text)), c.dotted) << c.text;
}

TEST_F(WSocketTest, ConnectChecksAndResolutionErrors) {
    TWSocket socket;
    EXPECT_EQ(messageOf([&] { socket.Connect(); }), "Connect: No Port Specified");
    socket.SetPort(QStringLiteral("23"));
    EXPECT_EQ(messageOf([&] { socket.Connect(); }), "Connect: No IP Address Specified");
    socket.SetAddr(QStringLiteral("127.0.0.1"));
    socket.SetProto(QString());
    EXPECT_EQ(messageOf([&] { socket.Connect(); }), "Connect: No Protocol Specified");

    socket.SetProto(QStringLiteral("nosuchproto"));
    EXPECT_EQ(messageOf([&] { socket.Connect(); }),
              "connect: Winsock Resolve Proto: Cannot convert protocol 'nosuchproto' - No Data "
              "(#11004)");
    socket.SetProto(QStringLiteral("TCP"));
    socket.SetPort(QStringLiteral("nosuchservice"));
    EXPECT_EQ(messageOf([&] { socket.Connect(); }),
              "connect: Winsock Resolve Port: Cannot convert port 'nosuchservice' - No Data "
              "(#11004)");
    socket.SetPort(QStringLiteral("99999"));
    EXPECT_EQ(messageOf([&] { socket.Connect(); }),
              "connect: Winsock Resolve Port: Cannot convert port '99999' - Invalid argument "
              "(#10022)");
    socket.SetPort(QStringLiteral("telnet"));
    for (const char* host : {"192.168.1.300", "no-such-host.invalid"}) {
        socket.SetAddr(QString::fromLatin1(host));
        EXPECT_EQ(messageOf([&] { socket.Connect(); })
                      .rfind(std::string("connect: Winsock Resolve Host: Cannot convert host "
                                         "address '") +
                                 host + "' - ",
                             0),
                  0u)
            << host;
        EXPECT_EQ(socket.State(), wsClosed);
    }
}

TEST_F(WSocketTest, PropertiesAreTrimmedAndFixedWhileASessionIsOpen) {
    LoopbackListener listener;
    TWSocket socket;
    socket.SetAddr(QStringLiteral("  127.0.0.1 "));
    socket.SetPort(QStringLiteral(" ") + QString::number(listener.port()) +
                   QStringLiteral("abc ")); // leading digits only
    EXPECT_EQ(socket.Addr(), "127.0.0.1");
    bool connected = false;
    socket.OnSessionConnected = [&](TWSocket&, int error) {
        connected = error == 0;
    };
    socket.Connect();
    EXPECT_EQ(socket.State(), wsConnecting);
    ASSERT_TRUE(runEventsUntil([&] { return connected; }));
    EXPECT_EQ(socket.State(), wsConnected);

    socket.SetAddr(QStringLiteral("127.0.0.1")); // the same value is fine
    EXPECT_EQ(messageOf([&] { socket.SetAddr(QStringLiteral("127.0.0.2")); }),
              "Cannot change Addr if not closed");
    EXPECT_EQ(messageOf([&] { socket.SetPort(QStringLiteral("24")); }),
              "Cannot change Port if not closed");
    EXPECT_EQ(messageOf([&] { socket.SetProto(QStringLiteral("udp")); }),
              "Cannot change Proto if not closed");
    EXPECT_EQ(messageOf([&] { socket.Connect(); }), "Connect: Socket already in use");

    // OnError takes the report instead of an exception.
    int errors = 0;
    socket.OnError = [&](TWSocket&) {
        ++errors;
    };
    socket.Connect();
    EXPECT_EQ(errors, 1);

    socket.Close(); // back to the first addressing
    EXPECT_EQ(socket.Addr(), "");
    EXPECT_EQ(socket.Port(), "");
    EXPECT_EQ(socket.Proto(), "tcp");
}

TEST_F(WSocketTest, RefusedConnectIsAnEventNotAnExceptionAndEndsClosed) {
    TWSocket socket;
    Recorder record;
    TSocketState stateDuringEvent = wsInvalidState;
    socket.OnSessionConnected = [&](TWSocket& s, int error) {
        stateDuringEvent = s.State();
        record.note("Connected", error);
    };
    socket.OnSessionClosed = [&](TWSocket&, int error) {
        record.note("Closed", error);
    };
    socket.SetAddr(QStringLiteral("127.0.0.1"));
    socket.SetPort(QString::number(unusedPort()));
    socket.Connect();
    EXPECT_TRUE(record.events.empty()); // only from the event loop
    ASSERT_TRUE(runEventsUntil([&] { return socket.State() == wsClosed; }));
    EXPECT_EQ(record.events, (std::vector<std::string>{"Connected=10061", "Closed=0"}));
    EXPECT_EQ(stateDuringEvent, wsConnected);
}

TEST_F(WSocketTest, SendFromAFailedAttemptClosesWith10057AndALaterSendRaises) {
    TTnCnx cnx;
    Recorder record;
    std::string secondSend;
    cnx.OnSessionConnected = [&](TTnCnx& sender, int error) {
        record.note("Connected", error);
        EXPECT_EQ(sender.SendText(QStringLiteral("root\r")), 5); // no exception
        try {
            sender.SendText(QStringLiteral("password\r"));
        } catch (const ESocketException& e) {
            secondSend = e.what();
            throw; // the socket swallows it and the handler just ends
        }
        record.note("not reached", 0);
    };
    cnx.OnSessionClosed = [&](TTnCnx&, int error) {
        record.note("Closed", error);
    };
    cnx.Host = QStringLiteral("127.0.0.1");
    cnx.Port = QString::number(unusedPort());
    cnx.Connect();
    ASSERT_TRUE(runEventsUntil([&] { return !secondSend.empty(); }));
    runEventsFor(20);
    EXPECT_EQ(record.events, (std::vector<std::string>{"Connected=10061", "Closed=10057"}));
    EXPECT_EQ(secondSend, "Socket is not connected (#10057 in Send)");
    EXPECT_EQ(cnx.Socket().State(), wsClosed);
    EXPECT_EQ(messageOf([&] { cnx.SendText(QStringLiteral("ls\r")); }),
              "Socket is not connected (#10057 in Send)");
}

TEST_F(WSocketTest, CloseReportsTheEndOnceAndTheConnectionReconnects) {
    LoopbackListener listener;
    TTnCnx cnx;
    Recorder record;
    cnx.OnSessionConnected = [&](TTnCnx&, int error) {
        record.note("Connected", error);
    };
    cnx.OnSessionClosed = [&](TTnCnx&, int error) {
        record.note("Closed", error);
    };
    cnx.Host = QStringLiteral("127.0.0.1");
    cnx.Port = QString::number(listener.port());
    cnx.Connect();
    ASSERT_TRUE(runEventsUntil([&] { return record.has("Connected=0"); }));
    LoopbackPeer first = listener.accept();

    cnx.Connect(); // an open session is closed first
    EXPECT_EQ(record.events, (std::vector<std::string>{"Connected=0", "Closed=0"}));
    EXPECT_TRUE(first.waitForClose());
    ASSERT_TRUE(runEventsUntil([&] { return record.events.size() == 3; }));
    LoopbackPeer second = listener.accept();

    cnx.Disconnect();
    cnx.Disconnect();
    runEventsFor(20);
    EXPECT_EQ(record.events,
              (std::vector<std::string>{"Connected=0", "Closed=0", "Connected=0", "Closed=0"}));
    EXPECT_EQ(cnx.Socket().State(), wsClosed);
    EXPECT_TRUE(second.waitForClose());
}

TEST_F(WSocketTest, APeerThatSendsAndClosesAtOnceDeliversEverythingFirst) {
    LoopbackListener listener;
    TTnCnx cnx;
    Recorder record;
    QByteArray received;
    QStringList shown;
    cnx.OnSessionConnected = [&](TTnCnx&, int error) {
        record.note("Connected", error);
    };
    cnx.OnSessionClosed = [&](TTnCnx&, int error) {
        record.note("Closed", error);
        record.note("bytes before close", int(received.size()));
    };
    cnx.OnDataAvailable = [&](TTnCnx&, const std::uint8_t* buffer, int len) {
        received.append(reinterpret_cast<const char*>(buffer), len);
    };
    cnx.OnDisplay = [&](TTnCnx&, const QString& text) {
        shown << text;
    };
    cnx.Host = QStringLiteral("127.0.0.1");
    cnx.Port = QString::number(listener.port());

    // The peer's data and its close are already waiting when the connect completes.
    QByteArray sent;
    for (int i = 0; i < 300000; ++i)
        sent.append(char('a' + i % 23));
    cnx.Connect();
    LoopbackPeer peer = listener.accept();
    ASSERT_TRUE(peer.valid());
    peer.send(sent);
    peer.close();
    ASSERT_TRUE(runEventsUntil([&] { return record.has("Closed=0"); }));
    EXPECT_EQ(record.events,
              (std::vector<std::string>{"Connected=0", "Closed=0", "bytes before close=300000"}));
    EXPECT_TRUE(received == sent);
    EXPECT_EQ(shown, QStringList{QStringLiteral("\r\n**** Remote has closed ****\r\n")});
    EXPECT_EQ(cnx.Socket().State(), wsClosed);
}

TEST_F(WSocketTest, ALargeSendIsQueuedAndFinishedOnWritability) {
    LoopbackListener listener;
    TWSocket socket;
    bool connected = false;
    int dataSent = 0;
    socket.OnSessionConnected = [&](TWSocket&, int error) {
        connected = error == 0;
    };
    socket.OnDataSent = [&](TWSocket&, int) {
        ++dataSent;
    };
    socket.SetAddr(QStringLiteral("127.0.0.1"));
    socket.SetPort(QString::number(listener.port()));
    socket.Connect();
    ASSERT_TRUE(runEventsUntil([&] { return connected; }));
    LoopbackPeer peer = listener.accept();
    dataSent = 0;

    // Far more than the system buffers take while the peer is not reading.
    QByteArray data(8 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char(i * 7 + i / 4096);
    EXPECT_EQ(socket.Send(data), data.size());
    EXPECT_EQ(dataSent, 0);
    const QByteArray received = peer.readCount(data.size());
    EXPECT_EQ(received.size(), data.size());
    EXPECT_TRUE(received == data);
    ASSERT_TRUE(runEventsUntil([&] { return dataSent > 0; }));
    runEventsFor(20);
    EXPECT_EQ(dataSent, 1);
}

TEST_F(WSocketTest, AHandlerThatRaisesAbortsTheSession) {
    LoopbackListener listener;
    for (const bool keep : {false, true}) {
        TWSocket socket;
        Recorder record;
        std::string caught;
        socket.OnSessionConnected = [&](TWSocket&, int error) {
            record.note("Connected", error);
        };
        socket.OnSessionClosed = [&](TWSocket&, int error) {
            record.note("Closed", error);
        };
        socket.OnDataAvailable = [&](TWSocket& s, int) {
            char buffer[64];
            s.Receive(buffer, sizeof buffer);
            record.note("Data", 0);
            throw std::runtime_error("handler failed");
        };
        if (keep)
            socket.OnBgException = [&](TWSocket&, const std::exception& e, bool& canClose) {
                caught = e.what();
                canClose = false;
            };
        socket.SetAddr(QStringLiteral("127.0.0.1"));
        socket.SetPort(QString::number(listener.port()));
        socket.Connect();
        LoopbackPeer peer = listener.accept();
        peer.send("x");
        ASSERT_TRUE(runEventsUntil([&] { return record.has("Data=0"); }));
        runEventsFor(20);
        if (keep) {
            EXPECT_EQ(caught, "handler failed");
            EXPECT_EQ(record.events, (std::vector<std::string>{"Connected=0", "Data=0"}));
            EXPECT_EQ(socket.State(), wsConnected);
        } else {
            EXPECT_EQ(record.events,
                      (std::vector<std::string>{"Connected=0", "Data=0", "Closed=0"}));
            EXPECT_EQ(socket.State(), wsClosed);
            EXPECT_TRUE(peer.waitForClose());
        }
    }
}

TEST_F(WSocketTest, HandlersMayCallSendCloseAndConnectOnTheSameSocket) {
    LoopbackListener listener;
    TWSocket socket;
    Recorder record;
    const QString port = QString::number(listener.port());
    socket.OnSessionConnected = [&](TWSocket&, int error) {
        record.note("Connected", error);
    };
    socket.OnDataAvailable = [&](TWSocket& s, int) {
        char buffer[64];
        const int n = s.Receive(buffer, sizeof buffer);
        if (n <= 0)
            return;
        const QByteArray got(buffer, n);
        record.events.push_back("Data=" + got.toStdString());
        if (got == "ping")
            s.Send(QByteArray("pong"));
        else if (got == "bye")
            s.Close();
    };
    socket.OnSessionClosed = [&](TWSocket& s, int error) {
        record.note("Closed", error);
        if (record.events.size() < 5) { // reconnect once, from inside the event
            s.SetAddr(QStringLiteral("127.0.0.1"));
            s.SetPort(port);
            s.Connect();
        }
    };
    socket.SetAddr(QStringLiteral("127.0.0.1"));
    socket.SetPort(port);
    socket.Connect();
    LoopbackPeer peer = listener.accept();
    peer.send("ping");
    EXPECT_EQ(peer.readCount(4), "pong");
    peer.send("bye");
    LoopbackPeer second = listener.accept();
    ASSERT_TRUE(second.valid());
    ASSERT_TRUE(runEventsUntil([&] { return record.events.size() == 5; }));
    EXPECT_TRUE(peer.waitForClose());
    runEventsFor(20);
    EXPECT_EQ(record.events, (std::vector<std::string>{"Connected=0", "Data=ping", "Data=bye",
                                                       "Closed=0", "Connected=0"}));
    EXPECT_EQ(socket.State(), wsConnected);
}
