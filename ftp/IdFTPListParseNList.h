#pragma once
// The parser of name-only listings (NLST): every line is a name.

#include "IdFTPListParseBase.h"

namespace corvane {

class TIdFTPLPNList : public TIdFTPListParseBase {
public:
    QString FormatName() const override { return QStringLiteral("NLST"); }
    // Accepts exactly the listings requested without details.
    bool CheckListing(const QStringList&, const QString&, bool details) const override {
        return !details;
    }
    std::unique_ptr<TIdFTPListItem> MakeItem() const override;
    void ParseListing(const QStringList& lines, TIdFTPListItems& items,
                      const TIdFTPListParseContext& context) const override;
};

} // namespace corvane
