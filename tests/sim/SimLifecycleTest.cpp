// Starting and stopping simulators: side by side, one service at a time, and from the
// command line as the README's first command does it.
#include "ReceiverSim.h"
#include "SimClients.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

using namespace corvane::test;

namespace {

const QString kSimulator = QStringLiteral(CORVANE_SOURCE_DIR "/tools/receiver-sim/receiver-sim");

ProgramResult listRoot(const ReceiverSim& sim) {
    return runProgram({QStringLiteral("curl"), QStringLiteral("-sS"), QStringLiteral("--max-time"),
                       QStringLiteral("20"),
                       ftpUrl(sim.username(), sim.password(), sim.address(), sim.ftpPort(),
                              QStringLiteral("/"))});
}

QStringList moduleFolders(const ReceiverSim& sim) {
    return QDir(sim.rootFolder() + QStringLiteral("/lib/modules"))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

TEST(SimLifecycleTest, SecondSimulatorRunsBesideTheFirstAndLeavesNothingBehind) {
    ReceiverSim first;
    ASSERT_EQ(listRoot(first).exitCode, 0);
    EXPECT_EQ(moduleFolders(first), QStringList{QStringLiteral("3.1.1")});

    QString secondAddress;
    QString secondFolder;
    for (const auto& [kernel, folders] :
         {std::pair{QStringLiteral("3.3.6-1.2"), QStringList{QStringLiteral("3.3.6-1.2")}},
          std::pair{QString(), QStringList()}}) {
        ReceiverSimOptions options;
        options.kernel = kernel;
        {
            ReceiverSim second(options);
            secondAddress = second.address();
            secondFolder = QFileInfo(second.rootFolder()).path();
            EXPECT_NE(secondAddress, first.address());
            EXPECT_GE(secondAddress.size(), 11);
            EXPECT_EQ(moduleFolders(second), folders);
            const ProgramResult listing = listRoot(second);
            ASSERT_EQ(listing.exitCode, 0) << listing.errors.constData();
            EXPECT_TRUE(listing.output.contains(" media\n")) << listing.output.constData();
            EXPECT_FALSE(simulatorProcesses(secondFolder).isEmpty());
        }
        EXPECT_TRUE(listeningPorts(secondAddress).isEmpty());
        EXPECT_TRUE(simulatorProcesses(secondFolder).isEmpty());
    }
    EXPECT_EQ(listRoot(first).exitCode, 0);
}

TEST(SimLifecycleTest, StoppingFtpLeavesTelnetAndHttpRunning) {
    ReceiverSim sim;
    sim.stopFtp();
    EXPECT_NE(listRoot(sim).exitCode, 0);
    EXPECT_FALSE(listeningPorts(sim.address()).contains(sim.ftpPort()));
    ScriptedTelnet session(sim.address(), sim.telnetPort());
    EXPECT_TRUE(session.expect("login: "));
    const ProgramResult web =
        runProgram({QStringLiteral("curl"), QStringLiteral("-sS"), QStringLiteral("--fail"),
                    QStringLiteral("http://%1:%2/").arg(sim.address()).arg(sim.httpPort())});
    EXPECT_EQ(web.exitCode, 0) << web.errors.constData();
}

TEST(SimLifecycleTest, CommandLineStartStatusAndStop) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // An address outside the range the fixture picks from.
    const QString address = QStringLiteral("127.10.250.%1").arg(10 + ::getpid() % 240);
    const QString dir = folder.filePath(QStringLiteral("sim"));
    const QString python = QStringLiteral("/usr/bin/python3");

    const ProgramResult start =
        runProgram({python, kSimulator, QStringLiteral("start"), QStringLiteral("--dir"), dir,
                    QStringLiteral("--address"), address});
    ASSERT_EQ(start.exitCode, 0) << start.output.constData() << start.errors.constData();
    EXPECT_TRUE(start.output.contains("address=" + address.toUtf8() + "\n"));

    const QByteArray ini = fileBytes(dir + QStringLiteral("/receiver.ini"));
    const QList<QByteArray> lines = ini.split('\n');
    ASSERT_EQ(lines.size(), 9) << ini.constData();
    EXPECT_EQ(lines[0], "hostname=" + address.toUtf8() + "\r");
    for (const char* key : {"username=", "password=", "httpport=", "ftpport=", "telnetport="})
        EXPECT_TRUE(ini.contains("\r\n" + QByteArray(key))) << key;
    // Both driver listings come from the simulator's own web server.
    const QByteArray web = address.toUtf8() + ':' + lines[3].mid(9).chopped(1);
    EXPECT_EQ(lines[6], "driverarchive=" + web + "\r");
    EXPECT_EQ(lines[7], "drivermirror=" + web + "\r");

    const ProgramResult running =
        runProgram({python, kSimulator, QStringLiteral("status"), QStringLiteral("--dir"), dir});
    EXPECT_EQ(running.exitCode, 0) << running.output.constData();
    EXPECT_EQ(listeningPorts(address).size(), 3);

    const ProgramResult stop =
        runProgram({python, kSimulator, QStringLiteral("stop"), QStringLiteral("--dir"), dir});
    EXPECT_EQ(stop.exitCode, 0) << stop.output.constData();
    EXPECT_TRUE(listeningPorts(address).isEmpty());
    EXPECT_TRUE(simulatorProcesses(dir).isEmpty());
    const ProgramResult stopped =
        runProgram({python, kSimulator, QStringLiteral("status"), QStringLiteral("--dir"), dir});
    EXPECT_EQ(stopped.exitCode, 3) << stopped.output.constData();
}

} // namespace
