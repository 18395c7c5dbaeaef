// The simulated receiver's telnet shell and driver archive as the workflows use them: login,
// typed-ahead scripts, the disk and package stand-ins, and wget inside the sandbox.
#include "ReceiverSim.h"
#include "SimClients.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

using namespace corvane::test;

namespace {

class ShellServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sim = new ReceiverSim(); }
    static void TearDownTestSuite() {
        delete sim;
        sim = nullptr;
    }

    // A session logged in the way the workflows do it: everything typed ahead at once.
    static std::unique_ptr<ScriptedTelnet> loggedIn() {
        auto session = std::make_unique<ScriptedTelnet>(sim->address(), sim->telnetPort());
        session->sendLine(sim->username().toUtf8());
        session->sendLine(sim->password().toUtf8());
        return session;
    }

    static QString path(const QString& receiverPath) { return sim->rootFolder() + receiverPath; }

    static QByteArray logSince(qsizetype start) { return fileBytes(sim->commandLog()).mid(start); }

    static QByteArray httpGet(const QString& urlPath) {
        const ProgramResult get =
            runProgram({QStringLiteral("curl"), QStringLiteral("-sS"), QStringLiteral("--fail"),
                        QStringLiteral("http://%1:%2%3")
                            .arg(sim->address())
                            .arg(sim->httpPort())
                            .arg(urlPath)});
        EXPECT_EQ(get.exitCode, 0) << urlPath.toStdString() << get.errors.constData();
        return get.output;
    }

    // The page's visible lines: tags and the head removed, blank lines dropped.
    static QStringList visibleLines(const QByteArray& page) {
        QString text = QString::fromUtf8(page);
        text.remove(QRegularExpression(QStringLiteral("<head>.*</head>"),
                                       QRegularExpression::DotMatchesEverythingOption));
        text.replace(QRegularExpression(QStringLiteral("<br>")), QStringLiteral("\n"));
        text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        QStringList lines;
        for (const QString& line : text.split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                lines.append(line.trimmed());
        return lines;
    }

    static ReceiverSim* sim;
};

ReceiverSim* ShellServiceTest::sim = nullptr;

TEST_F(ShellServiceTest, LoginAsksNameThenPasswordWithoutEchoAndConfinesTheShell) {
    if (::geteuid() == 0) {
        EXPECT_EQ(sim->telnetPort(), 23) << "the formatting workflow always connects to 23";
    }

    ScriptedTelnet session(sim->address(), sim->telnetPort());
    ASSERT_TRUE(session.expect("login: ")) << session.screen().constData();
    session.sendLine("nobody");
    ASSERT_TRUE(session.expect("Password: "));
    session.sendLine("wrong");
    ASSERT_TRUE(session.expect("Login incorrect")) << session.screen().constData();
    ASSERT_TRUE(session.expect("login: "));

    session.sendLine(sim->username().toUtf8());
    ASSERT_TRUE(session.expect("Password: "));
    const qsizetype afterPrompt = session.screen().size();
    session.sendLine(sim->password().toUtf8());
    ASSERT_TRUE(session.expect("# ")) << session.screen().constData();
    EXPECT_FALSE(session.screen().mid(afterPrompt).contains(sim->password().toUtf8()));

    QFile marker(path(QStringLiteral("/tmp/placed-by-host.txt")));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    session.sendLine("cd /tmp; ls; ls /dev/sda1 /etc/enigma2/lamedb");
    EXPECT_TRUE(session.expect("placed-by-host.txt")) << session.screen().constData();
    // The receiver's own files are there; no real disk device is.
    EXPECT_TRUE(session.expect("/dev/sda1")) << session.screen().constData();
    EXPECT_TRUE(session.expect("No such file or directory")) << session.screen().constData();
    EXPECT_TRUE(session.expect("/etc/enigma2/lamedb")) << session.screen().constData();
}

TEST_F(ShellServiceTest, DiskStandInsRecordTheirCallsAndFormatTheDisk) {
    QFile old(path(QStringLiteral("/media/usb/old-recording.ts")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    const qsizetype logStart = fileBytes(sim->commandLog()).size();

    // The second-USB-disk script, typed ahead in one go, then a format of a mounted disk.
    auto session = loggedIn();
    session->send("cd /\rumount /dev/sdb1\rmkfs.ext2 /dev/sdb1\rmount /dev/sdb1 /media/usb\r"
                  "mkdir /media/usb/movie\rmkfs.ext2 /dev/sda1\r");
    const QByteArray expected = "umount /dev/sdb1\nmkfs.ext2 /dev/sdb1\n"
                                "mount /dev/sdb1 /media/usb\nmkfs.ext2 /dev/sda1\n";
    ASSERT_TRUE(eventually([&] { return logSince(logStart) == expected; }))
        << logSince(logStart).constData();
    ASSERT_TRUE(
        eventually([&] { return QDir(path(QStringLiteral("/media/usb/movie"))).exists(); }));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("/media/usb/old-recording.ts"))));
    EXPECT_TRUE(QDir(path(QStringLiteral("/media/usb/lost+found"))).exists());
    // /dev/sda1 was still mounted, so its recordings stay.
    EXPECT_TRUE(session->expect("/dev/sda1 is mounted; will not make a filesystem here!"));
    EXPECT_FALSE(QDir(path(QStringLiteral("/media/hdd/movie"))).isEmpty());
}

TEST_F(ShellServiceTest, ListingPagesShowOnlyArchiveNames) {
    for (const QString& listing :
         {QStringLiteral("/download/drivers/"), QStringLiteral("/download/drivers/beta/"),
          QStringLiteral("/files/vu/drivers/"), QStringLiteral("/files/vu/drivers/beta/")}) {
        const QStringList lines = visibleLines(httpGet(listing));
        ASSERT_FALSE(lines.isEmpty()) << listing.toStdString();
        for (const QString& line : lines) {
            EXPECT_TRUE(line.endsWith(QLatin1String(".tar.gz")) && !line.contains(QLatin1Char(' ')))
                << listing.toStdString() << ": " << line.toStdString();
        }
        for (const char* code : {"bm750", "lo-", "uno", "ultimo", "lo2", "duo2", "2.6.18-7.3",
                                 "3.1.1", "3.3.6", "3.3.8"}) {
            EXPECT_FALSE(lines.filter(QLatin1String(code)).isEmpty())
                << listing.toStdString() << " lacks " << code;
        }
    }
    EXPECT_TRUE(httpGet(QStringLiteral("/")).contains("<body>"));
}

TEST_F(ShellServiceTest, WgetInTheSandboxFetchesAnArchiveFromTheListing) {
    const QStringList names = visibleLines(httpGet(QStringLiteral("/download/drivers/")))
                                  .filter(QStringLiteral("-uno-3.1.1-"));
    ASSERT_FALSE(names.isEmpty());
    const QString name = names.last();
    const QString url = QStringLiteral("http://%1:%2/download/drivers/%3")
                            .arg(sim->address())
                            .arg(sim->httpPort())
                            .arg(name);

    const qsizetype logStart = fileBytes(sim->commandLog()).size();
    auto session = loggedIn();
    session->send(
        QStringLiteral("cd /tmp\rwget %1\rtar -xzf %2\rmv *.ko /lib/modules/3.1.1/extra/\r")
            .arg(url, name)
            .toUtf8());
    ASSERT_TRUE(eventually([&] {
        return QFile::exists(path(QStringLiteral("/lib/modules/3.1.1/extra/dvb-bcm-uno.ko")));
    })) << session->screen().constData();
    // The three calls are recorded as the shell made them, the glob expanded.
    EXPECT_TRUE(eventually([&] { return logSince(logStart).count('\n') == 3; }));
    EXPECT_EQ(logSince(logStart),
              ("wget " + url + "\ntar -xzf " + name +
               "\nmv brcmfb.ko dvb-bcm-uno.ko fpga_directc.ko /lib/modules/3.1.1/extra/\n")
                  .toUtf8());
    EXPECT_EQ(fileBytes(path(QStringLiteral("/tmp/") + name)),
              httpGet(QStringLiteral("/download/drivers/") + name));
    EXPECT_TRUE(QDir(path(QStringLiteral("/tmp"))).entryList({QStringLiteral("*.ko")}).isEmpty());
}

TEST_F(ShellServiceTest, OpkgInstallsAnUploadedPackage) {
    // A name with a blank, typed quoted, is one package to opkg.
    const QString package = QStringLiteral("hello plugin.ipk");
    ASSERT_TRUE(fileBytes(sim->samplePackage()).startsWith("!<arch>\n"));
    ASSERT_TRUE(QFile::copy(sim->samplePackage(), path(QStringLiteral("/tmp/") + package)));
    const qsizetype logStart = fileBytes(sim->commandLog()).size();

    auto session = loggedIn();
    session->send("cd /tmp\rclear\ropkg install -force-overwrite '" + package.toUtf8() + "'\r");
    const QString plugin =
        path(QStringLiteral("/usr/lib/enigma2/python/Plugins/Extensions/Hello/plugin.py"));
    ASSERT_TRUE(eventually([&] { return QFile::exists(plugin); })) << session->screen().constData();
    EXPECT_TRUE(session->expect("Configuring enigma2-plugin-extensions-hello."));
    EXPECT_EQ(logSince(logStart), "opkg install -force-overwrite " + package.toUtf8() + "\n");
}

} // namespace
