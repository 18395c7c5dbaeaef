#pragma once
// The parser of machine listings (MLSD), a list of facts and a name per line.

#include "IdFTPListParseBase.h"

namespace corvane {

class TIdFTPLPMList : public TIdFTPListParseBase {
public:
    QString FormatName() const override { return QStringLiteral("MLST"); }
    // Never accepts by check: MLSD listings are handed to it directly.
    bool CheckListing(const QStringList&, const QString&, bool) const override { return false; }
    std::unique_ptr<TIdFTPListItem> MakeItem() const override;
    void ParseListing(const QStringList& lines, TIdFTPListItems& items,
                      const TIdFTPListParseContext& context) const override;

    // Fills `item` from one line ("fact=value;fact=value; name"). Never throws.
    static void ParseLine(const QString& line, TIdMLSTFTPListItem& item,
                          const TIdFTPListParseContext& context);
};

} // namespace corvane
