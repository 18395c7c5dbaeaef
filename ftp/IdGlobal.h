#pragma once
// Small shared types of the FTP client: text encodings, work modes, status codes, timeouts.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstdint>

namespace corvane::ftp {

// The three encodings the client speaks. EightBit keeps the low byte of every UTF-16 code
// unit when encoding and reads bytes as code page 1252 when decoding.
enum class TIdTextEncoding { Ascii7, EightBit, Utf8 };

QByteArray IdEncode(TIdTextEncoding encoding, QStringView text);
QString IdDecode(TIdTextEncoding encoding, QByteArrayView bytes);

enum TWorkMode { wmRead, wmWrite };

enum TIdStatus {
    hsResolving,
    hsConnecting,
    hsConnected,
    hsDisconnecting,
    hsDisconnected,
    hsStatusText,
    ftpTransfer,
    ftpReady,
    ftpAborted
};

enum TIdIPVersion { Id_IPv4, Id_IPv6 };

enum TIdMaxLineAction { maException, maSplit };

enum TIdReuseSocket { rsOSDependent, rsTrue, rsFalse };

// -1 and -2: wait without limit.
constexpr int IdTimeoutDefault = -1;
constexpr int IdTimeoutInfinite = -2;

// Waits for the network go in slices this long, so that the caller hears of a long wait
// (OnWaiting) while it lasts.
constexpr int IdWaitSliceMs = 50;

constexpr int IdMaxLineLengthDefault = 16384;
constexpr int IdDefaultBufferSize = 32768;
constexpr std::int64_t IdMaxInt32 = 2147483647;

} // namespace corvane::ftp
