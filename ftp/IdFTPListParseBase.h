#pragma once
// The parser interface and the ordered registry of parsers that picks one for a listing.

#include "IdFTPList.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <memory>
#include <vector>

namespace corvane {

// What a parser gets besides the lines.
struct TIdFTPListParseContext {
    QString PathPrefix; // put in front of every name; usually empty
    QDateTime Now;      // current local date and time, fills what a date leaves out
    // The local time zone, looked up once per listing: asking the C library for local time
    // line by line re-reads the zone file each time. Invalid means the C library's local time.
    QTimeZone Zone;
};

// One listing format. Parsers are stateless; the registry holds one instance of each.
class TIdFTPListParseBase {
public:
    virtual ~TIdFTPListParseBase() = default;

    // The format's name, recorded as the listing's format when this parser takes it.
    virtual QString FormatName() const = 0;
    // Does the listing look like this format?
    virtual bool CheckListing(const QStringList& lines, const QString& systemDescription,
                              bool details) const = 0;
    // A new, empty entry of the format's own entry class.
    virtual std::unique_ptr<TIdFTPListItem> MakeItem() const = 0;
    // Appends the listing's entries to `items`.
    virtual void ParseListing(const QStringList& lines, TIdFTPListItems& items,
                              const TIdFTPListParseContext& context) const = 0;
};

// Parsers in the order they are asked; the first whose check accepts a listing parses it.
class TIdFTPListParserRegistry {
public:
    void Register(std::unique_ptr<TIdFTPListParseBase> parser);
    const TIdFTPListParseBase* Find(const QString& formatName) const;
    // The parser for the listing, or nullptr when none accepts it. Throws EIdFTPListParseError
    // for a detailed listing when only the "NLST" and "MLST" parsers are registered.
    const TIdFTPListParseBase* Choose(const TIdFTPListResult& raw,
                                      const QString& systemDescription) const;
    // See parseListing in IdFTPList.h.
    TIdFTPParsedListing Parse(const TIdFTPListResult& raw, const QString& systemDescription,
                              const QDateTime& now = QDateTime()) const;

    // "NLST", "MLST", "Unix", in the order of the known formats.
    static const TIdFTPListParserRegistry& Default();

private:
    std::vector<std::unique_ptr<TIdFTPListParseBase>> parsers_;
};

} // namespace corvane
