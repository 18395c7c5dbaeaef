// The Media panel on the simulator's recordings whose names are UTF-8 (an umlaut, "ß", an en
// dash, a CJK title) or Latin-1 bytes: every name is shown as the receiver stores it and keeps
// its bytes through download, upload and delete. (The Settings and Driver panels meet the
// simulator's UTF-8 settings file and module in their own backup and restore tests.)

#include "ConnectedWindow.h"
#include "IdFTPList.h"
#include "LocalBrowsing.h"

#include <QComboBox>
#include <QDir>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readBytesPath(const QByteArray& path) {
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

bool isAscii(const QByteArray& name) {
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

class RemoteNamesOn : public ConnectedWindow, public ::testing::WithParamInterface<const char*> {
protected:
    RemoteNamesOn() : ConnectedWindow({QLatin1String(GetParam())}) {}

    QByteArray onReceiver(const QByteArray& name) {
        return QFile::encodeName(remote(QStringLiteral("/media/hdd/movie/"))) + name;
    }
};

TEST_P(RemoteNamesOn, MediaPanelKeepsEveryNameByteExact) {
    startConnected();
    openMediaWithDisk({});
    QList<QByteArray> named;
    for (const QByteArray& name : remoteFileNames(QStringLiteral("/media/hdd/movie")))
        if (!isAscii(name))
            named.append(name);
    ASSERT_EQ(named.size(), 3);
    QStringList shown;
    for (const QByteArray& name : named)
        shown.append(corvane::decodeRemoteName(name));
    for (const QString& name : shown)
        EXPECT_TRUE(items("ListBox5").contains(name)) << name.toStdString();

    // Download: each arrives whole; UTF-8 names keep their very bytes locally, the Latin-1 one
    // is saved under the name shown.
    select("ListBox5", shown);
    click("Button11");
    ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
    for (qsizetype i = 0; i < named.size(); ++i) {
        SCOPED_TRACE(named[i].toStdString());
        EXPECT_EQ(read(local("films/" + shown[i])), readBytesPath(onReceiver(named[i])));
        if (shown[i].toUtf8() == named[i]) {
            EXPECT_EQ(readBytesPath(QFile::encodeName(local("films/")) + named[i]),
                      readBytesPath(onReceiver(named[i])));
        }
    }

    // Upload: a local name goes out as UTF-8.
    const QString upload = QStringLiteral("Stra\u00dfe \u2013 Gr\u00fc\u00dfe \u65b0.ts");
    write(local("films/" + upload), "uploaded");
    widget<corvane::FileListBox>("FileListBox1")->update();
    select("FileListBox1", {upload});
    click("Button10");
    ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
    EXPECT_EQ(readBytesPath(onReceiver(upload.toUtf8())), "uploaded");
    EXPECT_TRUE(items("ListBox5").contains(upload));

    // Delete: the Latin-1 recording goes, by its own bytes; nothing else does.
    const qsizetype latin1 = std::find_if(named.begin(), named.end(),
                                          [](const QByteArray& n) {
                                              return corvane::decodeRemoteName(n).toUtf8() != n;
                                          }) -
                             named.begin();
    ASSERT_LT(latin1, named.size());
    select("ListBox5", {shown[latin1]});
    dialogs.queueAnswer(true);
    click("Button14");
    ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
    struct stat info {};
    EXPECT_NE(::stat(onReceiver(named[latin1]).constData(), &info), 0);
    for (qsizetype i = 0; i < named.size(); ++i) {
        if (i != latin1) {
            EXPECT_EQ(::stat(onReceiver(named[i]).constData(), &info), 0);
        }
    }
    EXPECT_FALSE(items("ListBox5").contains(shown[latin1]));
}

INSTANTIATE_TEST_SUITE_P(BothServers, RemoteNamesOn, ::testing::Values("pyftpdlib", "vsftpd"));

} // namespace
