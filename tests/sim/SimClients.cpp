#include "SimClients.h"

#include <QDir>
#include <QFile>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace corvane::test {

namespace {

constexpr unsigned char kIac = 255;
constexpr unsigned char kDont = 254;
constexpr unsigned char kDo = 253;
constexpr unsigned char kWont = 252;
constexpr unsigned char kWill = 251;
constexpr unsigned char kSb = 250;
constexpr unsigned char kSe = 240;

void drain(int fd, QByteArray* into, bool* open) {
    char buffer[8192];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0)
        into->append(buffer, got);
    else if (got == 0 || errno != EINTR)
        *open = false;
}

} // namespace

void waitBriefly() {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

ProgramResult runProgram(const QStringList& command) {
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> parts;
    for (const QString& part : command)
        parts.push_back(part.toStdString());
    std::vector<char*> argv;
    for (std::string& part : parts)
        argv.push_back(part.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    ProgramResult result;
    bool outOpen = spawned == 0;
    bool errOpen = spawned == 0;
    while (outOpen || errOpen) {
        pollfd fds[2] = {{outOpen ? out[0] : -1, POLLIN, 0}, {errOpen ? err[0] : -1, POLLIN, 0}};
        if (::poll(fds, 2, 60000) <= 0)
            break;
        if (fds[0].revents != 0)
            drain(out[0], &result.output, &outOpen);
        if (fds[1].revents != 0)
            drain(err[0], &result.errors, &errOpen);
    }
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    if (spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

QList<int> listeningPorts(const QString& address) {
    const QStringList parts = address.split(QLatin1Char('.'));
    quint32 value = 0;
    for (qsizetype i = parts.size() - 1; i >= 0; --i)
        value = (value << 8) | parts[i].toUInt();
    const QByteArray hex = QByteArray::number(value, 16).toUpper().rightJustified(8, '0');
    QList<int> ports;
    for (const QByteArray& line : fileBytes(QStringLiteral("/proc/net/tcp")).split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && fields[1].startsWith(hex + ":") && fields[3] == "0A")
            ports.append(fields[1].mid(hex.size() + 1).toInt(nullptr, 16));
    }
    return ports;
}

QList<int> simulatorProcesses(const QString& folder) {
    const QByteArray needle = "CORVANE_RECEIVER_SIM=" + folder.toUtf8() + '\0';
    QList<int> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const int pid = entry.toInt(&isPid);
        if (isPid && fileBytes(QStringLiteral("/proc/%1/environ").arg(pid)).contains(needle))
            found.append(pid);
    }
    return found;
}

QString ftpUrl(const QString& user, const QString& password, const QString& address, int port,
               const QString& path) {
    QString escaped = path;
    escaped.replace(QLatin1Char(' '), QLatin1String("%20"));
    return QStringLiteral("ftp://%1:%2@%3:%4%5")
        .arg(user, password, address)
        .arg(port)
        .arg(escaped);
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ScriptedTelnet::ScriptedTelnet(const QString& address, int port) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, address.toLatin1().constData(), &target.sin_addr);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0)
        throw std::runtime_error("telnet connect to " + address.toStdString() + ":" +
                                 std::to_string(port) + " failed: " + std::strerror(errno));
}

ScriptedTelnet::~ScriptedTelnet() {
    if (fd >= 0)
        ::close(fd);
}

void ScriptedTelnet::send(const QByteArray& bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + sent,
                                 static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("telnet send failed");
        sent += n;
    }
}

void ScriptedTelnet::readAvailable(int waitMs) {
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, waitMs) <= 0)
        return;
    unsigned char buffer[4096];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0)
        return;
    QByteArray answer;
    for (ssize_t i = 0; i < got; ++i) {
        const unsigned char byte = buffer[i];
        if (pendingCommand.isEmpty()) {
            if (byte == kIac)
                pendingCommand.append(static_cast<char>(byte));
            else
                received.append(static_cast<char>(byte));
            continue;
        }
        pendingCommand.append(static_cast<char>(byte));
        const auto verb = static_cast<unsigned char>(pendingCommand[1]);
        if (pendingCommand.size() == 2 && verb == kIac) {
            received.append(static_cast<char>(kIac));
            pendingCommand.clear();
        } else if (verb == kSb) {
            if (pendingCommand.endsWith(QByteArray("\xff\xf0", 2)) && byte == kSe)
                pendingCommand.clear();
        } else if (verb >= kWill && verb <= kDont) {
            if (pendingCommand.size() == 3) {
                // Refuse everything: the server then keeps to plain NVT with its own echo.
                if (verb == kDo || verb == kWill) {
                    answer.append(static_cast<char>(kIac));
                    answer.append(static_cast<char>(verb == kDo ? kWont : kDont));
                    answer.append(static_cast<char>(byte));
                }
                pendingCommand.clear();
            }
        } else {
            pendingCommand.clear();
        }
    }
    if (!answer.isEmpty())
        send(answer);
}

bool ScriptedTelnet::expect(const QByteArray& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        const qsizetype at = received.indexOf(text, expectFrom);
        if (at >= 0) {
            expectFrom = at + text.size();
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        readAvailable(50);
    }
}

} // namespace corvane::test
