// Names on the wire against the simulated receiver's real servers (pyftpdlib and vsftpd): names
// in UTF-8 and in Latin-1 keep their bytes through listing, download, upload, SIZE and delete,
// and hostile names put no second command on the control connection, as the server's own
// command log shows.

#include "FtpTestSupport.h"
#include "ReceiverSim.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvane::ftp;
using namespace corvane::test;

namespace {

// Files are looked at by their bytes: Qt's file names cannot hold bytes that are not UTF-8.
bool existsOnDisk(const QByteArray& path) {
    struct stat info {};
    return ::stat(path.constData(), &info) == 0;
}

QByteArray readOnDisk(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0)
        return "<missing>";
    QByteArray bytes;
    char chunk[65536];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, n);
    ::close(fd);
    return bytes;
}

class FtpNames : public ::testing::TestWithParam<const char*> {
protected:
    static void TearDownTestSuite() { sims().clear(); }
    static std::map<QString, std::unique_ptr<ReceiverSim>>& sims() {
        static std::map<QString, std::unique_ptr<ReceiverSim>> running;
        return running;
    }
    ReceiverSim& sim() {
        auto& slot = sims()[QString::fromLatin1(GetParam())];
        if (!slot) {
            ReceiverSimOptions options;
            options.ftpVariant = QString::fromLatin1(GetParam());
            slot = std::make_unique<ReceiverSim>(options);
        }
        return *slot;
    }
    void connect(TIdFTP& client) {
        client.Host = sim().address();
        client.Port = sim().ftpPort();
        client.Username = sim().username();
        client.Password = sim().password();
        client.Passive = true;
        client.ReadTimeout = 20000;
        client.TransferTimeout = 20000;
        client.SetTransferType(ftBinary);
        client.Connect();
    }
    // A fresh remote folder of this test under /tmp.
    QByteArray remoteFolder(TIdFTP& client, const char* name) {
        const QString folder = QStringLiteral("/tmp/names-") + QString::fromLatin1(name);
        QDir(sim().rootFolder() + folder).removeRecursively();
        client.MakeDir(folder);
        return folder.toUtf8() + '/';
    }
    QByteArray onDisk(const QByteArray& remotePath) {
        return sim().rootFolder().toUtf8() + remotePath;
    }
    // The commands the server logged, in order, as the server read them.
    QStringList serverCommands() {
        QFile log(
            QFileInfo(sim().rootFolder()).dir().filePath(QStringLiteral("logs/ftp-commands.log")));
        if (!log.open(QIODevice::ReadOnly))
            return {QStringLiteral("<no log>")};
        // vsftpd: FTP command: Client "127.0.0.1", "RETR x"; pyftpdlib: ...[root] <- RETR x
        static const QRegularExpression vsftpd(
            QStringLiteral("FTP command: Client \"[^\"]*\", \"(.*)\"$"));
        static const QRegularExpression pyftpdlib(QStringLiteral("\\] <- (.*)$"));
        QStringList commands;
        for (const QByteArray& raw : log.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw);
            const auto match =
                GetParam() == std::string("vsftpd") ? vsftpd.match(line) : pyftpdlib.match(line);
            if (match.hasMatch())
                commands << match.captured(1);
        }
        return commands;
    }
};

// Every name keeps its bytes on both sides: uploaded by its bytes, listed with the same bytes,
// sized, fetched and deleted by them. UTF-8 names show and are saved locally as UTF-8; the
// Latin-1 ones show byte for byte.
TEST_P(FtpNames, NamesRoundTripByteExact) {
    TIdFTP client;
    connect(client);
    const QByteArray folder = remoteFolder(client, "round-trip");
    const QByteArray names[] = {
        "plain.ts",
        "caf\xC3\xA9.txt",
        "Stra\xC3\x9F"
        "e \xE2\x80\x93 Gl\xC3\xBC"
        "ck \xE2\x82\xAC.ts",                                  // ß, en dash, €: bytes 0x80-0x9F
        "\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE\xE6\x97\x85.ts", // CJK
        "\xE3\x80\x8ANews\xE3\x80\x8B.ts",                     // 《News》
        "Ve\xC4\x8D"
        "ern\xC3\xAD"
        "k.ts",        // Večerník
        "caf\xE9.txt", // Latin-1
        "Espa\xF1"
        "a  Directo.ts", // Latin-1, two blanks
    };
    QTemporaryDir local;
    for (const QByteArray& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray content = "contents of " + name;
        const TIdFTPPath path = TIdFTPPath::FromBytes(folder + name);
        QBuffer source;
        source.setData(content);
        source.open(QIODevice::ReadOnly);
        client.Put(&source, path);
        EXPECT_EQ(readOnDisk(onDisk(folder + name)), content);

        client.ChangeDir(TIdFTPPath::FromBytes(folder));
        client.List();
        const corvane::TIdFTPListItem* entry = nullptr;
        for (const auto& item : client.Listing())
            if (item.NameBytes == name)
                entry = &item;
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->Name, corvane::decodeRemoteName(name));
        const TIdFTPPath listed =
            TIdFTPPath::FromBytes(folder) + TIdFTPPath::FromBytes(entry->NameBytes);
        EXPECT_EQ(client.Size(listed), content.size());

        const QString saved = local.filePath(entry->Name);
        client.Get(listed, saved, true);
        EXPECT_EQ(readFile(saved), content);
        // Saved under the name as shown: a UTF-8 name keeps its very bytes locally too.
        if (corvane::decodeRemoteName(name).toUtf8() == name) {
            EXPECT_TRUE(existsOnDisk(QFile::encodeName(local.path()) + '/' + name));
        }

        client.Delete(listed);
        EXPECT_FALSE(existsOnDisk(onDisk(folder + name)));
    }
    client.Disconnect();
}

// The simulator's own recordings, named by Enigma2 in UTF-8 and one in Latin-1, come down
// byte for byte by their listed names.
TEST_P(FtpNames, SimulatorRecordingsComeDownByTheirListedNames) {
    TIdFTP client;
    connect(client);
    client.ChangeDir("/media/hdd/movie");
    client.List();
    int nonAscii = 0;
    for (const auto& item : client.Listing()) {
        if (item.Kind == corvane::TIdFTPListItemKind::Directory)
            continue;
        const QByteArray onServer = onDisk("/media/hdd/movie/" + item.NameBytes);
        ASSERT_TRUE(existsOnDisk(onServer)) << item.NameBytes.toStdString();
        bool ascii = true;
        for (const char c : item.NameBytes)
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        if (ascii)
            continue;
        ++nonAscii;
        QBuffer target;
        target.open(QIODevice::WriteOnly);
        client.Get(TIdFTPPath("/media/hdd/movie/") + TIdFTPPath::FromBytes(item.NameBytes),
                   &target);
        EXPECT_EQ(target.data(), readOnDisk(onServer));
    }
    EXPECT_EQ(nonAscii, 3);
    client.Disconnect();
}

// Hostile names: those with a CR, LF or NUL byte are refused and the server logs nothing of
// them (not even a PASV); those whose characters once became CR or LF go out as one command
// for a file that does not exist. The victim file survives every one.
TEST_P(FtpNames, HostileNamesPutNoCommandOnTheWire) {
    TIdFTP client;
    connect(client);
    const QByteArray folder = remoteFolder(client, "hostile");
    QBuffer victim;
    victim.setData("victim");
    victim.open(QIODevice::ReadOnly);
    client.Put(&victim, TIdFTPPath::FromBytes(folder + "victim"));
    const QString smuggled =
        QStringLiteral("DELE ") + QString::fromUtf8(folder) + QStringLiteral("victim");

    struct Case {
        const char* name;
        TIdFTPPath path;
        bool refused;
    };
    const Case cases[] = {
        {"U+010D U+010A", QStringLiteral("/x/one.bin\u010D\u010A") + smuggled, false},
        {"ends in U+0A0D", QStringLiteral("/x/one.bin\u0A0D"), false},
        {"U+000A", QStringLiteral("/x/one.bin\n") + smuggled, true},
        {"U+000D U+000A", QStringLiteral("/x/one.bin\r\n") + smuggled, true},
        {"U+0000", QStringLiteral("/x/one.bin") + QChar(0) + smuggled, true},
        {"listed bytes", TIdFTPPath::FromBytes("/x/one.bin\r\n" + smuggled.toUtf8()), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        client.Noop();
        const qsizetype before = serverCommands().size();
        QBuffer target;
        target.open(QIODevice::WriteOnly);
        const std::string outcome = outcomeOf([&] { client.Get(c.path, &target); });
        EXPECT_EQ(outcome, c.refused ? "EIdCommandHasLineBreak" : "EIdReplyRFCError 550");
        client.Noop(); // the server has read everything sent before its reply
        const QStringList sent = serverCommands().mid(before);
        if (c.refused) {
            EXPECT_EQ(sent, QStringList{"NOOP"});
        } else {
            ASSERT_EQ(sent.size(), 3) << sent.join(u'|').toStdString(); // PASV, RETR, NOOP
            EXPECT_TRUE(sent[1].startsWith(u"RETR /x/one.bin"));
        }
        EXPECT_EQ(readOnDisk(onDisk(folder + "victim")), "victim");
    }
    client.Disconnect();
}

INSTANTIATE_TEST_SUITE_P(Servers, FtpNames, ::testing::Values("pyftpdlib", "vsftpd"));

} // namespace
