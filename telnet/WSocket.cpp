#include "WSocket.h"

#include "SocketErrorCodes.h"

#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

#ifndef POLLRDHUP
#define POLLRDHUP 0 // without it the peer's close shows as readable with nothing to read
#endif

namespace corvane {

namespace {

#ifdef MSG_NOSIGNAL
constexpr int SendFlags = MSG_NOSIGNAL;
#else
constexpr int SendFlags = 0;
#endif

QString numberedText(int code) {
    return socketErrorDescription(code) + QStringLiteral(" (#") + QString::number(code) +
           QStringLiteral(")");
}

// The leading decimal digits of text ("23abc" gives 23); false when the number is too large.
bool leadingNumber(const QString& text, int limit, int& value) {
    value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        value = value * 10 + (c.unicode() - '0');
        if (value > limit)
            return false;
    }
    return true;
}

bool parseDottedIpv4(const QString& text, std::uint32_t& hostOrder) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == QLatin1Char(' '))
        ++begin;
    while (end > begin && text[end - 1] == QLatin1Char(' '))
        --end;
    int dots = 0;
    int part = 0;
    bool digitSeen = false;
    std::uint32_t result = 0;
    for (qsizetype i = begin; i < end; ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            part = part * 10 + (c.unicode() - '0');
            if (part > 255)
                return false;
            digitSeen = true;
        } else if (c == QLatin1Char('.')) {
            if (!digitSeen || ++dots > 3)
                return false;
            result = (result << 8) | std::uint32_t(part);
            part = 0;
            digitSeen = false;
        } else {
            return false;
        }
    }
    if (dots != 3 || !digitSeen)
        return false;
    hostOrder = (result << 8) | std::uint32_t(part);
    return true;
}

bool endsSession(int code) {
    return code == wsa::ConnReset || code == wsa::NotSocket || code == wsa::NotConnected ||
           code == wsa::InvalidArgument || code == wsa::ConnAborted;
}

// Connect outcomes that the network decides; they arrive as an event, never as an exception.
bool isNetworkOutcome(int code) {
    return code == wsa::ConnRefused || code == wsa::TimedOut || code == wsa::NetUnreachable ||
           code == wsa::HostUnreachable || code == wsa::ConnReset;
}

int socketTypeFor(int protocol) {
    switch (protocol) {
    case IPPROTO_TCP:
        return SOCK_STREAM;
    case IPPROTO_UDP:
        return SOCK_DGRAM;
    default:
        return SOCK_RAW;
    }
}

// Thrown inside the socket's own resolution steps; turned into the reported text at once.
struct ResolveFailure {
    QString message;
    int code;
};

} // namespace

ESocketException::ESocketException(QString message)
    : message_(std::move(message)), utf8_(message_.toStdString()) {}

QString socketErrorDescription(int code) {
    static constexpr std::pair<int, const char*> table[] = {
        {0, "No Error"},
        {10004, "Interrupted system call"},
        {10009, "Bad file number"},
        {10013, "Permission denied"},
        {10014, "Bad address"},
        {10022, "Invalid argument"},
        {10024, "Too many open files"},
        {10035, "Operation would block"},
        {10036, "Operation now in progress"},
        {10037, "Operation already in progress"},
        {10038, "Socket operation on non-socket"},
        {10039, "Destination address required"},
        {10040, "Message too long"},
        {10041, "Protocol wrong type for socket"},
        {10042, "Protocol not available"},
        {10043, "Protocol not supported"},
        {10044, "Socket type not supported"},
        {10045, "Operation not supported on socket"},
        {10046, "Protocol family not supported"},
        {10047, "Address family not supported by protocol family"},
        {10048, "Address already in use"},
        {10049, "Address not available"},
        {10050, "Network is down"},
        {10051, "Network is unreachable"},
        {10052, "Network dropped connection on reset"},
        {10053, "Connection aborted"},
        {10054, "Connection reset by peer"},
        {10055, "No buffer space available"},
        {10056, "Socket is already connected"},
        {10057, "Socket is not connected"},
        {10058, "Can't send after socket shutdown"},
        {10059, "Too many references: can't splice"},
        {10060, "Connection timed out"},
        {10061, "Connection refused"},
        {10062, "Too many levels of symbolic links"},
        {10063, "File name too long"},
        {10064, "Host is down"},
        {10065, "No route to host"},
        {10066, "Directory not empty"},
        {10067, "Too many processes"},
        {10068, "Too many users"},
        {10069, "Disc quota exceeded"},
        {10070, "Stale NFS file handle"},
        {10071, "Too many levels of remote in path"},
        {10091, "Network sub-system is unusable"},
        {10092, "WinSock DLL cannot support this application"},
        {10093, "WinSock not initialized"},
        {11001, "Host not found"},
        {11002, "Non-authoritative host not found"},
        {11003, "Non-recoverable error"},
        {11004, "No Data"},
    };
    for (const auto& [number, text] : table)
        if (number == code)
            return QString::fromLatin1(text);
    return QStringLiteral("Not a WinSock error");
}

bool isDottedIpv4(const QString& text) {
    std::uint32_t ignored = 0;
    return parseDottedIpv4(text, ignored);
}

TWSocket::TWSocket() : context_(std::make_unique<QObject>()), alive_(std::make_shared<int>(0)) {}

TWSocket::~TWSocket() {
    destroying_ = true;
    closeHandle();
    alive_.reset();
    if (inDispatch_)
        context_.release()->deleteLater(); // we are inside one of its notifications
}

// --- properties --------------------------------------------------------------------------

void TWSocket::SetAddr(const QString& value) {
    const QString trimmed = value.trimmed();
    if (trimmed == addr_ && state_ != wsClosed)
        return;
    if (state_ != wsClosed) {
        reportError(QStringLiteral("Cannot change Addr if not closed"));
        return;
    }
    addr_ = trimmed;
    addrResolved_ = false;
}

void TWSocket::SetPort(const QString& value) {
    const QString trimmed = value.trimmed();
    if (trimmed == port_ && state_ != wsClosed)
        return;
    if (state_ != wsClosed) {
        reportError(QStringLiteral("Cannot change Port if not closed"));
        return;
    }
    port_ = trimmed;
    portResolved_ = false;
}

void TWSocket::SetProto(const QString& value) {
    const QString trimmed = value.trimmed();
    if (trimmed == proto_ && state_ != wsClosed)
        return;
    if (state_ != wsClosed) {
        reportError(QStringLiteral("Cannot change Proto if not closed"));
        return;
    }
    proto_ = trimmed;
    protoResolved_ = false;
    portResolved_ = false; // a service name resolves per protocol
}

void TWSocket::resetAddressing() {
    proto_ = QStringLiteral("tcp");
    addr_.clear();
    port_.clear();
    addrResolved_ = portResolved_ = protoResolved_ = false;
}

// --- errors ------------------------------------------------------------------------------

void TWSocket::reportError(const QString& message) {
    if (OnError) {
        const auto handler = OnError;
        handler(*this);
        return;
    }
    throw ESocketException(message);
}

void TWSocket::socketError(const QString& function, int code) {
    lastError_ = code;
    if ((code == wsa::ConnReset || code == wsa::NotConnected) && state_ != wsClosed) {
        const bool report = !closeReported_;
        closeReported_ = true;
        closeHandle();
        state_ = wsClosed;
        if (report && OnSessionClosed) {
            const auto handler = OnSessionClosed;
            handler(*this, code);
        }
    }
    reportError(socketErrorDescription(code) + QStringLiteral(" (#") + QString::number(code) +
                QStringLiteral(" in ") + function + QStringLiteral(")"));
}

// --- connecting --------------------------------------------------------------------------

void TWSocket::resolveAll() {
    if (!protoResolved_) {
        if (proto_.isEmpty())
            throw ResolveFailure{QStringLiteral("Winsock Resolve Proto: Invalid Protocol."),
                                 wsa::InvalidArgument};
        if (proto_[0].isDigit()) {
            int number = 0;
            leadingNumber(proto_, 255, number);
            protocol_ = number;
        } else {
            const QString name = proto_.toLower();
            if (name == QLatin1String("tcp")) {
                protocol_ = IPPROTO_TCP;
            } else if (name == QLatin1String("udp")) {
                protocol_ = IPPROTO_UDP;
            } else if (name == QLatin1String("raw")) {
                protocol_ = IPPROTO_RAW;
            } else {
                // The UI thread is the only caller, so the non-reentrant lookup is safe.
                const protoent* entry = ::getprotobyname(name.toLatin1().constData());
                if (!entry)
                    throw ResolveFailure{QStringLiteral("Winsock Resolve Proto: Cannot convert "
                                                        "protocol '") +
                                             proto_ + QStringLiteral("' - ") +
                                             numberedText(wsa::NoData),
                                         wsa::NoData};
                protocol_ = entry->p_proto;
            }
        }
        protoResolved_ = true;
    }
    if (!portResolved_) {
        if (port_.isEmpty())
            throw ResolveFailure{QStringLiteral("Winsock Resolve Port: Invalid Port."),
                                 wsa::InvalidArgument};
        if (proto_.isEmpty())
            throw ResolveFailure{QStringLiteral("Winsock Resolve Port: Invalid Proto."),
                                 wsa::InvalidArgument};
        const auto failure = [this](int code) {
            return ResolveFailure{QStringLiteral("Winsock Resolve Port: Cannot convert port '") +
                                      port_ + QStringLiteral("' - ") + numberedText(code),
                                  code};
        };
        int number = 0;
        if (port_[0].isDigit()) {
            // A number above 65535 would silently wrap to some other port.
            if (!leadingNumber(port_, 65535, number))
                throw failure(wsa::InvalidArgument);
        } else {
            addrinfo hints{};
            hints.ai_family = AF_INET;
            hints.ai_socktype = socketTypeFor(protocol_);
            hints.ai_protocol = protocol_;
            hints.ai_flags = AI_PASSIVE;
            addrinfo* found = nullptr;
            if (::getaddrinfo(nullptr, port_.toLatin1().constData(), &hints, &found) != 0 || !found)
                throw failure(wsa::NoData);
            sockaddr_in in{};
            std::memcpy(&in, found->ai_addr, std::min<std::size_t>(sizeof in, found->ai_addrlen));
            ::freeaddrinfo(found);
            number = ntohs(in.sin_port);
        }
        sinPort_ = htons(std::uint16_t(number));
        portResolved_ = true;
    }
    if (!addrResolved_) {
        if (addr_.isEmpty())
            throw ResolveFailure{QStringLiteral("Winsock Resolve Host: '") + addr_ +
                                     QStringLiteral("' Invalid Hostname."),
                                 wsa::HostNotFound};
        std::uint32_t hostOrder = 0;
        if (parseDottedIpv4(addr_, hostOrder)) {
            sinAddr_ = htonl(hostOrder);
        } else {
            addrinfo hints{};
            hints.ai_family = AF_INET;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo* found = nullptr;
            const int rc = ::getaddrinfo(addr_.toUtf8().constData(), nullptr, &hints, &found);
            if (rc != 0 || !found) {
                const int code = rc != 0 ? wsaCodeFromResolverError(rc) : wsa::HostNotFound;
                throw ResolveFailure{QStringLiteral("Winsock Resolve Host: Cannot convert host "
                                                    "address '") +
                                         addr_ + QStringLiteral("' - ") + numberedText(code),
                                     code};
            }
            sockaddr_in in{};
            std::memcpy(&in, found->ai_addr, std::min<std::size_t>(sizeof in, found->ai_addrlen));
            ::freeaddrinfo(found);
            sinAddr_ = in.sin_addr.s_addr;
        }
        addrResolved_ = true;
    }
}

void TWSocket::Connect() {
    if (handle_ >= 0 && state_ != wsClosed) {
        reportError(QStringLiteral("Connect: Socket already in use"));
        return;
    }
    if (port_.isEmpty()) {
        reportError(QStringLiteral("Connect: No Port Specified"));
        return;
    }
    if (addr_.isEmpty()) {
        reportError(QStringLiteral("Connect: No IP Address Specified"));
        return;
    }
    if (proto_.isEmpty()) {
        reportError(QStringLiteral("Connect: No Protocol Specified"));
        return;
    }
    try {
        resolveAll();
    } catch (const ResolveFailure& failure) {
        lastError_ = failure.code;
        reportError(QStringLiteral("connect: ") + failure.message);
        return;
    }

    sendQueue_.clear(); // what was queued while no session was open is discarded
    allSent_ = true;

    const int fd = ::socket(AF_INET, socketTypeFor(protocol_), protocol_);
    if (fd < 0) {
        socketError(QStringLiteral("Connect (socket)"), wsaCodeFromErrno(errno));
        return;
    }
    handle_ = fd;
    ++session_;
    state_ = wsOpened;
    closeReported_ = false;
    connectFailed_ = false;
    readArmed_ = true;
    writeWanted_ = false;
    writablePending_ = false;
    lastError_ = 0;

    // A setup step that fails leaves no half-open handle behind.
    const auto setupFailed = [this](const char* function) {
        const int code = wsaCodeFromErrno(errno);
        closeHandle();
        state_ = wsClosed;
        socketError(QString::fromLatin1(function), code);
    };
    const int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
        return setupFailed("setsockopt(SO_REUSEADDR)");
    const linger lingerOn{1, 0};
    if (::setsockopt(fd, SOL_SOCKET, SO_LINGER, &lingerOn, sizeof lingerOn) != 0)
        return setupFailed("setsockopt(SO_LINGER)");
#ifdef SO_NOSIGPIPE
    if (::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on) != 0)
        return setupFailed("setsockopt(SO_NOSIGPIPE)");
#endif
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 ||
        ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0)
        return setupFailed("WSAAsyncSelect");

    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = sinPort_;
    peer.sin_addr.s_addr = sinAddr_;
    state_ = wsConnecting;
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0 || errno == EINPROGRESS) {
        readNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, context_.get());
        writeNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Write, context_.get());
        QObject::connect(readNotifier_, &QSocketNotifier::activated, context_.get(),
                         [this] { onNotifier(); });
        QObject::connect(writeNotifier_, &QSocketNotifier::activated, context_.get(),
                         [this] { onNotifier(); });
        updateNotifiers();
        return;
    }
    const int code = wsaCodeFromErrno(errno);
    if (isNetworkOutcome(code)) {
        postConnectFailure(code); // reported like a failure that took a while
        return;
    }
    closeHandle();
    state_ = wsClosed;
    socketError(QStringLiteral("Connect"), code);
}

// --- receiving and sending ---------------------------------------------------------------

int TWSocket::Receive(void* buffer, int bufferSize) {
    if (handle_ < 0) {
        lastError_ = wsa::NotSocket;
        return -1;
    }
    receiveCalled_ = true;
    if (!readArmed_) {
        readArmed_ = true;
        updateNotifiers();
    }
    ssize_t n;
    do {
        n = ::recv(handle_, buffer, std::size_t(std::max(bufferSize, 0)), 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        lastError_ = wsaCodeFromErrno(errno);
        return -1;
    }
    return int(n);
}

void TWSocket::QueueData(const void* data, int len) {
    if (len <= 0)
        return;
    const char* bytes = static_cast<const char*>(data);
    while (len > 0) {
        if (sendQueue_.empty() || sendQueue_.back().size() >= SendBlockSize)
            sendQueue_.emplace_back().reserve(SendBlockSize);
        QByteArray& block = sendQueue_.back();
        const int take = std::min(len, int(SendBlockSize - block.size()));
        block.append(bytes, take);
        bytes += take;
        len -= take;
    }
    allSent_ = false;
}

int TWSocket::Send(const void* data, int len) {
    if (state_ != wsConnected && state_ != wsSocksConnected) {
        socketError(QStringLiteral("Send"), wsa::NotConnected);
        return -1;
    }
    QueueData(data, len);
    tryToSend(true);
    return std::max(len, 0);
}

// Writes the queue until the system stops taking it. True when the queue is empty afterwards.
bool TWSocket::tryToSend(bool postWhenEmptied) {
    bool wrote = false;
    while (!sendQueue_.empty()) {
        QByteArray& block = sendQueue_.front();
        ssize_t n = -1;
        int code = wsa::NotConnected;
        if (!connectFailed_ && handle_ >= 0) {
            do {
                n = ::send(handle_, block.constData(), std::size_t(block.size()), SendFlags);
            } while (n < 0 && errno == EINTR);
            if (n < 0)
                code = wsaCodeFromErrno(errno);
        }
        // After a failed connect the system answers "broken pipe"; the session was never
        // connected, which is what the caller has to hear.
        if (n < 0) {
            if (code == wsa::WouldBlock) {
                writeWanted_ = true;
                updateNotifiers();
                return false;
            }
            lastError_ = code;
            if (endsSession(code)) {
                const bool report = !closeReported_;
                closeReported_ = true;
                closeSession(true);
                if (report && OnSessionClosed) {
                    const auto handler = OnSessionClosed;
                    handler(*this, code);
                }
                return false;
            }
            socketError(QStringLiteral("TryToSend failed"), code);
            return false;
        }
        wrote = true;
        if (n < block.size()) {
            block.remove(0, qsizetype(n));
            continue;
        }
        sendQueue_.pop_front();
    }
    allSent_ = true;
    if (writeWanted_) {
        writeWanted_ = false;
        updateNotifiers();
    }
    if (postWhenEmptied && wrote)
        postWritable();
    return true;
}

// --- closing -----------------------------------------------------------------------------

void TWSocket::closeHandle() {
    for (QSocketNotifier** notifier : {&readNotifier_, &writeNotifier_}) {
        if (!*notifier)
            continue;
        (*notifier)->setEnabled(false);
        if (inDispatch_)
            (*notifier)->deleteLater(); // we may be inside its own signal
        else
            delete *notifier;
        *notifier = nullptr;
    }
    closeFailure_ = 0;
    if (handle_ >= 0 && ::close(handle_) != 0 && errno != EINTR) // EINTR: released all the same
        closeFailure_ = wsaCodeFromErrno(errno);
    handle_ = -1;
    writeWanted_ = false;
}

// Shuts the handle and resets the addressing, without any event.
void TWSocket::closeSession(bool shutdownFirst) {
    if (handle_ >= 0 && shutdownFirst)
        ::shutdown(handle_, SHUT_WR);
    closeHandle();
    state_ = wsClosed;
    resetAddressing();
}

void TWSocket::Close() {
    if (state_ == wsClosed) {
        closeHandle();
        return;
    }
    const bool hadHandle = handle_ >= 0;
    closeSession(true);
    const int failure = closeFailure_;
    if (hadHandle && !closeReported_ && !destroying_) {
        closeReported_ = true;
        if (OnSessionClosed) {
            const auto handler = OnSessionClosed;
            handler(*this, 0);
        }
    }
    // The handle is gone either way; the failure is still worth telling.
    if (failure != 0 && !destroying_)
        socketError(QStringLiteral("Disconnect (closesocket)"), failure);
}

void TWSocket::abortAfterException() {
    sendQueue_.clear();
    allSent_ = true;
    if (handle_ >= 0 && state_ == wsConnected) {
        const linger lingerOff{0, 0};
        ::setsockopt(handle_, SOL_SOCKET, SO_LINGER, &lingerOff, sizeof lingerOff);
    }
    const bool wasOpen = state_ != wsClosed;
    closeHandle();
    state_ = wsClosed;
    if (wasOpen && !closeReported_) {
        closeReported_ = true;
        if (OnSessionClosed) {
            const auto handler = OnSessionClosed;
            handler(*this, 0);
        }
    }
}

// --- readiness ---------------------------------------------------------------------------

void TWSocket::postWritable() {
    if (writablePending_)
        return;
    writablePending_ = true;
    const std::weak_ptr<int> token = alive_;
    const std::uint64_t session = session_;
    QMetaObject::invokeMethod(
        context_.get(),
        [this, token, session] {
            if (token.expired())
                return;
            if (session != session_ || state_ != wsConnected) {
                writablePending_ = false;
                return;
            }
            if (inDispatch_) { // a handler is pumping events: come back when it is done
                writableDeferred_ = true;
                return;
            }
            writablePending_ = false;
            Readiness ready;
            ready.write = true;
            dispatch(ready, session);
        },
        Qt::QueuedConnection);
}

void TWSocket::postConnectFailure(int code) {
    const std::weak_ptr<int> token = alive_;
    const std::uint64_t session = session_;
    QMetaObject::invokeMethod(
        context_.get(),
        [this, token, session, code] {
            if (token.expired() || session != session_ || state_ != wsConnecting)
                return;
            if (inDispatch_) {
                connectFailureDeferred_ = code;
                return;
            }
            Readiness ready;
            ready.connect = true;
            ready.connectError = code;
            dispatch(ready, session);
        },
        Qt::QueuedConnection);
}

int TWSocket::bytesWaiting(int& error) const {
    error = 0;
    int count = 0;
    if (handle_ < 0 || ::ioctl(handle_, FIONREAD, &count) != 0) {
        error = handle_ < 0 ? wsa::NotSocket : wsaCodeFromErrno(errno);
        return -1;
    }
    return count;
}

void TWSocket::onNotifier() {
    if (handle_ < 0 || inDispatch_)
        return;
    pollfd query{handle_, short(POLLIN | POLLOUT | POLLRDHUP), 0};
    if (::poll(&query, 1, 0) <= 0)
        return;
    const short events = query.revents;
    const auto pendingError = [this] {
        int value = 0;
        socklen_t size = sizeof value;
        ::getsockopt(handle_, SOL_SOCKET, SO_ERROR, &value, &size);
        return value != 0 ? wsaCodeFromErrno(value) : 0;
    };

    Readiness ready;
    if (state_ == wsConnecting) {
        if (!(events & (POLLOUT | POLLERR | POLLHUP)))
            return;
        ready.connect = true;
        ready.connectError = pendingError();
        if (ready.connectError != 0) {
            dispatch(ready, session_);
            return;
        }
    } else if (state_ != wsConnected) {
        return;
    }
    if (readArmed_) {
        int error = 0;
        const int waiting = bytesWaiting(error);
        ready.read = (events & POLLIN) && waiting > 0;
        // Readable with nothing to read is the peer's close (or an error) on every system.
        ready.close =
            (events & (POLLRDHUP | POLLHUP | POLLERR)) || ((events & POLLIN) && waiting == 0);
        if (ready.close && (events & POLLERR))
            ready.closeError = pendingError();
    }
    ready.write = (events & POLLOUT) && (writeWanted_ || ready.connect);
    if (ready.connect || ready.read || ready.write || ready.close)
        dispatch(ready, session_);
}

bool TWSocket::sessionAlive(std::uint64_t session) const {
    return session == session_ && handle_ >= 0 && state_ == wsConnected;
}

bool TWSocket::fire(const std::function<void(TWSocket&, int)>& event, int error,
                    std::uint64_t session) {
    if (event) {
        const auto handler = event; // the handler may reassign the event it runs from
        handler(*this, error);
    }
    return sessionAlive(session);
}

bool TWSocket::receiveLoop(std::uint64_t session) {
    for (;;) {
        lastError_ = 0;
        receiveCalled_ = false;
        if (OnDataAvailable) {
            const std::weak_ptr<int> token = alive_;
            const auto handler = OnDataAvailable;
            handler(*this, 0);
            if (token.expired() || !sessionAlive(session))
                return false;
        } else {
            char discard[4096];
            while (::recv(handle_, discard, sizeof discard, 0) > 0) {
            }
            receiveCalled_ = true;
        }
        if (lastError_ != 0)
            return true;
        if (!receiveCalled_) {
            // Like the system this mirrors: no further read notice until someone reads.
            readArmed_ = false;
            return true;
        }
        int error = 0;
        const int waiting = bytesWaiting(error);
        if (error != 0) {
            lastError_ = error;
            return true;
        }
        if (waiting <= 0)
            return true;
    }
}

void TWSocket::dispatch(const Readiness& ready, std::uint64_t session) {
    const std::weak_ptr<int> token = alive_;
    inDispatch_ = true;
    updateNotifiers();
    try {
        bool go = true;
        if (ready.connect && state_ != wsConnected) {
            state_ = wsConnected; // also for a failed attempt, for the length of its event
            connectFailed_ = ready.connectError != 0;
            go = fire(OnSessionConnected, ready.connectError, session);
            if (token.expired())
                return;
            if (ready.connectError != 0) {
                if (session == session_ && state_ != wsClosed)
                    Close();
                go = false;
            }
        }
        if (go && ready.read) {
            if (state_ != wsConnected) {
                state_ = wsConnected;
                go = fire(OnSessionConnected, 0, session);
            }
            if (go)
                go = receiveLoop(session);
            if (token.expired())
                return;
        }
        if (go && ready.write && sessionAlive(session)) {
            if (tryToSend(false) && sessionAlive(session))
                go = fire(OnDataSent, 0, session);
            if (token.expired())
                return;
        }
        if (go && ready.close && sessionAlive(session)) {
            go = receiveLoop(session); // what arrived before the close is delivered first
            if (token.expired())
                return;
            if (session == session_ && state_ != wsClosed) {
                if (!closeReported_) {
                    closeReported_ = true;
                    const auto handler = OnSessionClosed;
                    if (handler)
                        handler(*this, ready.closeError);
                    if (token.expired())
                        return;
                }
                if (session == session_ && state_ != wsClosed)
                    Close();
            }
        }
    } catch (const std::exception& e) {
        if (!token.expired())
            backgroundException(e);
    } catch (...) {
        if (!token.expired())
            backgroundException(std::runtime_error("Unknown exception"));
    }
    if (token.expired())
        return;
    inDispatch_ = false;
    updateNotifiers();
    if (std::exchange(writableDeferred_, false)) {
        writablePending_ = false;
        postWritable();
    }
    if (const int code = std::exchange(connectFailureDeferred_, 0); code != 0)
        postConnectFailure(code);
}

void TWSocket::backgroundException(const std::exception& e) {
    const std::weak_ptr<int> token = alive_;
    bool canClose = true;
    try {
        if (OnBgException) {
            const auto handler = OnBgException;
            handler(*this, e, canClose);
        }
        if (!token.expired() && canClose)
            abortAfterException();
    } catch (...) {
        // A handler that fails while the session is being torn down has nothing left to stop.
        try {
            if (!token.expired() && canClose)
                abortAfterException();
        } catch (...) {
        }
    }
}

void TWSocket::updateNotifiers() {
    if (handle_ < 0)
        return;
    const bool wantRead = !inDispatch_ && state_ == wsConnected && readArmed_;
    const bool wantWrite =
        !inDispatch_ && (state_ == wsConnecting || (state_ == wsConnected && writeWanted_));
    if (readNotifier_ && readNotifier_->isEnabled() != wantRead)
        readNotifier_->setEnabled(wantRead);
    if (writeNotifier_ && writeNotifier_->isEnabled() != wantWrite)
        writeNotifier_->setEnabled(wantWrite);
}

} // namespace corvane
