// Arbitrary bytes as a server's replies, read through the reply reader and parser: the only
// way out is one of the client's own exceptions (the peer's close ends every input).

#include "IdException.h"
#include "IdTCPConnection.h"

#include <cstdint>
#include <cstdlib>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace corvane::ftp;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return 0;
    std::thread writer([&] {
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::send(pair[1], data + done, size - done, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::close(pair[1]);
    });
    {
        TIdTCPConnection connection(std::make_unique<TIdReplyFTP>());
        auto* handler = new TIdIOHandlerStack;
        handler->ReadTimeout = 5000;
        connection.SetIOHandler(handler, true);
        handler->OpenOnSocket(pair[0]);
        try {
            for (;;) {
                const int code = connection.ReadReply({200, 226});
                if (code < 0 || code > 999)
                    std::abort();
                const QStringList lines = connection.LastReply().FormattedText();
                if (code > 0 && lines.isEmpty())
                    std::abort();
            }
        } catch (const EIdException&) {
            // Closed, too long a line, an invalid code, or a code outside the list.
        }
    }
    writer.join();
    return 0;
}
