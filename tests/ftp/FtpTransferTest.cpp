// Data connections against a scripted server: passive replies of every shape, the 450 and
// 426 cases, resets, refused uploads, active mode, and what a failed download leaves behind.

#include "FtpTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace corvane::ftp;
using corvane::test::outcomeOf;
using corvane::test::pointAt;
using corvane::test::readFile;
using corvane::test::writeFile;
using S = corvane::test::ScriptedFtpServer;

namespace {

class FtpTransfer : public ::testing::Test {
protected:
    // Logs in, runs the steps, then expects a NOOP to show the control connection in step.
    void play(std::vector<S::Step> steps) {
        server.run(S::login() + steps +
                   std::vector<S::Step>{S::expect("NOOP"), S::reply("200 ok")});
        pointAt(client, server);
        client.Passive = true;
        client.Connect();
    }
    // The commands after the login.
    QStringList finish() {
        client.Noop();
        client.Disconnect();
        server.join();
        EXPECT_EQ(server.failures(), QStringList());
        return server.transcript().mid(6);
    }
    QStringList folderEntries() {
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    S server;
    TIdFTP client;
    QTemporaryDir folder;
};

TEST_F(FtpTransfer, PassiveReplyShapes) {
    struct Case {
        const char* name;
        QByteArray format;
    };
    const Case cases[] = {
        {"parentheses", "227 Entering Passive Mode (%1)."},
        {"last word", "227 Entering Passive Mode %1"},
        {"blank before the parenthesis", "227 Entering Passive Mode (%1 )"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        S local;
        local.run(S::login() + std::vector<S::Step>{S::expect("PASV"), S::passive(c.format),
                                                    S::acceptData(), S::expect("RETR f"),
                                                    S::reply("150 here"), S::sendData("payload"),
                                                    S::closeData(), S::reply("226 done")});
        TIdFTP ftp;
        pointAt(ftp, local);
        ftp.Passive = true;
        ftp.Connect();
        QBuffer target;
        target.open(QIODevice::WriteOnly);
        ftp.Get(QStringLiteral("f"), &target);
        EXPECT_EQ(target.data(), "payload");
        ftp.Disconnect();
        local.join();
        EXPECT_EQ(local.failures(), QStringList());
    }
}

TEST(FtpPasvAddress, Parses) {
    struct Case {
        QString line;
        QString host;
        int port;
        std::string outcome;
    };
    const Case cases[] = {
        {"Entering Passive Mode (192,168,1,10,195,80)", "192.168.1.10", 50000, ""},
        {"Entering Passive Mode 192,168,1,10,195,80", "192.168.1.10", 50000, ""},
        {"=(10,0,0,1, 4 , 1 ) ok", "10.0.0.1", 1025, ""},
        {"(1,2,3,4,256,257)", "1.2.3.4", 1, ""},
        {"Entering Passive Mode (1,2,3,4,x,5)", "", -1,
         "EConvertError ''x'' is not a valid integer value"},
        {"Entering Passive Mode", "", -1, "EConvertError '''' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        QString host;
        int port = -1;
        EXPECT_EQ(outcomeOf([&] { IdParsePASV(c.line, host, port); }), c.outcome);
        if (c.outcome.empty()) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        }
    }
}

TEST(FtpPassiveReply, MalformedRepliesSendNoTransferCommand) {
    struct Case {
        QByteArray reply;
        std::string outcome;
    } cases[] = {
        {"227 Entering Passive Mode (127,0,0,1,x,y)",
         "EConvertError ''x'' is not a valid integer value"},
        {"227 Entering Passive Mode (127,0,0,1,0,0)",
         "Exception The server's passive reply names no port: Entering Passive Mode "
         "(127,0,0,1,0,0)"},
    };
    for (const auto& c : cases) {
        S server;
        server.run(S::login() + std::vector<S::Step>{S::expect("PASV"), S::reply(c.reply),
                                                     S::expect("NOOP"), S::reply("200 ok")});
        TIdFTP client;
        pointAt(client, server);
        client.Passive = true;
        client.Connect();
        QBuffer target;
        target.open(QIODevice::WriteOnly);
        EXPECT_EQ(outcomeOf([&] { client.Get(QStringLiteral("f"), &target); }), c.outcome);
        client.Noop();
        client.Disconnect();
        server.join();
        EXPECT_EQ(server.failures(), QStringList());
        EXPECT_EQ(server.transcript().mid(6), (QStringList{"PASV", "NOOP", "QUIT"}));
    }
}

TEST_F(FtpTransfer, ListAnswered450HasNoDataAndNoError) {
    play({S::expect("PASV"), S::passive(), S::acceptData(), S::expect("LIST"),
          S::reply("450 No files found")});
    EXPECT_NO_THROW(client.List());
    EXPECT_TRUE(client.RawListing().Lines.isEmpty());
    EXPECT_EQ(client.Listing().Count(), 0);
    EXPECT_EQ(finish(), (QStringList{"PASV", "LIST", "NOOP", "QUIT"}));
}

TEST_F(FtpTransfer, ListingOfABinarySessionTravelsInAsciiType) {
    const QByteArray lines = "drwxr-xr-x    2 root     root          0 Jan  1  2014 epgimport\r\n"
                             "-rw-r--r--    1 root     root      12345 Mar 12 20:00 lamedb\r\n";
    server.run(S::login('I') +
               std::vector<S::Step>{S::expect("TYPE A"), S::reply("200 ok"), S::expect("PASV"),
                                    S::passive(), S::acceptData(), S::expect("LIST"),
                                    S::reply("150 here"), S::sendData(lines), S::closeData(),
                                    S::reply("226 done"), S::expect("TYPE I"), S::reply("200 ok")});
    pointAt(client, server);
    client.Passive = true;
    client.SetTransferType(ftBinary);
    client.Connect();
    QStringList copy;
    client.List(&copy);
    EXPECT_EQ(client.TransferType(), ftBinary);
    EXPECT_EQ(copy, client.RawListing().Lines);
    ASSERT_EQ(client.Listing().Count(), 2);
    EXPECT_EQ(client.ListParserFormat(), "Unix");
    EXPECT_EQ(client.Listing()[0].Name, "epgimport");
    EXPECT_EQ(client.Listing()[0].Kind, corvane::TIdFTPListItemKind::Directory);
    EXPECT_EQ(client.Listing()[1].Name, "lamedb");
    EXPECT_EQ(client.Listing()[1].Size, 12345);
    client.Disconnect();
    server.join();
    EXPECT_EQ(server.failures(), QStringList());
}

TEST_F(FtpTransfer, FailedDownloadsKeepTheOldFile) {
    struct Case {
        const char* name;
        std::vector<S::Step> steps;
        std::string outcome;
    };
    const std::vector<S::Step> open = {S::expect("PASV"), S::passive(), S::acceptData(),
                                       S::expect("RETR f"), S::reply("150 here")};
    const Case cases[] = {
        {"426 after the data",
         open + std::vector<S::Step>{S::sendData("new partial"), S::closeData(),
                                     S::reply("426 Connection closed; transfer aborted.")},
         "EIdReplyRFCError 426"},
        {"reset mid-transfer",
         open + std::vector<S::Step>{S::sendData(QByteArray(50000, 'n')), S::pause(50),
                                     S::resetData(), S::pause(50),
                                     S::reply("426 Connection reset.")},
         "EIdSocketError 10054"},
        {"missing remote file",
         {S::expect("PASV"), S::passive(), S::acceptData(), S::expect("RETR f"),
          S::reply("550 No such file")},
         "EIdReplyRFCError 550"},
        {"450 to RETR",
         {S::expect("PASV"), S::passive(), S::acceptData(), S::expect("RETR f"),
          S::reply("450 busy")},
         "EIdReplyRFCError 450"},
        // No preliminary reply: the 226 is the answer, and no second reply is waited for.
        {"226 without 150",
         {S::expect("PASV"), S::passive(), S::acceptData(), S::expect("RETR f"),
          S::reply("226 Transfer complete")},
         "EIdReplyRFCError 226"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        S local;
        local.run(S::login() + c.steps + c.steps +
                  std::vector<S::Step>{S::expect("NOOP"), S::reply("200 ok")});
        TIdFTP ftp;
        pointAt(ftp, local);
        // Longer than the script's own wait: a client waiting for a reply that never comes
        // shows as the script's failure, not as a timeout of its own.
        ftp.ReadTimeout = 20000;
        ftp.Passive = true;
        ftp.Connect();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings"));
        writeFile(path, "old contents");
        EXPECT_EQ(outcomeOf([&] { ftp.Get(QStringLiteral("f"), path, true); }), c.outcome);
        EXPECT_EQ(readFile(path), "old contents");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"settings"});
        // Without an old file none is left behind either.
        QFile::remove(path);
        EXPECT_EQ(outcomeOf([&] { ftp.Get(QStringLiteral("f"), path, true); }), c.outcome);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        ftp.Noop();
        ftp.Disconnect();
        local.join();
        EXPECT_EQ(local.failures(), QStringList());
    }
}

TEST_F(FtpTransfer, SuccessfulDownloadReplacesTheOldFile) {
    const QByteArray bytes = "line\nwith CR\r\nlone CR\rend\0x"_qba;
    play({S::expect("PASV"), S::passive(), S::acceptData(), S::expect("RETR f"),
          S::reply("150 here"), S::sendData(bytes), S::closeData(), S::reply("226 done")});
    const QString path = folder.filePath(QStringLiteral("f"));
    writeFile(path, "old contents that are longer");
    client.Get(QStringLiteral("f"), path, true);
    // ASCII type: the bytes arrive as the server sent them.
    EXPECT_EQ(readFile(path), bytes);
    EXPECT_EQ(folderEntries(), QStringList{"f"});
    finish();
}

TEST_F(FtpTransfer, AbortedDownloadKeepsTheOldFile) {
    play({S::expect("PASV"), S::passive(), S::acceptData(), S::expect("RETR f"),
          S::reply("150 here"), S::sendData(QByteArray(300000, 'n')), S::closeData(),
          S::reply("426 Transfer aborted")});
    const QString path = folder.filePath(QStringLiteral("f"));
    writeFile(path, "old");
    client.OnWork = [&](TIdComponent*, TWorkMode, std::int64_t) {
        client.Abort();
    };
    EXPECT_EQ(outcomeOf([&] { client.Get(QStringLiteral("f"), path, true); }),
              "Exception Transfer aborted");
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(folderEntries(), QStringList{"f"});
    client.OnWork = nullptr;
    finish();
}

// A local disk that fills up (here a file size limit, which fails the same way: part of a
// piece is taken, then the rest is refused) reports the system's reason and keeps the old file.
TEST_F(FtpTransfer, FullLocalDiskReportsTheSystemsReason) {
    const QByteArray bytes(200000, 'd');
    const std::vector<S::Step> download = {
        S::expect("PASV"),    S::passive(),       S::acceptData(), S::expect("RETR f"),
        S::reply("150 here"), S::sendData(bytes), S::closeData(),  S::reply("226 done")};
    play(download + download);
    const QString path = folder.filePath(QStringLiteral("f"));
    writeFile(path, "old");
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 100000;
    setrlimit(RLIMIT_FSIZE, &limited);
    const std::string outcome = outcomeOf([&] { client.Get(QStringLiteral("f"), path, true); });
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);
    EXPECT_EQ(outcome, "Exception Cannot write to the local file. File too large");
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(folderEntries(), QStringList{"f"});
    // A device without room at all says so as well.
    QFile full(QStringLiteral("/dev/full"));
    ASSERT_TRUE(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    EXPECT_EQ(outcomeOf([&] { client.Get(QStringLiteral("f"), &full); }),
              "Exception Cannot write to the local file. No space left on device");
    finish();
}

TEST_F(FtpTransfer, GetWithoutOverwriteRefusesBeforeSending) {
    play({});
    const QString path = folder.filePath(QStringLiteral("f"));
    writeFile(path, "mine");
    EXPECT_EQ(outcomeOf([&] { client.Get(QStringLiteral("f"), path, false); }),
              "EIdFTPFileAlreadyExists");
    EXPECT_EQ(readFile(path), "mine");
    EXPECT_EQ(finish(), (QStringList{"NOOP", "QUIT"}));
}

TEST_F(FtpTransfer, UnreachableDataConnectionOfADownloadSendsNothingMore) {
    play({S::expect("PASV"), S::passiveToClosedPort()});
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    EXPECT_EQ(outcomeOf([&] { client.Get(QStringLiteral("f"), &target); }), "EIdSocketError 10061");
    EXPECT_EQ(finish(), (QStringList{"PASV", "NOOP", "QUIT"}));
}

TEST_F(FtpTransfer, RefusedStoreWithoutDataConnection) {
    play({S::expect("PASV"), S::passiveToClosedPort(), S::expect("STOR up"),
          S::reply("425 Can't open data connection.")});
    QBuffer source;
    source.setData("data");
    source.open(QIODevice::ReadOnly);
    EXPECT_EQ(outcomeOf([&] { client.Put(&source, QStringLiteral("up")); }),
              "EIdReplyRFCError 425");
    EXPECT_EQ(finish(), (QStringList{"PASV", "STOR up", "NOOP", "QUIT"}));
}

// A server that says 150 before finding it cannot connect: its real answer is the 425 that
// follows, and the next command must get its own reply.
TEST_F(FtpTransfer, RefusedStoreAfterAPreliminaryReply) {
    play({S::expect("PASV"), S::passiveToClosedPort(), S::expect("STOR up"),
          S::reply("150 Opening data connection."), S::reply("425 Can't open data connection.")});
    QBuffer source;
    source.setData("data");
    source.open(QIODevice::ReadOnly);
    EXPECT_EQ(outcomeOf([&] { client.Put(&source, QStringLiteral("up")); }),
              "EIdReplyRFCError 425");
    EXPECT_EQ(finish(), (QStringList{"PASV", "STOR up", "NOOP", "QUIT"}));
}

TEST_F(FtpTransfer, RefusedStoreAfterTheDataConnection) {
    play({S::expect("PASV"), S::passive(), S::expect("STOR up"), S::acceptData(),
          S::reply("553 Not allowed."), S::closeData()});
    QBuffer source;
    source.setData("data");
    source.open(QIODevice::ReadOnly);
    EXPECT_EQ(outcomeOf([&] { client.Put(&source, QStringLiteral("up")); }),
              "EIdReplyRFCError 553");
    finish();
}

// Without the server's completion reply nobody knows whether the file arrived whole.
TEST_F(FtpTransfer, UploadWhoseControlConnectionClosesIsAnError) {
    server.run(S::login() + std::vector<S::Step>{S::expect("PASV"), S::passive(),
                                                 S::expect("STOR up"), S::acceptData(),
                                                 S::reply("150 go"), S::receiveData(),
                                                 S::closeControl()});
    pointAt(client, server);
    client.Passive = true;
    client.Connect();
    QBuffer source;
    source.setData("data");
    source.open(QIODevice::ReadOnly);
    EXPECT_EQ(outcomeOf([&] { client.Put(&source, QStringLiteral("up")); }),
              "EIdConnClosedGracefully");
    server.join();
    EXPECT_EQ(server.failures(), QStringList());
}

TEST_F(FtpTransfer, UploadCountsEveryByte) {
    const QByteArray bytes(70000, 'u');
    play({S::expect("PASV"), S::passive(), S::expect("STOR up"), S::acceptData(),
          S::reply("150 go"), S::receiveData(), S::reply("226 stored")});
    std::vector<std::int64_t> begins, counts;
    int ends = 0;
    client.OnWorkBegin = [&](TIdComponent* sender, TWorkMode mode, std::int64_t max) {
        EXPECT_EQ(sender, &client);
        EXPECT_EQ(mode, wmWrite);
        begins.push_back(max);
    };
    client.OnWork = [&](TIdComponent*, TWorkMode, std::int64_t count) {
        counts.push_back(count);
    };
    client.OnWorkEnd = [&](TIdComponent*, TWorkMode) {
        ++ends;
    };
    const QString path = folder.filePath(QStringLiteral("up"));
    writeFile(path, bytes);
    client.Put(path, QString());
    EXPECT_EQ(begins, std::vector<std::int64_t>{70000});
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.back(), 70000);
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(finish(), (QStringList{"PASV", "STOR up", "NOOP", "QUIT"}));
    EXPECT_EQ(server.receivedData(), bytes);
}

TEST_F(FtpTransfer, ActiveMode) {
    server.run(S::login() + std::vector<S::Step>{S::expectPortAndConnect(), S::expect("RETR f"),
                                                 S::reply("150 here"), S::sendData("active"),
                                                 S::closeData(), S::reply("226 done")});
    pointAt(client, server);
    client.Connect();
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    client.Get(QStringLiteral("f"), &target);
    EXPECT_EQ(target.data(), "active");
    client.Disconnect();
    server.join();
    EXPECT_EQ(server.failures(), QStringList());
}

} // namespace
