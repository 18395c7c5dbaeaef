// Names from a receiver's listing become local file names: none may lead out of the folder.
// A scripted server sends them, since no real server lists "..", "." or a name with a '/'.
#include "RemoteListing.h"

#include "FtpTestSupport.h"
#include "IdFTP.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using corvane::test::ScriptedFtpServer;
using S = ScriptedFtpServer;

QStringList namesListedAs(const QByteArray& lines) {
    ScriptedFtpServer server;
    server.run(S::login() + std::vector<S::Step>{S::expect("PASV"), S::passive(), S::acceptData(),
                                                 S::expect("LIST"), S::reply("150 here"),
                                                 S::sendData(lines), S::closeData(),
                                                 S::reply("226 done")});
    corvane::ftp::TIdFTP client;
    corvane::test::pointAt(client, server);
    client.Passive = true;
    client.Connect();
    client.List();
    QStringList names;
    for (const RemoteName& entry : nonDirectoryNames(client)) {
        EXPECT_EQ(entry.bytes.Bytes(),
                  entry.shown.toUtf8()); // listed as UTF-8, sent back as listed
        names << entry.shown;
    }
    client.Disconnect(false);
    server.join();
    return names;
}

TEST(RemoteListing, HostileNamesAreLeftOutAndTheRestStayInTheFolder) {
    const QByteArray lines = "-rw-r--r--    1 root     root         10 Jan  1  2014 lamedb\r\n"
                             "-rw-r--r--    1 root     root         10 Jan  1  2014 ..\r\n"
                             "-rw-r--r--    1 root     root         10 Jan  1  2014 .\r\n"
                             "-rw-r--r--    1 root     root         10 Jan  1  2014 a/b\r\n"
                             "-rw-r--r--    1 root     root         10 Jan  1  2014 ../../x\r\n"
                             "-rw-r--r--    1 root     root         10 Jan  1  2014 /etc/passwd\r\n"
                             "-rw-r--r--    1 root     root         10 Jan  1  2014 a\\b\r\n"
                             "-rw-r--r--    1 root     root         10 Jan  1  2014 ..x\r\n"
                             "drwxr-xr-x    2 root     root          0 Jan  1  2014 epgimport\r\n";
    const QStringList names = namesListedAs(lines);
    EXPECT_EQ(names, (QStringList{"lamedb", "a\\b", "..x"}));
    QTemporaryDir folder;
    const QString canonical = QDir(folder.path()).canonicalPath();
    for (const QString& name : names)
        EXPECT_EQ(QFileInfo(QDir(folder.path()).filePath(name)).absolutePath(), canonical)
            << name.toStdString();
}

} // namespace
