// Feeds arbitrary bytes as an MLSD listing through the facts parser.
#include "IdFTPList.h"
#include "IdFTPListParseMList.h"

#include <cstdint>
#include <cstdlib>

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList lines = decodeListing(bytes);
    TIdFTPListItems items;
    TIdFTPLPMList().ParseListing(lines, items, {});
    for (int i = 0; i < items.Count(); ++i) {
        const auto& item = static_cast<const TIdMLSTFTPListItem&>(items[i]);
        if (item.ModifiedAvailable != item.ModifiedGMT.isValid() || item.Size < 0)
            std::abort();
    }
    return 0;
}
