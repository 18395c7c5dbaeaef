#include "IdGlobal.h"

#include "TextCodecs.h"

namespace corvane::ftp {

QByteArray IdEncode(TIdTextEncoding encoding, QStringView text) {
    switch (encoding) {
    case TIdTextEncoding::Ascii7:
        return encodeAscii(text);
    case TIdTextEncoding::EightBit: {
        QByteArray bytes(text.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i)
            bytes[i] = static_cast<char>(text[i].unicode() & 0xFF);
        return bytes;
    }
    case TIdTextEncoding::Utf8:
        return encodeUtf8(text);
    }
    return {};
}

QString IdDecode(TIdTextEncoding encoding, QByteArrayView bytes) {
    switch (encoding) {
    case TIdTextEncoding::Ascii7:
        return decodeAscii(bytes);
    case TIdTextEncoding::EightBit:
        return decodeCp1252(bytes);
    case TIdTextEncoding::Utf8:
        return decodeUtf8(bytes);
    }
    return {};
}

} // namespace corvane::ftp
