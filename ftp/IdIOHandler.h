#pragma once
// The buffered I/O handler of a connection: TIdIOHandlerStack -> TIdIOHandlerSocket ->
// TIdIOHandler -> TIdComponent. It opens and closes one blocking socket, waits for data with a
// time limit, assembles lines, reads byte counts and whole streams, writes bytes, text and
// streams, notices the peer's close, and counts the bytes for progress events.

#include "IdBuffer.h"
#include "IdComponent.h"
#include "IdGlobal.h"
#include "IdSocketHandle.h"

#include <QString>
#include <cstdint>
#include <optional>

class QIODevice;

namespace corvane::ftp {

class TIdIOHandler : public TIdComponent {
public:
    TIdIOHandler();
    ~TIdIOHandler() override = default;

    virtual void Open();
    virtual void Close();
    virtual bool Connected();
    // Waits up to timeoutMs for data; -1 and -2 wait without limit.
    virtual bool Readable(int timeoutMs) = 0;

    QString ReadLine(std::optional<TIdTextEncoding> encoding = std::nullopt);
    QString ReadLine(const QString& terminator, int timeoutMs, int maxLineLength,
                     std::optional<TIdTextEncoding> encoding = std::nullopt);
    QString ReadLineSkipEmpty(int attempts, std::optional<TIdTextEncoding> encoding = std::nullopt);
    QByteArray ReadBytes(std::int64_t count);
    // Reads count bytes (count < 0: until the peer closes, or with readUntilDisconnect) into
    // target.
    void ReadStream(QIODevice* target, std::int64_t count = -1, bool readUntilDisconnect = false);

    void Write(QByteArrayView bytes);
    void Write(const QString& text, std::optional<TIdTextEncoding> encoding = std::nullopt);
    void WriteLn(const QString& text, std::optional<TIdTextEncoding> encoding = std::nullopt);
    // size 0: the whole stream from position 0; negative: the rest from the current position.
    void WriteStream(QIODevice* source, std::int64_t size = 0);

    void CheckForDisconnect(bool raiseExceptionIfDisconnected = true, bool ignoreBuffer = false);

    // Takes whatever is available (up to the receive buffer size) into the input buffer.
    // timeoutMs -1: the read timeout. Result: bytes received, 0 when disconnected, -1 on a
    // timeout that was not to be raised.
    std::int64_t ReadFromSource(bool raiseExceptionIfDisconnected = true,
                                int timeoutMs = IdTimeoutDefault,
                                bool raiseExceptionOnTimeout = true);
    // The same receive into `room` instead of the input buffer.
    std::int64_t ReceiveInto(char* room, std::int64_t size, bool raiseExceptionIfDisconnected,
                             int timeoutMs, bool raiseExceptionOnTimeout);

    TIdBuffer& InputBuffer() { return m_inputBuffer; }
    bool InputBufferIsEmpty() const { return m_inputBuffer.IsEmpty(); }
    bool Opened() const { return m_opened; }
    bool ClosedGracefully() const { return m_closedGracefully; }
    bool ReadLnTimedOut() const { return m_readLnTimedOut; }
    // Streams move this many bytes per call (eight pieces of the given size).
    static std::int64_t TransferChunk(int pieceSize);
    // The bytes the last ReadLine took from the input buffer, its terminator included.
    std::int64_t LastLineSize() const { return m_lastLineSize; }

    // Settings.
    QString Host;
    int Port = 0;
    int ReadTimeout = IdTimeoutDefault;
    int ConnectTimeout = 0;
    int RecvBufferSize = IdDefaultBufferSize;
    int SendBufferSize = IdDefaultBufferSize;
    int MaxLineLength = IdMaxLineLengthDefault;
    TIdMaxLineAction MaxLineAction = maException;
    TIdTextEncoding DefaultEncoding = TIdTextEncoding::Ascii7;
    bool LargeStream = false;

protected:
    virtual bool SourceIsAvailable() const = 0;
    // One receive into the input buffer: the count, 0 at end of stream, -1 with an error code.
    virtual std::int64_t ReadDataFromSource(char* data, std::int64_t size, int& errorCode) = 0;
    virtual std::int64_t WriteDataToTarget(const char* data, std::int64_t size, int& errorCode) = 0;
    virtual void CloseSource() = 0;
    void MarkClosedGracefully() { m_closedGracefully = true; }
    // Progress for count bytes moved at once, one step per piece, as if moved piece by piece.
    void DoWorkInPieces(TWorkMode mode, std::int64_t count, int pieceSize);

    bool m_opened = false;
    bool m_closedGracefully = false;
    bool m_readLnTimedOut = false;
    std::int64_t m_lastLineSize = 0;

    // The wait a timeout argument stands for: the read timeout for the default, no limit for
    // a read timeout of 0 or less.
    int EffectiveTimeout(int timeoutMs) const;

private:
    TIdBuffer m_inputBuffer;
};

class TIdIOHandlerSocket : public TIdIOHandler {
public:
    TIdIOHandlerSocket() {
        m_binding.OnWaitSlice = [this](int waitedMs) {
            DoWaiting(waitedMs);
        };
    }

    TIdSocketHandle& Binding() { return m_binding; }
    bool BindingAllocated() const { return m_binding.HandleAllocated(); }

    TIdIPVersion IPVersion = Id_IPv4;
    QString BoundIP;
    int BoundPort = 0;
    int BoundPortMin = 0;
    int BoundPortMax = 0;
    bool UseNagle = true;
    TIdReuseSocket ReuseSocket = rsOSDependent;

protected:
    TIdSocketHandle m_binding;
};

class TIdIOHandlerStack : public TIdIOHandlerSocket {
public:
    ~TIdIOHandlerStack() override;

    void Open() override;
    // Opens the handler on a socket that is already connected.
    void OpenOnSocket(int fd);
    void Close() override;
    bool Connected() override;
    bool Readable(int timeoutMs) override;

protected:
    bool SourceIsAvailable() const override { return m_binding.HandleAllocated(); }
    std::int64_t ReadDataFromSource(char* data, std::int64_t size, int& errorCode) override;
    std::int64_t WriteDataToTarget(const char* data, std::int64_t size, int& errorCode) override;
    void CloseSource() override { m_binding.CloseSocket(); }

private:
    void ConnectClient();
};

// Removes every character up to U+0020 from both ends.
QString IdTrim(const QString& text);

} // namespace corvane::ftp
