// Downloads and uploads one file through TIdFTP so that it can be timed beside curl against
// the same server. Prints the time, the rate, the byte counts the progress events reported
// and the peak memory of the process.
//
//   ftp_transfer_bench HOST PORT USER PASSWORD get REMOTE LOCAL
//   ftp_transfer_bench HOST PORT USER PASSWORD put LOCAL REMOTE
//
// PIECE=n in the environment tries another piece size for the data connections.

#include "IdException.h"
#include "IdFTP.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

using namespace corvane::ftp;

int main(int argc, char** argv) {
    if (argc != 8 || (std::strcmp(argv[5], "get") != 0 && std::strcmp(argv[5], "put") != 0)) {
        std::fprintf(stderr, "usage: %s HOST PORT USER PASSWORD get|put FROM TO\n", argv[0]);
        return 2;
    }
    const bool download = std::strcmp(argv[5], "get") == 0;
    TIdFTP ftp;
    ftp.Host = QString::fromLocal8Bit(argv[1]);
    ftp.Port = QString::fromLocal8Bit(argv[2]).toInt();
    ftp.Username = QString::fromLocal8Bit(argv[3]);
    ftp.Password = QString::fromLocal8Bit(argv[4]);
    ftp.Passive = true;
    ftp.ReadTimeout = -1;
    ftp.TransferTimeout = -1;
    std::int64_t announced = -1;
    std::int64_t counted = 0;
    std::int64_t events = 0;
    ftp.OnWorkBegin = [&](TIdComponent*, TWorkMode, std::int64_t max) {
        announced = max;
    };
    ftp.OnWork = [&](TIdComponent*, TWorkMode, std::int64_t count) {
        counted = count;
        ++events;
    };
    try {
        ftp.SetTransferType(ftBinary);
        ftp.Connect();
        // PIECE=n tries another piece size for the data connections (they copy the control
        // connection's buffer sizes).
        if (const int piece = qEnvironmentVariableIntValue("PIECE"); piece > 0) {
            ftp.IOHandler()->SendBufferSize = piece;
            ftp.IOHandler()->RecvBufferSize = piece;
        }
        const auto start = std::chrono::steady_clock::now();
        if (download)
            ftp.Get(QString::fromLocal8Bit(argv[6]), QString::fromLocal8Bit(argv[7]), true);
        else
            ftp.Put(QString::fromLocal8Bit(argv[6]), QString::fromLocal8Bit(argv[7]));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ftp.Disconnect();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("%s: %lld bytes in %.3f s = %.1f MiB/s; announced %lld, %lld progress "
                    "events, peak memory %.1f MiB\n",
                    download ? "get" : "put", static_cast<long long>(counted), seconds,
                    static_cast<double>(counted) / (1024.0 * 1024.0) / seconds,
                    static_cast<long long>(announced), static_cast<long long>(events),
                    static_cast<double>(usage.ru_maxrss) / 1024.0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
