#include "ReceiverSim.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <stdexcept>
#include <unistd.h>

namespace corvane::test {

namespace {

constexpr int kCommandTimeoutMs = 60000;

std::atomic<int> instanceCounter{0};

// Hex form of an IPv4 address as /proc/net/tcp shows it (host byte order of a little-endian
// machine, which is what the kernel prints).
QByteArray procNetAddress(const QString& address) {
    const QStringList parts = address.split(QLatin1Char('.'));
    quint32 value = 0;
    for (int i = parts.size() - 1; i >= 0; --i)
        value = (value << 8) | parts[i].toUInt();
    return QByteArray::number(value, 16).toUpper().rightJustified(8, '0');
}

// True when some socket is bound to the address (listening or connected).
bool addressInUse(const QString& address) {
    QFile tcp(QStringLiteral("/proc/net/tcp"));
    if (!tcp.open(QIODevice::ReadOnly))
        return false;
    const QByteArray needle = " " + procNetAddress(address) + ":";
    return tcp.readAll().contains(needle);
}

// An address of the form 127.B.C.D that no other test program in this run picks: C and D come
// from the process id, B from a counter within the process. Every part has at least two digits
// so that the text passes the connection-field check (11 characters or more).
QString pickAddress() {
    const auto pid = static_cast<unsigned>(::getpid());
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int n = instanceCounter.fetch_add(1);
        const QString candidate = QStringLiteral("127.%1.%2.%3")
                                      .arg(10 + n % 90)
                                      .arg(10 + (pid / 240) % 240)
                                      .arg(10 + pid % 240);
        if (!addressInUse(candidate))
            return candidate;
    }
    throw std::runtime_error("receiver simulator: no free loopback address found");
}

struct CommandResult {
    int exitCode = -1;
    QString output;
};

CommandResult runSimulator(const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("/usr/bin/python3"),
                  QStringList{QStringLiteral(CORVANE_RECEIVER_SIM)} + arguments);
    CommandResult result;
    if (!process.waitForStarted(kCommandTimeoutMs)) {
        result.output = process.errorString();
        return result;
    }
    if (!process.waitForFinished(kCommandTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.output = QStringLiteral("timed out: ");
    }
    result.output += QString::fromUtf8(process.readAll());
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    return result;
}

} // namespace

struct ReceiverSim::State {
    QTemporaryDir folder{QDir::tempPath() + QStringLiteral("/corvane-sim-XXXXXX")};
    QHash<QString, QString> values;
    bool running = false;

    QString value(const char* key) const { return values.value(QLatin1String(key)); }
};

ReceiverSim::ReceiverSim(ReceiverSimOptions options) : d(std::make_unique<State>()) {
    if (!d->folder.isValid())
        throw std::runtime_error("receiver simulator: cannot create a temporary folder");
    const QString kernel = options.kernel.isEmpty() ? QStringLiteral("none") : options.kernel;
    QString failures;
    for (int attempt = 0; attempt < 3 && !d->running; ++attempt) {
        const CommandResult result = runSimulator(
            {QStringLiteral("start"), QStringLiteral("--dir"), d->folder.path(),
             QStringLiteral("--address"), pickAddress(), QStringLiteral("--kernel"), kernel,
             QStringLiteral("--ftp"), options.ftpVariant});
        if (result.exitCode != 0) {
            // Another program may have taken the address between the check and the start.
            failures += result.output;
            continue;
        }
        for (const QString& line : result.output.split(QLatin1Char('\n'))) {
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            if (equals > 0)
                d->values.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
        }
        d->running = true;
    }
    if (!d->running)
        throw std::runtime_error("receiver simulator failed to start:\n" + failures.toStdString());
}

ReceiverSim::~ReceiverSim() {
    if (d->running)
        runSimulator({QStringLiteral("stop"), QStringLiteral("--dir"), d->folder.path()});
}

QString ReceiverSim::address() const { return d->value("address"); }
int ReceiverSim::ftpPort() const { return d->value("ftpport").toInt(); }
int ReceiverSim::telnetPort() const { return d->value("telnetport").toInt(); }
int ReceiverSim::httpPort() const { return d->value("httpport").toInt(); }
QString ReceiverSim::username() const { return d->value("username"); }
QString ReceiverSim::password() const { return d->value("password"); }
QString ReceiverSim::rootFolder() const { return d->value("root"); }
QString ReceiverSim::commandLog() const { return d->value("commandlog"); }
QString ReceiverSim::samplePackage() const { return d->value("package"); }

void ReceiverSim::stopFtp() {
    const CommandResult result =
        runSimulator({QStringLiteral("stop"), QStringLiteral("--dir"), d->folder.path(),
                      QStringLiteral("--only"), QStringLiteral("ftp")});
    if (result.exitCode != 0)
        throw std::runtime_error("receiver simulator: stopping FTP failed:\n" +
                                 result.output.toStdString());
}

} // namespace corvane::test
