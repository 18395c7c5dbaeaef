// The FTP client against the simulated receiver's real servers (pyftpdlib and vsftpd):
// login, single commands, and transfers checked byte for byte against the files on disk.

#include "FtpTestSupport.h"
#include "ReceiverSim.h"
#include "RecordingRelay.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>

using namespace corvane::ftp;
using namespace corvane::test;

namespace {

class FtpSim : public ::testing::TestWithParam<const char*> {
protected:
    static void TearDownTestSuite() { sims().clear(); }
    static std::map<QString, std::unique_ptr<ReceiverSim>>& sims() {
        static std::map<QString, std::unique_ptr<ReceiverSim>> running;
        return running;
    }
    // One simulator per server, shared by the tests of that server.
    ReceiverSim& sim() {
        auto& slot = sims()[QString::fromLatin1(GetParam())];
        if (!slot) {
            ReceiverSimOptions options;
            options.ftpVariant = QString::fromLatin1(GetParam());
            slot = std::make_unique<ReceiverSim>(options);
        }
        return *slot;
    }
    void connect(TIdFTP& client, TIdFTPTransferType type = ftASCII, int port = 0) {
        client.Host = port ? QStringLiteral("127.0.0.1") : sim().address();
        client.Port = port ? port : sim().ftpPort();
        client.Username = sim().username();
        client.Password = sim().password();
        client.Passive = true;
        client.ReadTimeout = 20000;
        client.TransferTimeout = 20000;
        client.SetTransferType(type);
        client.Connect();
    }
    // A fresh remote folder of this test under /tmp, and its host path.
    QString remoteFolder(TIdFTP& client) {
        const QString name =
            QStringLiteral("/tmp/ftp-client-") +
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())
                .section(u'/', 0, 0);
        QDir(sim().rootFolder() + name).removeRecursively();
        client.MakeDir(name);
        client.ChangeDir(name);
        return name;
    }
    QString onDisk(const QString& remotePath) { return sim().rootFolder() + remotePath; }

    QTemporaryDir local;
};

TEST_P(FtpSim, LoginAndSingleCommands) {
    RecordingRelay relay(sim().address(), sim().ftpPort());
    TIdFTP client;
    connect(client, ftASCII, relay.port());
    EXPECT_EQ(client.Greeting().NumericCode(), 220);
    EXPECT_EQ(client.LoginReply().NumericCode(), 230);
    // pyftpdlib offers UTF8 and refuses both forms of the option; vsftpd does not offer it.
    const bool vsftpd = QString::fromLatin1(GetParam()) == "vsftpd";
    QStringList expected = {"USER " + sim().username(), "PASS " + sim().password(), "FEAT"};
    if (!vsftpd)
        expected << "OPTS UTF8 ON"
                 << "OPTS UTF-8 NLST";
    expected << "TYPE A"
             << "SYST"
             << "TYPE A";
    EXPECT_EQ(relay.commands(), expected);
    EXPECT_EQ(client.IsExtSupported(QStringLiteral("UTF8")), !vsftpd);
    EXPECT_EQ(client.IOHandler()->DefaultEncoding, TIdTextEncoding::EightBit);

    client.ChangeDir(QStringLiteral("/"));
    client.ChangeDir(QStringLiteral("/etc/enigma2/"));
    EXPECT_EQ(client.CurrentDir(), "/etc/enigma2");
    EXPECT_EQ(client.Size(QStringLiteral("lamedb")),
              QFileInfo(onDisk(QStringLiteral("/etc/enigma2/lamedb"))).size());
    EXPECT_EQ(client.Size(QStringLiteral("no-such-file")), -1);
    EXPECT_THROW(client.ChangeDir(QStringLiteral("/no/such/folder")), EIdReplyRFCError);

    const QString folder =
        QStringLiteral("/tmp/ftp-client-folder-") + QString::fromLatin1(GetParam());
    QDir(onDisk(folder)).removeRecursively();
    client.MakeDir(folder);
    EXPECT_TRUE(QFileInfo(onDisk(folder)).isDir());
    client.ChangeDir(folder);
    EXPECT_EQ(client.CurrentDir(), folder);
    client.ChangeDir(QStringLiteral("/"));
    client.RemoveDir(folder);
    EXPECT_FALSE(QFileInfo::exists(onDisk(folder)));
    client.Noop();
    client.Disconnect();
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(relay.commands().last(), "QUIT");
}

TEST_P(FtpSim, BinaryRoundTripsAreByteExact) {
    TIdFTP client;
    connect(client, ftBinary);
    const QString folder = remoteFolder(client);
    QByteArray everyByte;
    for (int round = 0; round < 300; ++round)
        for (int b = 0; b < 256; ++b)
            everyByte.append(static_cast<char>((b + round) & 255));
    const std::pair<QString, QByteArray> files[] = {
        {"every-byte.bin", everyByte},
        {"text with blanks.txt", "unix\nwindows\r\nold mac\rlast line without end"},
        {"empty", QByteArray()},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name.toStdString());
        const QString source = local.filePath(QStringLiteral("up"));
        const QString target = local.filePath(QStringLiteral("down"));
        writeFile(source, bytes);
        client.Put(source, name);
        EXPECT_EQ(readFile(onDisk(folder + u'/' + name)), bytes);
        client.Get(name, target, true);
        EXPECT_EQ(readFile(target), bytes);
        EXPECT_EQ(client.Size(name), bytes.size());
    }
    client.Disconnect();
}

TEST_P(FtpSim, AsciiTypeLeavesLineEndsToTheServer) {
    TIdFTP client;
    connect(client, ftASCII);
    const QString folder = remoteFolder(client);
    const QByteArray unixText = "one\ntwo\nthree\n";
    writeFile(onDisk(folder + QStringLiteral("/unix.txt")), unixText);
    const QString target = local.filePath(QStringLiteral("unix.txt"));
    client.Get(QStringLiteral("unix.txt"), target, true);
    // Whatever the server does to line ends, the client adds and removes nothing.
    const QByteArray fetched = readFile(target);
    EXPECT_TRUE(fetched == unixText || fetched == QByteArray(unixText).replace("\n", "\r\n"))
        << fetched.constData();

    const QByteArray dosText = "one\r\ntwo\r\n";
    const QString source = local.filePath(QStringLiteral("dos.txt"));
    writeFile(source, dosText);
    client.Put(source, QString());
    const QByteArray stored = readFile(onDisk(folder + QStringLiteral("/dos.txt")));
    EXPECT_TRUE(stored == dosText || stored == QByteArray(dosText).replace("\r\n", "\n"))
        << stored.constData();
    client.Disconnect();
}

TEST_P(FtpSim, WorkEventsOfDownloads) {
    TIdFTP client;
    connect(client, ftBinary);
    const QString folder = remoteFolder(client);
    writeFile(onDisk(folder + QStringLiteral("/100000")), QByteArray(100000, 'x'));
    writeFile(onDisk(folder + QStringLiteral("/empty")), QByteArray());
    std::vector<std::string> events;
    client.OnWorkBegin = [&](TIdComponent*, TWorkMode mode, std::int64_t max) {
        events.push_back("begin " + std::to_string(mode) + " " + std::to_string(max));
    };
    client.OnWork = [&](TIdComponent*, TWorkMode, std::int64_t count) {
        events.push_back(std::to_string(count));
    };
    client.OnWorkEnd = [&](TIdComponent*, TWorkMode) {
        events.push_back("end");
    };

    client.Get(QStringLiteral("100000"), local.filePath(QStringLiteral("a")), true);
    EXPECT_EQ(events,
              (std::vector<std::string>{"begin 0 0", "32768", "65536", "98304", "100000", "end"}));
    events.clear();
    client.Get(QStringLiteral("empty"), local.filePath(QStringLiteral("b")), true);
    EXPECT_EQ(events, (std::vector<std::string>{"begin 0 0", "end"}));
    EXPECT_TRUE(QFileInfo::exists(local.filePath(QStringLiteral("b"))));
    EXPECT_EQ(QFileInfo(local.filePath(QStringLiteral("b"))).size(), 0);
    client.Disconnect();
}

TEST_P(FtpSim, MissingRemoteFile) {
    TIdFTP client;
    connect(client, ftBinary);
    remoteFolder(client);
    const QString fresh = local.filePath(QStringLiteral("fresh"));
    EXPECT_THROW(client.Get(QStringLiteral("missing"), fresh, true), EIdReplyRFCError);
    EXPECT_FALSE(QFileInfo::exists(fresh));
    const QString old = local.filePath(QStringLiteral("old"));
    writeFile(old, "keep me");
    EXPECT_THROW(client.Get(QStringLiteral("missing"), old, true), EIdReplyRFCError);
    EXPECT_EQ(readFile(old), "keep me");
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old"});
    client.Noop();
    client.Disconnect();
}

TEST_P(FtpSim, Listings) {
    TIdFTP client;
    connect(client, ftBinary);
    const QString folder = remoteFolder(client);
    const QString disk = onDisk(folder);
    writeFile(disk + QStringLiteral("/plain.txt"), "abc");
    writeFile(disk + QStringLiteral("/name with  inner spaces.ts"), QByteArray(1000, 'x'));
    QDir(disk).mkdir(QStringLiteral("sub folder"));
    QDir(disk).mkdir(QStringLiteral("empty"));
    QFile::link(QStringLiteral("plain.txt"), disk + QStringLiteral("/link"));

    client.List();
    std::map<QString, std::pair<corvane::TIdFTPListItemKind, std::int64_t>> entries;
    for (const auto& item : client.Listing())
        entries[item.Name] = {item.Kind, item.Size};
    // pyftpdlib answers MLSD, vsftpd a Unix LIST; both must give names, kinds and sizes.
    EXPECT_EQ(client.ListParserFormat(), client.ListWithMLSD() ? "MLST" : "Unix");
    EXPECT_EQ(client.TransferType(), ftBinary);
    ASSERT_TRUE(entries.count(QStringLiteral("plain.txt")));
    EXPECT_EQ(entries[QStringLiteral("plain.txt")].second, 3);
    ASSERT_TRUE(entries.count(QStringLiteral("name with  inner spaces.ts")));
    EXPECT_EQ(entries[QStringLiteral("name with  inner spaces.ts")].second, 1000);
    ASSERT_TRUE(entries.count(QStringLiteral("sub folder")));
    EXPECT_EQ(entries[QStringLiteral("sub folder")].first, corvane::TIdFTPListItemKind::Directory);
    EXPECT_TRUE(entries.count(QStringLiteral("link")));
    EXPECT_EQ(entries.size(), 5u);

    client.ChangeDir(QStringLiteral("empty"));
    client.List();
    EXPECT_EQ(client.Listing().Count(), 0);
    client.Disconnect();
}

INSTANTIATE_TEST_SUITE_P(Servers, FtpSim, ::testing::Values("pyftpdlib", "vsftpd"));

} // namespace
