#pragma once
// TTnCnx: one Telnet session (RFC 854) over a TWSocket. It strips the command layer from the
// received bytes, answers option negotiation itself and hands the remaining data to its owner
// in blocks. Text is sent one byte per character: characters above 255 as '?', 255 doubled.

#include "WSocket.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

namespace corvane {

class TTnCnx {
public:
    // Telnet bytes and the options this connection knows by number.
    static constexpr std::uint8_t EOR = 239, SE = 240, SB = 250, WILL = 251, WONT = 252, DO = 253,
                                  DONT = 254, IAC = 255;
    static constexpr std::uint8_t OptBinary = 0, OptEcho = 1, OptSuppressGoAhead = 3,
                                  OptSendLocation = 23, OptTerminalType = 24, OptEndOfRecord = 25;
    static constexpr int ReceiveSize = 2048;

    TTnCnx();
    TTnCnx(const TTnCnx&) = delete;
    TTnCnx& operator=(const TTnCnx&) = delete;

    QString Port = QStringLiteral("23");
    QString Host;
    QString Location = QStringLiteral("TNCNX");
    QString TermType = QStringLiteral("VT100");
    // What the negotiation decided: true when the host refused to echo.
    bool LocalEcho = false;

    // Closes an open session first, then starts connecting; the outcome arrives as
    // OnSessionConnected. Validation and resolution errors are raised here.
    void Connect();
    void Disconnect();
    // One byte per character, queued in blocks and sent; raises without a session. Characters
    // above 255 go as '?' and 255 goes as IAC IAC. Returns the count of characters.
    int SendBytes(const QChar* chars, int count);
    // The bytes exactly as given (option answers and subnegotiations).
    int SendBytes(QByteArrayView bytes);
    int SendText(const QString& str);

    // Runs received bytes through the telnet parser and hands the data over. The socket's
    // data handler calls it for every block read.
    void ProcessReceived(const std::uint8_t* data, int len);

    TWSocket& Socket() { return socket_; }

    std::function<void(TTnCnx& sender, int error)> OnSessionConnected;
    std::function<void(TTnCnx& sender, int error)> OnSessionClosed;
    // The block is followed by one zero byte and is valid only during the call.
    std::function<void(TTnCnx& sender, const std::uint8_t* buffer, int len)> OnDataAvailable;
    std::function<void(TTnCnx& sender, const QString& str)> OnDisplay;
    std::function<void(TTnCnx& sender)> OnEndOfRecord;
    std::function<void(TTnCnx& sender)> OnSendLoc;
    std::function<void(TTnCnx& sender)> OnTermType;
    std::function<void(TTnCnx& sender)> OnLocalEcho;

private:
    enum class ParserState { Data, AfterIac, Verb, Subnegotiation };
    // Only the first bytes of a subnegotiation matter; a host that never ends one must not
    // make us collect without bound.
    static constexpr int SubnegotiationLimit = 512;

    void socketDataAvailable();
    void socketSessionClosed(int error);
    void parseByte(std::uint8_t b);
    void negotiate(std::uint8_t verb, std::uint8_t option);
    void processSubnegotiation(const QByteArray& buffer);
    void sendOption(std::uint8_t verb, std::uint8_t option);
    void sendSubnegotiation(std::uint8_t option, const QString& prefix, const QString& text);
    void appendData(std::uint8_t b);
    void flushData();
    void display(const QString& str);
    void fire(const std::function<void(TTnCnx&)>& event);

    TWSocket socket_;
    std::array<std::uint8_t, ReceiveSize + 1> data_{};
    int dataCount_ = 0;
    ParserState state_ = ParserState::Data;
    std::uint8_t verb_ = 0;
    QByteArray subnegotiation_;
};

} // namespace corvane
