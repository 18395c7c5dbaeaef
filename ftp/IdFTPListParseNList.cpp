// Name-only listings (NLST), one name per line:
//   Evening News - Channel One.ts

#include "IdFTPListParseNList.h"

namespace corvane {

std::unique_ptr<TIdFTPListItem> TIdFTPLPNList::MakeItem() const {
    return std::make_unique<TIdFTPListItem>();
}

void TIdFTPLPNList::ParseListing(const QStringList& lines, TIdFTPListItems& items,
                                 const TIdFTPListParseContext& context) const {
    for (const QString& line : lines) {
        // An empty line names nothing; an entry without a name would only mislead the caller.
        if (line.isEmpty())
            continue;
        TIdFTPListItem& item = items.Add(MakeItem());
        item.Data = line;
        item.Name = context.PathPrefix.isEmpty() ? line : context.PathPrefix + u'/' + line;
        item.Kind = TIdFTPListItemKind::File;
        // A bare name tells neither size nor date.
        item.SizeAvailable = false;
        item.ModifiedAvailable = false;
    }
}

} // namespace corvane
