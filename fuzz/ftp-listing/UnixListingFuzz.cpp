// Feeds arbitrary bytes as a Unix long listing: decoding, the check, the line parser, and the
// names' bytes.
#include "IdFTPList.h"
#include "IdFTPListParseUnix.h"

#include <cstdint>
#include <cstdlib>

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QList<bool> byteForByte;
    const QStringList lines = decodeListing(bytes, &byteForByte);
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
    // A name is sent back as its NameBytes: outside sub-folder sections those must be bytes
    // the server listed, or a download would ask for a file that does not exist.
    const TIdFTPParsedListing parsed = parseListing({lines, true, false, byteForByte},
                                                    QStringLiteral("UNIX Type: L8"), context.Now);
    for (const TIdFTPListItem& item : parsed.Items)
        if (!item.Name.contains(u'/') && !bytes.contains(item.NameBytes))
            std::abort();
    return 0;
}
