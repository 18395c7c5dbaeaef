#include "IdFTPListParseBase.h"

#include "IdFTPListParseMList.h"
#include "IdFTPListParseNList.h"
#include "IdFTPListParseUnix.h"

namespace corvane {

namespace {

// Every entry comes from a line of its own, in line order; its name encodes back in the way
// that line was decoded, which gives exactly the bytes the server listed.
void setNameBytes(const TIdFTPListResult& raw, TIdFTPListItems& items) {
    qsizetype line = 0;
    for (TIdFTPListItem& item : items) {
        while (line < raw.Lines.size() && raw.Lines[line] != item.Data)
            ++line;
        const bool byteForByte = line < raw.ByteForByte.size() && raw.ByteForByte[line];
        item.NameBytes = byteForByte ? item.Name.toLatin1() : item.Name.toUtf8();
        if (line < raw.Lines.size())
            ++line;
    }
}

} // namespace

void TIdFTPListParserRegistry::Register(std::unique_ptr<TIdFTPListParseBase> parser) {
    parsers_.push_back(std::move(parser));
}

const TIdFTPListParseBase* TIdFTPListParserRegistry::Find(const QString& formatName) const {
    for (const auto& parser : parsers_)
        if (parser->FormatName() == formatName)
            return parser.get();
    return nullptr;
}

const TIdFTPListParseBase*
TIdFTPListParserRegistry::Choose(const TIdFTPListResult& raw,
                                 const QString& systemDescription) const {
    if (raw.Details) {
        bool detailedParser = false;
        for (const auto& parser : parsers_) {
            const QString name = parser->FormatName();
            detailedParser = detailedParser || (name != u"NLST" && name != u"MLST");
        }
        if (!detailedParser)
            throw EIdFTPListParseError(
                "No IdFTPListParse classes have been registered. Check your uses clause!");
    }
    for (const auto& parser : parsers_)
        if (parser->CheckListing(raw.Lines, systemDescription, raw.Details))
            return parser.get();
    return nullptr;
}

TIdFTPParsedListing TIdFTPListParserRegistry::Parse(const TIdFTPListResult& raw,
                                                    const QString& systemDescription,
                                                    const QDateTime& now) const {
    TIdFTPParsedListing result;
    if (raw.Lines.isEmpty())
        return result;
    const TIdFTPListParseBase* parser =
        raw.UsedMLS ? Find(QStringLiteral("MLST")) : Choose(raw, systemDescription);
    if (parser == nullptr)
        return result;
    TIdFTPListParseContext context;
    context.Zone = QTimeZone::systemTimeZone();
    context.Now = now.isValid() ? now : QDateTime::currentDateTimeUtc().toTimeZone(context.Zone);
    result.FormatName = parser->FormatName();
    parser->ParseListing(raw.Lines, result.Items, context);
    setNameBytes(raw, result.Items);
    return result;
}

const TIdFTPListParserRegistry& TIdFTPListParserRegistry::Default() {
    // The order decides which parser wins a listing that several would accept. Parsers of
    // server families this program never meets are not built; their places lay between
    // "MLST" and "Unix" and after it.
    static const TIdFTPListParserRegistry registry = [] {
        TIdFTPListParserRegistry r;
        r.Register(std::make_unique<TIdFTPLPNList>());
        r.Register(std::make_unique<TIdFTPLPMList>());
        r.Register(std::make_unique<TIdFTPLPUnix>());
        return r;
    }();
    return registry;
}

} // namespace corvane
