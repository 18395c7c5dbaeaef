#pragma once
// The three text encodings the receiver's services speak: US-ASCII, Windows code page 1252
// and UTF-8. Qt 6 has no code page 1252 codec, so these are our own.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace corvane {

enum class TextEncoding { Ascii, Cp1252, Utf8 };

// Bytes above 127 become '?' on decoding; characters above 127 become '?' on encoding.
QString decodeAscii(QByteArrayView bytes);
QByteArray encodeAscii(QStringView text);

// Every byte maps to a character (the five unassigned bytes map to the C1 control of the same
// value, as the platform does); characters without a byte become '?'.
QString decodeCp1252(QByteArrayView bytes);
QByteArray encodeCp1252(QStringView text);

QString decodeUtf8(QByteArrayView bytes);
QByteArray encodeUtf8(QStringView text);

QString decode(TextEncoding encoding, QByteArrayView bytes);
QByteArray encode(TextEncoding encoding, QStringView text);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(QByteArrayView bytes);

} // namespace corvane
