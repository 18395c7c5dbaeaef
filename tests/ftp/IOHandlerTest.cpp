// The socket transport and line buffer: line assembly, the line limit, the peer's close, a
// reset, timeouts, connect failures and work counting.

#include "FtpTestSupport.h"
#include "IdIOHandler.h"

#include <QBuffer>
#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace corvane::ftp;
using corvane::test::outcomeOf;
using S = corvane::test::ScriptedFtpServer;

namespace {

void openOn(TIdIOHandlerStack& handler, const S& server, int readTimeout = 5000) {
    handler.Host = QStringLiteral("127.0.0.1");
    handler.Port = server.port();
    handler.ReadTimeout = readTimeout;
    handler.Open();
}

TEST(IOHandler, AssemblesLinesAcrossReceives) {
    S server;
    server.run({S::send("hel"), S::pause(30), S::send("lo\r"), S::pause(30), S::send("\nwor"),
                S::pause(30), S::send("ld\n\r\n  \r\n  x  \n")});
    TIdIOHandlerStack handler;
    openOn(handler, server);
    EXPECT_EQ(handler.ReadLine(), "hello");
    EXPECT_EQ(handler.ReadLine(), "world");
    EXPECT_EQ(handler.ReadLine(), "");
    EXPECT_FALSE(handler.ReadLnTimedOut());
    EXPECT_EQ(handler.ReadLineSkipEmpty(10), "x");
    handler.Close();
    server.join();
}

TEST(IOHandler, LineLengthLimit) {
    struct Case {
        const char* name;
        QByteArray bytes;
        std::string outcome;
    };
    const Case cases[] = {
        {"16384 bytes then LF", QByteArray(16384, 'a') + "\n", ""},
        {"16383 bytes then CR LF", QByteArray(16383, 'a') + "\r\n", ""},
        // The CR counts until the LF has been seen.
        {"16384 bytes then CR LF", QByteArray(16384, 'a') + "\r\n",
         "Exception Max line length exceeded."},
        {"16385 bytes without LF", QByteArray(16385, 'a'), "Exception Max line length exceeded."},
        {"16385 bytes then LF", QByteArray(16385, 'a') + "\n",
         "Exception Max line length exceeded."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        S server;
        // Sent in pieces so the limit is checked while the line grows.
        std::vector<S::Step> script;
        for (qsizetype at = 0; at < c.bytes.size(); at += 5000)
            script.push_back(S::send(c.bytes.mid(at, 5000)));
        server.run(script);
        TIdIOHandlerStack handler;
        openOn(handler, server);
        QString line;
        EXPECT_EQ(outcomeOf([&] { line = handler.ReadLine(); }), c.outcome);
        if (c.outcome.empty()) {
            EXPECT_EQ(line, QString(c.bytes.count('a'), u'a'));
        }
        handler.Close();
        server.join();
    }
}

TEST(IOHandler, SplitModeReturnsPiecesOfTheLimit) {
    S server;
    server.run({S::send(QByteArray(10, 'b') + "\n")});
    TIdIOHandlerStack handler;
    openOn(handler, server);
    handler.MaxLineLength = 4;
    handler.MaxLineAction = maSplit;
    EXPECT_EQ(handler.ReadLine(), "bbbb");
    EXPECT_EQ(handler.ReadLine(), "bbbb");
    EXPECT_EQ(handler.ReadLine(), "bb");
    handler.Close();
    server.join();
}

TEST(IOHandler, PeerSendsALineAndCloses) {
    S server;
    server.run({S::send("221 bye\r\npartial"), S::closeControl()});
    TIdIOHandlerStack handler;
    openOn(handler, server);
    server.join();
    EXPECT_TRUE(handler.Connected());
    EXPECT_EQ(handler.ReadLine(), "221 bye");
    EXPECT_TRUE(handler.Connected()); // "partial" is still buffered
    EXPECT_EQ(outcomeOf([&] { handler.ReadLine(); }), "EIdConnClosedGracefully");
    EXPECT_EQ(handler.ReadBytes(7), "partial");
    EXPECT_FALSE(handler.Connected());
    EXPECT_EQ(outcomeOf([&] { handler.ReadLine(); }), "EIdConnClosedGracefully");
    EXPECT_EQ(outcomeOf([&] { handler.Write(QByteArrayView("x")); }), "EIdConnClosedGracefully");
}

TEST(IOHandler, ResetDuringReadRaisesAtOnce) {
    S server;
    server.run({S::send("no line feed yet"), S::pause(50), S::resetControl()});
    TIdIOHandlerStack handler;
    openOn(handler, server);
    EXPECT_EQ(outcomeOf([&] { handler.ReadLine(); }), "EIdSocketError 10054");
    server.join();
}

TEST(IOHandler, ReadTimeoutOnASilentPeer) {
    S server;
    server.run({S::pause(1500)});
    TIdIOHandlerStack handler;
    openOn(handler, server, 1000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(outcomeOf([&] { handler.ReadLineSkipEmpty(IdMaxInt32); }), "EIdReadTimeout");
    const auto spent = std::chrono::steady_clock::now() - start;
    EXPECT_GE(spent, std::chrono::milliseconds(900));
    EXPECT_LT(spent, std::chrono::milliseconds(4000)); // bounded, not a hang
    // A limit given to ReadLine itself ends in an empty line flagged as timed out.
    EXPECT_EQ(handler.ReadLine(QStringLiteral("\n"), 100, -1), "");
    EXPECT_TRUE(handler.ReadLnTimedOut());
    handler.Close();
    server.join();
}

TEST(IOHandler, ConnectFailures) {
    // A port nobody listens on refuses the connection.
    int port = 0;
    {
        S closed;
        port = closed.port();
        closed.run({S::closeControl()});
        TIdIOHandlerStack probe;
        openOn(probe, closed);
        probe.Close();
    }
    TIdIOHandlerStack handler;
    handler.Host = QStringLiteral("127.0.0.1");
    handler.Port = port;
    try {
        handler.Open();
        FAIL() << "connected to a closed port";
    } catch (const EIdSocketError& e) {
        EXPECT_EQ(e.LastError(), 10061);
        EXPECT_STREQ(e.what(), "Socket Error # 10061\r\nConnection refused.");
    }
    EXPECT_FALSE(handler.Connected());

    // A listener whose queue is full never completes the handshake: the limit ends the wait.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::vector<TIdIOHandlerStack> fillers(8);
    bool timedOut = false;
    for (auto& filler : fillers) {
        filler.Host = QStringLiteral("127.0.0.1");
        filler.Port = ntohs(address.sin_port);
        filler.ConnectTimeout = 300;
        try {
            filler.Open();
        } catch (const EIdConnectTimeout& e) {
            EXPECT_STREQ(e.what(), "Connect timed out.");
            EXPECT_FALSE(filler.Connected());
            timedOut = true;
            break;
        }
    }
    EXPECT_TRUE(timedOut);
    ::close(listener);
}

TEST(IOHandler, WorkCountingForwardsToTheTarget) {
    TIdComponent target;
    std::vector<std::string> events;
    target.OnWorkBegin = [&](TIdComponent* sender, TWorkMode mode, std::int64_t max) {
        EXPECT_EQ(sender, &target);
        events.push_back("begin " + std::to_string(mode) + " " + std::to_string(max));
    };
    target.OnWork = [&](TIdComponent*, TWorkMode mode, std::int64_t count) {
        events.push_back("work " + std::to_string(mode) + " " + std::to_string(count));
    };
    target.OnWorkEnd = [&](TIdComponent*, TWorkMode mode) {
        events.push_back("end " + std::to_string(mode));
    };
    S server;
    server.run({S::send(QByteArray(40000, 'z')), S::closeControl()});
    TIdIOHandlerStack handler;
    handler.SetWorkTarget(&target);
    openOn(handler, server);
    handler.ReadLine(QStringLiteral("zzz"), -1, -1); // no open work level: nothing fires
    EXPECT_TRUE(events.empty());
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    handler.BeginWork(wmRead, 5); // nested levels fire once
    handler.ReadStream(&sink, -1, true);
    handler.EndWork(wmRead);
    EXPECT_EQ(sink.size(), 40000 - 3);
    // The bytes the line search had already buffered come first, then whole pieces.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front(), "begin 0 5");
    EXPECT_EQ(events[events.size() - 2], "work 0 39997");
    EXPECT_EQ(events.back(), "end 0");
    server.join();
}

TEST(Buffer, CompactsAndReportsRemovals) {
    TIdBuffer buffer;
    std::int64_t removed = 0;
    buffer.SetRemoveHook([&](std::int64_t n) { removed += n; });
    buffer.Write(QByteArray(10000, 'a'));
    buffer.Write(QByteArray("needle"));
    EXPECT_EQ(buffer.IndexOf("needle", 0), 10000);
    EXPECT_EQ(buffer.IndexOf("needle", 9999), 10000);
    buffer.Remove(9000);
    EXPECT_EQ(buffer.Size(), 1006);
    EXPECT_EQ(buffer.IndexOf("needle", 0), 1000);
    EXPECT_EQ(buffer.ExtractToBytes(2000), QByteArray(1000, 'a') + "needle");
    EXPECT_TRUE(buffer.IsEmpty());
    EXPECT_EQ(removed, 10006);
}

} // namespace
