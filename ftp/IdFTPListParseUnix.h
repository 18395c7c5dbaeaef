#pragma once
// The parser of Unix long listings ("ls -l" and its many server variants).

#include "IdFTPListParseBase.h"

namespace corvane {

class TIdFTPLPUnix : public TIdFTPListParseBase {
public:
    QString FormatName() const override { return QStringLiteral("Unix"); }
    bool CheckListing(const QStringList& lines, const QString& systemDescription,
                      bool details) const override;
    std::unique_ptr<TIdFTPListItem> MakeItem() const override;
    void ParseListing(const QStringList& lines, TIdFTPListItems& items,
                      const TIdFTPListParseContext& context) const override;

    // Fills `item` from one line (inode and block columns, mode, links, owner, group, size,
    // date, name). Never throws; a date that cannot be composed leaves ModifiedAvailable false.
    static void ParseLine(const QString& line, TIdUnixFTPListItem& item,
                          const TIdFTPListParseContext& context);
};

} // namespace corvane
