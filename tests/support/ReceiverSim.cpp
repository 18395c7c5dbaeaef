#include "ReceiverSim.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace corvane::test {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kStartTimeout = std::chrono::seconds(30);
constexpr auto kStopTimeout = std::chrono::seconds(15);
constexpr const char* kPython = "/usr/bin/python3";

std::atomic<int> instanceCounter{0};

// Hex form of an IPv4 address as /proc/net/tcp shows it (the kernel prints the address in
// host byte order, little-endian here).
QByteArray procNetAddress(const QString& address) {
    const QStringList parts = address.split(QLatin1Char('.'));
    quint32 value = 0;
    for (qsizetype i = parts.size() - 1; i >= 0; --i)
        value = (value << 8) | parts[i].toUInt();
    return QByteArray::number(value, 16).toUpper().rightJustified(8, '0');
}

// True when any TCP socket is bound to the address (listening, connected or closing).
bool addressInUse(const QString& address) {
    QFile tcp(QStringLiteral("/proc/net/tcp"));
    if (!tcp.open(QIODevice::ReadOnly))
        return false;
    return tcp.readAll().contains(" " + procNetAddress(address) + ":");
}

// An address 127.B.C.D that no other test program of this run picks: C and D come from the
// process id, B from a counter within the process. Every part after the first has two digits
// or more, so the text passes the connection-field check (11 characters or more).
QString pickAddress() {
    const auto pid = static_cast<unsigned>(::getpid());
    for (int attempt = 0; attempt < 90; ++attempt) {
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

std::vector<std::string> simulatorCommand(const QStringList& arguments) {
    std::vector<std::string> command{kPython, CORVANE_RECEIVER_SIM};
    for (const QString& argument : arguments)
        command.push_back(argument.toStdString());
    return command;
}

// Starts the command with stdout and stderr on a pipe; returns the pid and the read end.
std::pair<pid_t, int> spawn(const std::vector<std::string>& command, bool dieWithUs) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("receiver simulator: pipe: ") + std::strerror(errno));
    std::vector<char*> argv;
    for (const std::string& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw std::runtime_error(std::string("receiver simulator: fork: ") + std::strerror(errno));
    }
    if (pid == 0) {
        // A test program that crashes must not leave a simulator behind.
        if (dieWithUs && (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent))
            ::_exit(127);
        ::dup2(fds[1], STDOUT_FILENO);
        ::dup2(fds[1], STDERR_FILENO);
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0)
            ::dup2(null, STDIN_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    return {pid, fds[0]};
}

// Reads from fd until the output holds a line "ready", the writer closes, or time runs out.
QByteArray readUntilReady(int fd, Clock::time_point deadline, bool* ready) {
    QByteArray output;
    *ready = false;
    while (!*ready) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        pollfd entry{fd, POLLIN, 0};
        const int polled = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            break;
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        output.append(buffer, got);
        *ready = output.startsWith("ready\n") || output.contains("\nready\n");
    }
    return output;
}

// Waits for the process to end; true when it ended within the time.
bool waitForExit(pid_t pid, Clock::time_point deadline, int* status) {
    while (true) {
        const pid_t done = ::waitpid(pid, status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            return true;
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Runs the simulator's command line to its end; returns its exit code and output.
std::pair<int, QByteArray> runToEnd(const QStringList& arguments) {
    const auto [pid, fd] = spawn(simulatorCommand(arguments), false);
    const auto deadline = Clock::now() + kStopTimeout;
    bool ready = false;
    QByteArray output = readUntilReady(fd, deadline, &ready);
    ::close(fd);
    int status = 0;
    if (!waitForExit(pid, deadline, &status)) {
        ::kill(pid, SIGKILL);
        waitForExit(pid, Clock::now() + kStopTimeout, &status);
        return {-1, output + "(timed out)"};
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

} // namespace

struct ReceiverSim::State {
    QTemporaryDir folder{QDir::tempPath() + QStringLiteral("/corvane-sim-XXXXXX")};
    QHash<QString, QString> values;
    pid_t supervisor = -1;
    int pipe = -1;

    QString value(const char* key) const { return values.value(QLatin1String(key)); }
};

ReceiverSim::ReceiverSim(ReceiverSimOptions options) : d(std::make_unique<State>()) {
    if (!d->folder.isValid())
        throw std::runtime_error("receiver simulator: cannot create a temporary folder");
    const QString kernel = options.kernel.isEmpty() ? QStringLiteral("none") : options.kernel;
    QByteArray failures;
    for (int attempt = 0; attempt < 3 && d->supervisor < 0; ++attempt) {
        // "run" keeps the simulator a child of this process, so that it is reaped here; with
        // --notify it writes to its log once it has reported its values.
        const auto [pid, fd] = spawn(
            simulatorCommand(
                {QStringLiteral("run"), QStringLiteral("--notify"), QStringLiteral("--dir"),
                 d->folder.path(), QStringLiteral("--address"), pickAddress(),
                 QStringLiteral("--kernel"), kernel, QStringLiteral("--ftp"), options.ftpVariant}),
            true);
        bool ready = false;
        const QByteArray output = readUntilReady(fd, Clock::now() + kStartTimeout, &ready);
        if (!ready) {
            // Another program may have taken the address between the check and the start.
            ::kill(pid, SIGTERM);
            int status = 0;
            waitForExit(pid, Clock::now() + kStopTimeout, &status);
            ::close(fd);
            failures += output;
            continue;
        }
        for (const QByteArray& line : output.split('\n')) {
            const qsizetype equals = line.indexOf('=');
            if (equals > 0 && !line.startsWith('#'))
                d->values.insert(QString::fromUtf8(line.left(equals)),
                                 QString::fromUtf8(line.mid(equals + 1)));
        }
        d->supervisor = pid;
        d->pipe = fd;
    }
    if (d->supervisor < 0)
        throw std::runtime_error("receiver simulator failed to start:\n" + failures.toStdString());
}

ReceiverSim::~ReceiverSim() {
    if (d->supervisor < 0)
        return;
    ::kill(d->supervisor, SIGTERM);
    int status = 0;
    bool clean = waitForExit(d->supervisor, Clock::now() + kStopTimeout, &status);
    if (!clean) {
        ::kill(d->supervisor, SIGKILL);
        waitForExit(d->supervisor, Clock::now() + kStopTimeout, &status);
    }
    ::close(d->pipe);
    if (!clean || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        runToEnd({QStringLiteral("stop"), QStringLiteral("--dir"), d->folder.path()});
}

QString ReceiverSim::address() const {
    return d->value("address");
}
int ReceiverSim::ftpPort() const {
    return d->value("ftpport").toInt();
}
int ReceiverSim::telnetPort() const {
    return d->value("telnetport").toInt();
}
int ReceiverSim::httpPort() const {
    return d->value("httpport").toInt();
}
QString ReceiverSim::username() const {
    return d->value("username");
}
QString ReceiverSim::password() const {
    return d->value("password");
}
QString ReceiverSim::rootFolder() const {
    return d->value("root");
}
QString ReceiverSim::commandLog() const {
    return d->value("commandlog");
}
QString ReceiverSim::samplePackage() const {
    return d->value("package");
}

void ReceiverSim::stopFtp() {
    const auto [code, output] =
        runToEnd({QStringLiteral("stop"), QStringLiteral("--dir"), d->folder.path(),
                  QStringLiteral("--only"), QStringLiteral("ftp")});
    if (code != 0)
        throw std::runtime_error("receiver simulator: stopping FTP failed:\n" +
                                 output.toStdString());
}

void ReceiverSim::resumeFtp() {
    const auto [code, output] =
        runToEnd({QStringLiteral("resume"), QStringLiteral("--dir"), d->folder.path(),
                  QStringLiteral("--only"), QStringLiteral("ftp")});
    if (code != 0)
        throw std::runtime_error("receiver simulator: starting FTP again failed:\n" +
                                 output.toStdString());
}

} // namespace corvane::test
