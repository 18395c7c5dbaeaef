// Parse speed of large Unix listings (a recordings folder of a big disk, or ls -lR output).
#include "IdFTPList.h"
#include "IdFTPListParseUnix.h"

#include <benchmark/benchmark.h>

using namespace corvane;

namespace {

constexpr int kLines = 100000;

// A mix of the shapes a receiver's server prints: files with times and years, folders,
// links and devices.
QByteArray makeListing(int lines) {
    QByteArray bytes = "total 123456\r\n";
    for (int i = 0; i < lines; ++i) {
        switch (i % 4) {
        case 0:
            bytes += "-rw-r--r--    1 root     root     1234567890 Mar  3 20:15 20120312 2015 - "
                     "Channel One - Evening News " +
                     QByteArray::number(i) + ".ts\r\n";
            break;
        case 1:
            bytes += "drwxr-xr-x    2 root     root          4096 Jan 12  2012 folder" +
                     QByteArray::number(i) + "\r\n";
            break;
        case 2:
            bytes += "lrwxrwxrwx    1 root     root            11 Jan  1  2000 link" +
                     QByteArray::number(i) + " -> /media/hdd/\r\n";
            break;
        default:
            bytes += "crw-rw----    1 root     video       4,  64 Dec 11 11:10 tty" +
                     QByteArray::number(i) + "\r\n";
            break;
        }
    }
    return bytes;
}

void BM_DecodeAndParseUnixListing(benchmark::State& state) {
    const QByteArray bytes = makeListing(kLines);
    for (auto _ : state) {
        const TIdFTPListResult raw{decodeListing(bytes), true, false, {}};
        TIdFTPParsedListing parsed = parseListing(raw, QStringLiteral("UNIX Type: L8"));
        benchmark::DoNotOptimize(parsed.Items.Count());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_DecodeAndParseUnixListing)->Unit(benchmark::kMillisecond);

void BM_ParseUnixLines(benchmark::State& state) {
    const QStringList lines = decodeListing(makeListing(kLines));
    const TIdFTPListParseContext context{
        {}, QDateTime::currentDateTime(), QTimeZone::systemTimeZone()};
    for (auto _ : state) {
        TIdFTPListItems items;
        TIdFTPLPUnix().ParseListing(lines, items, context);
        benchmark::DoNotOptimize(items.Count());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_ParseUnixLines)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
