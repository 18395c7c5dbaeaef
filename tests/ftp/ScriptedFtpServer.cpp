#include "ScriptedFtpServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace corvane::test {

namespace {

constexpr int waitMs = 5000;

int listenOnLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket() failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 4) != 0) {
        ::close(fd);
        throw std::runtime_error("bind() or listen() failed");
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

bool waitReadable(int fd, int timeoutMs) {
    pollfd entry{fd, POLLIN, 0};
    int result;
    do {
        result = ::poll(&entry, 1, timeoutMs);
    } while (result < 0 && errno == EINTR);
    return result > 0;
}

int acceptWithin(int listener, int timeoutMs) {
    if (!waitReadable(listener, timeoutMs))
        return -1;
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

void writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += n;
    }
}

void closeFd(int& fd, bool reset) {
    if (fd < 0)
        return;
    if (reset) {
        linger option{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &option, sizeof option);
    }
    ::close(fd);
    fd = -1;
}

} // namespace

ScriptedFtpServer::ScriptedFtpServer() {
    m_listener = listenOnLoopback(m_port);
}

ScriptedFtpServer::~ScriptedFtpServer() {
    join();
    closeFd(m_control, false);
    closeFd(m_data, false);
    closeFd(m_dataListener, false);
    closeFd(m_listener, false);
}

void ScriptedFtpServer::run(std::vector<Step> script) {
    m_thread = std::thread([this, steps = std::move(script)]() mutable { main(std::move(steps)); });
}

void ScriptedFtpServer::join() {
    if (m_thread.joinable())
        m_thread.join();
}

QStringList ScriptedFtpServer::transcript() const {
    std::lock_guard guard(m_lock);
    return m_transcript;
}

QStringList ScriptedFtpServer::failures() const {
    std::lock_guard guard(m_lock);
    return m_failures;
}

QByteArray ScriptedFtpServer::receivedData() const {
    std::lock_guard guard(m_lock);
    return m_received;
}

void ScriptedFtpServer::fail(const QString& message) {
    std::lock_guard guard(m_lock);
    m_failures.append(message);
}

void ScriptedFtpServer::main(std::vector<Step> script) {
    acceptControlConnection();
    for (auto& step : script)
        step(*this);
    // Whatever the client still sends (QUIT, a stray command) is recorded, not judged.
    while (m_control >= 0) {
        if (!waitReadable(m_control, waitMs))
            break;
        char chunk[4096];
        const ssize_t n = ::recv(m_control, chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        m_pending.append(chunk, n);
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            QByteArray line = m_pending.left(end);
            m_pending.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            std::lock_guard guard(m_lock);
            m_transcript.append(QString::fromLatin1(line));
        }
    }
    closeFd(m_control, false);
    closeFd(m_data, false);
    closeFd(m_dataListener, false);
}

void ScriptedFtpServer::acceptControlConnection() {
    closeFd(m_control, false);
    m_pending.clear();
    m_control = acceptWithin(m_listener, waitMs);
    if (m_control < 0)
        fail(QStringLiteral("no control connection"));
}

void ScriptedFtpServer::writeControl(const QByteArray& bytes) {
    if (m_control >= 0)
        writeAll(m_control, bytes);
}

QString ScriptedFtpServer::readCommand() {
    for (;;) {
        const qsizetype end = m_pending.indexOf('\n');
        if (end >= 0) {
            QByteArray line = m_pending.left(end);
            m_pending.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            const QString command = QString::fromLatin1(line);
            std::lock_guard guard(m_lock);
            m_transcript.append(command);
            return command;
        }
        if (m_control < 0 || !waitReadable(m_control, waitMs)) {
            fail(QStringLiteral("no command arrived"));
            return QString();
        }
        char chunk[4096];
        const ssize_t n = ::recv(m_control, chunk, sizeof chunk, 0);
        if (n <= 0) {
            fail(QStringLiteral("the client closed the control connection"));
            closeFd(m_control, false);
            return QString();
        }
        m_pending.append(chunk, n);
    }
}

int ScriptedFtpServer::openDataListener() {
    closeFd(m_dataListener, false);
    int port = 0;
    m_dataListener = listenOnLoopback(port);
    return port;
}

void ScriptedFtpServer::closeDataListener() {
    closeFd(m_dataListener, false);
}

void ScriptedFtpServer::acceptDataConnection() {
    closeFd(m_data, false);
    m_data = m_dataListener >= 0 ? acceptWithin(m_dataListener, waitMs) : -1;
    if (m_data < 0)
        fail(QStringLiteral("no data connection"));
    closeDataListener();
}

void ScriptedFtpServer::connectData(const QString& portArguments) {
    const QStringList fields = portArguments.split(u',');
    if (fields.size() != 6) {
        fail(QStringLiteral("bad PORT arguments ") + portArguments);
        return;
    }
    closeFd(m_data, false);
    m_data = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port =
        htons(static_cast<std::uint16_t>(fields[4].toInt() * 256 + fields[5].toInt()));
    const QString host = fields.mid(0, 4).join(u'.');
    inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr);
    if (::connect(m_data, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        fail(QStringLiteral("cannot connect to ") + portArguments);
        closeFd(m_data, false);
    }
}

void ScriptedFtpServer::writeData(const QByteArray& bytes) {
    if (m_data >= 0)
        writeAll(m_data, bytes);
}

void ScriptedFtpServer::readDataUntilClosed() {
    while (m_data >= 0 && waitReadable(m_data, waitMs)) {
        char chunk[65536];
        const ssize_t n = ::recv(m_data, chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        std::lock_guard guard(m_lock);
        m_received.append(chunk, n);
    }
    closeFd(m_data, false);
}

void ScriptedFtpServer::closeDataConnection(bool reset) {
    closeFd(m_data, reset);
}

void ScriptedFtpServer::closeControlConnection(bool reset) {
    closeFd(m_control, reset);
}

// ---- steps

ScriptedFtpServer::Step ScriptedFtpServer::reply(const QByteArray& line) {
    return [line](ScriptedFtpServer& s) {
        s.writeControl(line + "\r\n");
    };
}

ScriptedFtpServer::Step ScriptedFtpServer::send(const QByteArray& raw) {
    return [raw](ScriptedFtpServer& s) {
        s.writeControl(raw);
    };
}

ScriptedFtpServer::Step ScriptedFtpServer::expect(const QString& command) {
    return [command](ScriptedFtpServer& s) {
        const QString got = s.readCommand();
        if (got != command)
            s.fail(QStringLiteral("expected \"%1\", got \"%2\"").arg(command, got));
    };
}

ScriptedFtpServer::Step ScriptedFtpServer::pause(int ms) {
    return [ms](ScriptedFtpServer&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    };
}

ScriptedFtpServer::Step ScriptedFtpServer::closeControl() {
    return [](ScriptedFtpServer& s) {
        s.closeControlConnection(false);
    };
}

ScriptedFtpServer::Step ScriptedFtpServer::resetControl() {
    return [](ScriptedFtpServer& s) {
        s.closeControlConnection(true);
    };
}

ScriptedFtpServer::Step ScriptedFtpServer::acceptAgain() {
    return [](ScriptedFtpServer& s) {
        s.acceptControlConnection();
    };
}

ScriptedFtpServer::Step ScriptedFtpServer::passive(const QByteArray& format) {
    return [format](ScriptedFtpServer& s) {
        const int port = s.openDataListener();
        QByteArray address =
            "127,0,0,1," + QByteArray::number(port >> 8) + "," + QByteArray::number(port & 255);
        QByteArray line = format;
        line.replace("%1", address);
        s.writeControl(line + "\r\n");
    };
}

ScriptedFtpServer::Step ScriptedFtpServer::passiveToClosedPort() {
    return [](ScriptedFtpServer& s) {
        const int port = s.openDataListener();
        s.closeDataListener();
        s.writeControl("227 Entering Passive Mode (127,0,0,1," + QByteArray::number(port >> 8) +
                       "," + QByteArray::number(port & 255) + ")\r\n");
    };
}

ScriptedFtpServer::Step ScriptedFtpServer::acceptData() {
    return [](ScriptedFtpServer& s) {
        s.acceptDataConnection();
    };
}

ScriptedFtpServer::Step ScriptedFtpServer::expectPortAndConnect() {
    return [](ScriptedFtpServer& s) {
        const QString command = s.readCommand();
        if (!command.startsWith(QStringLiteral("PORT "))) {
            s.fail(QStringLiteral("expected PORT, got \"%1\"").arg(command));
            return;
        }
        s.writeControl("200 PORT ok\r\n");
        s.connectData(command.mid(5));
    };
}

ScriptedFtpServer::Step ScriptedFtpServer::sendData(const QByteArray& bytes) {
    return [bytes](ScriptedFtpServer& s) {
        s.writeData(bytes);
    };
}

ScriptedFtpServer::Step ScriptedFtpServer::receiveData() {
    return [](ScriptedFtpServer& s) {
        s.readDataUntilClosed();
    };
}

ScriptedFtpServer::Step ScriptedFtpServer::closeData() {
    return [](ScriptedFtpServer& s) {
        s.closeDataConnection(false);
    };
}

ScriptedFtpServer::Step ScriptedFtpServer::resetData() {
    return [](ScriptedFtpServer& s) {
        s.closeDataConnection(true);
    };
}

std::vector<ScriptedFtpServer::Step> ScriptedFtpServer::login(char type) {
    const QString typeCommand = QStringLiteral("TYPE ") + QChar::fromLatin1(type);
    return {reply("220 ready"),
            expect(QStringLiteral("USER user")),
            reply("331 password please"),
            expect(QStringLiteral("PASS secret")),
            reply("230 logged in"),
            expect(QStringLiteral("FEAT")),
            reply("500 FEAT not understood"),
            expect(typeCommand),
            reply("200 type set"),
            expect(QStringLiteral("SYST")),
            reply("215 UNIX Type: L8"),
            expect(typeCommand),
            reply("200 type set")};
}

} // namespace corvane::test
