#pragma once
// TWSocket: a non-blocking TCP client socket whose outcomes (connect completion, arriving data,
// room to send, the peer's close) are delivered later as events on the thread that created it,
// through that thread's Qt event loop. Only a host-name lookup in Connect waits.
//
// Errors carry the Windows Sockets numbers (10061 refused, 10035 would block, ...) and are
// reported as ESocketException unless OnError is assigned.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <string>

class QObject;
class QSocketNotifier;

namespace corvane {

class ESocketException : public std::exception {
public:
    explicit ESocketException(QString message);
    const char* what() const noexcept override { return utf8_.c_str(); }
    const QString& Message() const { return message_; }

private:
    QString message_;
    std::string utf8_;
};

enum TSocketState {
    wsInvalidState,
    wsOpened,
    wsBound,
    wsConnecting,
    wsSocksConnected,
    wsConnected,
    wsAccepting,
    wsListening,
    wsClosed
};

// The text of a Windows Sockets error number ("Connection refused" for 10061); any number
// without a text gives "Not a WinSock error".
QString socketErrorDescription(int code);

// True for a dotted IPv4 address as the socket accepts it without asking the resolver: optional
// surrounding spaces, exactly three dots, four decimal parts below 256.
bool isDottedIpv4(const QString& text);

class TWSocket {
public:
    static constexpr int SendBlockSize = 1460;

    TWSocket();
    ~TWSocket();
    TWSocket(const TWSocket&) = delete;
    TWSocket& operator=(const TWSocket&) = delete;

    QString Addr() const { return addr_; }
    QString Port() const { return port_; }
    QString Proto() const { return proto_; }
    // The value is stored trimmed; changing it is refused while a session is open.
    void SetAddr(const QString& value);
    void SetPort(const QString& value);
    void SetProto(const QString& value);

    int LastError() const { return lastError_; }
    TSocketState State() const { return state_; }

    // Starts the connection and returns; the outcome arrives as OnSessionConnected.
    void Connect();
    // Reads at most bufferSize bytes: the count, 0 when the peer has closed, or -1 with
    // LastError set (10035 when nothing is waiting).
    int Receive(void* buffer, int bufferSize);
    // Appends to the send queue without sending.
    void QueueData(const void* data, int len);
    // Queues the data and writes what the system takes now; the rest follows on writability.
    // With no data it flushes what QueueData queued. Raises 10057 without a session.
    int Send(const void* data, int len);
    int Send(const QByteArray& data) { return Send(data.constData(), int(data.size())); }
    void Close();

    // Events; an empty one is skipped.
    std::function<void(TWSocket& sender, int error)> OnSessionConnected;
    std::function<void(TWSocket& sender, int error)> OnDataAvailable;
    std::function<void(TWSocket& sender, int error)> OnSessionClosed;
    std::function<void(TWSocket& sender, int error)> OnDataSent;
    // When assigned, errors are reported here instead of being raised.
    std::function<void(TWSocket& sender)> OnError;
    // An exception escaping an event handler; leaving canClose true aborts the session.
    std::function<void(TWSocket& sender, const std::exception& e, bool& canClose)> OnBgException;

private:
    struct Readiness {
        bool connect = false;
        int connectError = 0;
        bool read = false;
        bool write = false;
        bool close = false;
        int closeError = 0;
    };

    void reportError(const QString& message);
    void socketError(const QString& function, int code);
    void resolveAll();
    void resetAddressing();

    void closeHandle();
    void closeSession(bool shutdownFirst);
    void abortAfterException();
    void backgroundException(const std::exception& e);

    bool tryToSend(bool postWhenEmptied);
    void postWritable();
    void postConnectFailure(int code);

    void onNotifier();
    void dispatch(const Readiness& ready, std::uint64_t session);
    bool receiveLoop(std::uint64_t session);
    bool fire(const std::function<void(TWSocket&, int)>& event, int error, std::uint64_t session);
    bool sessionAlive(std::uint64_t session) const;
    int bytesWaiting(int& error) const;
    void updateNotifiers();

    QString addr_;
    QString port_;
    QString proto_ = QStringLiteral("tcp");
    bool addrResolved_ = false;
    bool portResolved_ = false;
    bool protoResolved_ = false;
    std::uint32_t sinAddr_ = 0; // network order
    std::uint16_t sinPort_ = 0; // network order
    int protocol_ = 6;

    int lastError_ = 0;
    TSocketState state_ = wsClosed;
    int handle_ = -1;
    int closeFailure_ = 0;
    std::uint64_t session_ = 0;

    std::deque<QByteArray> sendQueue_;
    bool allSent_ = true;
    bool closeReported_ = false;
    bool destroying_ = false;
    bool connectFailed_ = false;

    bool readArmed_ = true;
    bool receiveCalled_ = false;
    bool writeWanted_ = false;
    bool inDispatch_ = false;
    bool writablePending_ = false;
    bool writableDeferred_ = false;
    int connectFailureDeferred_ = 0;

    std::unique_ptr<QObject> context_;
    QSocketNotifier* readNotifier_ = nullptr;
    QSocketNotifier* writeNotifier_ = nullptr;
    std::shared_ptr<int> alive_;
};

} // namespace corvane
