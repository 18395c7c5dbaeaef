// Arbitrary text as the first line of a 227 reply: the parser either gives a host and a port
// from 0 to 65535 or raises its conversion error.

#include "IdException.h"
#include "IdFTP.h"

#include <cstdint>
#include <cstdlib>

using namespace corvane::ftp;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString line =
        IdDecode(TIdTextEncoding::Ascii7,
                 QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    QString host;
    int port = -1;
    try {
        IdParsePASV(line, host, port);
        if (port < 0 || port > 65535)
            std::abort();
    } catch (const EConvertError&) {
    }
    return 0;
}
