// A server that accepts and then falls silent: every wait of the client (greeting, reply after
// PASV, data in the middle of RETR, room to send during STOR) tells OnWaiting as it goes on,
// and Abort from there ends the call at once with the abort error, leaving the local file as it
// was.

#include "FtpTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace corvane::ftp;
using corvane::test::outcomeOf;
using corvane::test::pointAt;
using corvane::test::readFile;
using corvane::test::writeFile;
using S = corvane::test::ScriptedFtpServer;

namespace {

struct SilentCase {
    const char* name;
    std::vector<S::Step> script; // ends where the server falls silent
    bool loggedIn;
    std::function<void(TIdFTP&, const QString& local)> call;
};

TEST(FtpWaiting, SilentServerIsHeardOfAndAbortEndsTheCall) {
    const QByteArray oldContents = "old contents";
    const auto silence = S::pause(1500);
    const SilentCase cases[] = {
        {"before the greeting", {silence}, false, [](TIdFTP& f, const QString&) { f.Connect(); }},
        {"after PASV",
         S::login() + std::vector<S::Step>{S::expect("PASV"), S::passive(), S::acceptData(),
                                           S::expect("RETR f"), silence},
         true,
         [](TIdFTP& f, const QString& local) { f.Get("f", local, true); }},
        {"in the middle of RETR",
         S::login() + std::vector<S::Step>{S::expect("PASV"), S::passive(), S::acceptData(),
                                           S::expect("RETR f"), S::reply("150 here"),
                                           S::sendData(QByteArray(100000, 'n')), silence},
         true,
         [](TIdFTP& f, const QString& local) { f.Get("f", local, true); }},
        {"in the middle of STOR",
         S::login() + std::vector<S::Step>{S::expect("PASV"), S::passive(), S::expect("STOR f"),
                                           S::acceptData(), S::reply("150 go"), silence},
         true,
         [](TIdFTP& f, const QString&) {
             // More than the socket buffers hold, and the server reads none of it.
             QBuffer source;
             source.setData(QByteArray(64 * 1024 * 1024, 'u'));
             source.open(QIODevice::ReadOnly);
             f.Put(&source, "f");
         }},
    };
    for (const SilentCase& c : cases) {
        SCOPED_TRACE(c.name);
        S server;
        server.run(c.script);
        TIdFTP client;
        pointAt(client, server);
        client.ReadTimeout = -1; // only the abort can end these waits
        client.TransferTimeout = -1;
        client.Passive = true;
        if (c.loggedIn)
            client.Connect();
        QTemporaryDir folder;
        const QString local = folder.filePath("target");
        writeFile(local, oldContents);
        std::vector<int> waited;
        std::size_t abortedAfter = 0;
        client.OnWaiting = [&](TIdComponent* sender, int waitedMs) {
            EXPECT_EQ(sender, &client);
            waited.push_back(waitedMs);
            if (waited.size() == 4) {
                abortedAfter = waited.size();
                client.Abort();
            }
        };
        EXPECT_EQ(outcomeOf([&] { c.call(client, local); }), "Exception Transfer aborted");
        // Heard of in slices as the wait went on, the time growing; after the abort at most
        // the completion reply is waited for, one slice long.
        ASSERT_EQ(abortedAfter, 4u);
        EXPECT_TRUE(std::is_sorted(waited.begin(), waited.begin() + 4));
        EXPECT_GE(waited[3], 3 * IdWaitSliceMs);
        EXPECT_LE(waited.size(), abortedAfter + 2);
        EXPECT_EQ(readFile(local), oldContents);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"target"});
        client.OnWaiting = nullptr;
        client.Disconnect();
        EXPECT_FALSE(client.Connected());
        server.join();
    }
}

// A server that answers at once raises no waiting event, and an abort asked before a call does
// not end a later Connect.
TEST(FtpWaiting, PromptServerRaisesNoWaitingEvents) {
    S server;
    server.run(S::login() + std::vector<S::Step>{S::expect("NOOP"), S::reply("200 ok")});
    TIdFTP client;
    pointAt(client, server);
    client.Abort();
    int events = 0;
    client.OnWaiting = [&](TIdComponent*, int) {
        ++events;
    };
    client.Connect();
    client.Noop();
    client.Disconnect();
    server.join();
    EXPECT_EQ(events, 0);
    EXPECT_EQ(server.failures(), QStringList());
}

} // namespace
