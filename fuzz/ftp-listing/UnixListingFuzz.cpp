// Feeds arbitrary bytes as a Unix long listing: decoding, the check, and the line parser.
#include "IdFTPList.h"
#include "IdFTPListParseUnix.h"

#include <cstdint>
#include <cstdlib>

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList lines =
        decodeListing(bytes, size % 2 ? TextEncoding::Utf8 : TextEncoding::Cp1252);
    const TIdFTPLPUnix unix;
    const TIdFTPListParseContext context{
        {}, QDateTime(QDate(2026, 6, 15), QTime(12, 0)), QTimeZone::systemTimeZone()};
    unix.CheckListing(lines, QStringLiteral("UNIX Type: L8"), true);
    TIdFTPListItems items;
    unix.ParseListing(lines, items, context);
    for (int i = 0; i < items.Count(); ++i) {
        const TIdFTPListItem& item = items[i];
        // A date is either usable or marked unavailable, never half of each.
        if (item.ModifiedAvailable != item.Modified.isValid() || item.Size < 0)
            std::abort();
    }
    parseListing({lines, true, false}, QStringLiteral("UNIX Type: L8"), context.Now);
    return 0;
}
