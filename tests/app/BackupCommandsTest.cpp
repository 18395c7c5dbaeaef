// The backup subcommands against the receiver simulator, as a scheduled run would use them.
#include "BackupCommands.h"

#include "ReceiverSim.h"
#include "SnapshotStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

using corvane::test::ReceiverSim;

namespace {

class BackupCommandsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sim = new ReceiverSim(); }
    static void TearDownTestSuite() {
        delete sim;
        sim = nullptr;
    }

    void writeSettings(int ftpPort) {
        QFile ini(work.filePath("Corvane.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("hostname=%1\r\nusername=%2\r\npassword=%3\r\nhttpport=80\r\n"
                                 "ftpport=%4\r\ntelnetport=23\r\n")
                      .arg(sim->address(), sim->username(), sim->password())
                      .arg(ftpPort)
                      .toUtf8());
    }

    static inline ReceiverSim* sim = nullptr;
    QTemporaryDir work;
    QString outText, errText;
    QTextStream out{&outText}, err{&errText};
};

TEST_F(BackupCommandsTest, BackupListAndRestoreASnapshot) {
    writeSettings(sim->ftpPort());
    ASSERT_EQ(runBackupCommand(work.path(), true, out, err), 0)
        << outText.toStdString() << errText.toStdString();
    EXPECT_TRUE(outText.contains("fetched /etc/enigma2/lamedb ("));
    EXPECT_TRUE(outText.contains("Module folder /lib/modules/3.1.1/extra/"));
    const QStringList names = corvane::backup::SnapshotStore(work.path()).names();
    ASSERT_EQ(names.size(), 1);

    outText.clear();
    EXPECT_EQ(runSnapshotsCommand(work.path(), out), 0);
    EXPECT_TRUE(outText.startsWith(names.front() + "  ")) << outText.toStdString();

    QFile lamedb(work.filePath("enigma2/lamedb"));
    const QByteArray good = [&] {
        EXPECT_TRUE(lamedb.open(QIODevice::ReadWrite));
        QByteArray bytes = lamedb.readAll();
        lamedb.resize(0);
        lamedb.close();
        return bytes;
    }();
    EXPECT_EQ(runSnapshotRestoreCommand(work.path(), names.front(), out, err), 0);
    ASSERT_TRUE(lamedb.open(QIODevice::ReadOnly));
    EXPECT_EQ(lamedb.readAll(), good);
}

TEST_F(BackupCommandsTest, FailuresGiveANonZeroExitAndAReason) {
    EXPECT_EQ(runBackupCommand(work.path(), false, out, err), 2) << "no Corvane.ini";
    EXPECT_TRUE(errText.startsWith("Cannot read ")) << errText.toStdString();

    writeSettings(1); // nothing listens there
    outText.clear();
    EXPECT_EQ(runBackupCommand(work.path(), false, out, err), 1);
    EXPECT_TRUE(outText.contains("Backup stopped: ")) << outText.toStdString();
    EXPECT_TRUE(corvane::backup::SnapshotStore(work.path()).names().isEmpty());

    errText.clear();
    EXPECT_EQ(runSnapshotRestoreCommand(work.path(), "2020-01-01_000000", out, err), 1);
    EXPECT_TRUE(errText.startsWith("No snapshot named 2020-01-01_000000"));
}

// As cron runs it: the program itself, with no display to reach.
TEST_F(BackupCommandsTest, TheProgramBacksUpWithoutADisplay) {
    auto corvane = [this](const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.insert("QT_QPA_PLATFORM", "xcb"); // a window could not open here
        process.setProcessEnvironment(env);
        process.start(CORVANE_BINARY_DIR "/app/corvane",
                      arguments + QStringList{"--work-folder", work.path()});
        EXPECT_TRUE(process.waitForFinished(60000));
        outText = QString::fromUtf8(process.readAllStandardOutput());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    writeSettings(sim->ftpPort());
    EXPECT_EQ(corvane({"backup"}), 0) << outText.toStdString();
    EXPECT_TRUE(outText.contains(" files fetched, 0 failed, 0 failed verification\n"));
    EXPECT_EQ(corvane({"snapshots"}), 0);
    EXPECT_EQ(outText.count('\n'), 1) << outText.toStdString();

    writeSettings(1);
    EXPECT_EQ(corvane({"backup"}), 1) << outText.toStdString();
}

} // namespace
