// Machine listings (MLSD, RFC 3659): facts, one space, the name. Lines this parser takes:
//   type=file;size=1234;modify=20120112100530;perm=adfrw; lamedb
//   type=dir;sizd=4096;modify=20120112100530.250;UNIX.mode=0755;unique=803g2; movie
//   type=cdir;modify=20120112100530; .
//   Type=file;Size=17;win32.ea=0x00000020;create=20110101000000; Settings.ini
//    name-without-facts

#include "IdFTPListParseMList.h"

#include "IdFTPListText.h"

namespace corvane {

using namespace corvane::listing;

namespace {

// "YYYYMMDDHHMMSS" with an optional ".fff" fraction, in UTC.
std::optional<QDateTime> parseTimestamp(QStringView text) {
    const qsizetype dot = text.indexOf(u'.');
    const QStringView whole = dot < 0 ? text : text.first(dot);
    if (whole.size() != 14 || !isNumber(whole))
        return std::nullopt;
    int millisecond = 0;
    if (dot >= 0) {
        millisecond = toInt(text.sliced(dot + 1), -1);
        if (millisecond < 0)
            return std::nullopt;
    }
    const QDate date(toInt(whole.sliced(0, 4)), toInt(whole.sliced(4, 2)),
                     toInt(whole.sliced(6, 2)));
    const QTime time(toInt(whole.sliced(8, 2)), toInt(whole.sliced(10, 2)),
                     toInt(whole.sliced(12, 2)), millisecond);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

QChar kindLetter(TIdFTPListItemKind kind) {
    switch (kind) {
    case TIdFTPListItemKind::Directory:
        return u'd';
    case TIdFTPListItemKind::File:
        return u'-';
    case TIdFTPListItemKind::BlockDevice:
        return u'b';
    case TIdFTPListItemKind::CharDevice:
        return u'c';
    case TIdFTPListItemKind::Fifo:
        return u'p';
    case TIdFTPListItemKind::Socket:
        return u's';
    default:
        return u'l';
    }
}

// "0755" -> "drwxr-xr-x" (with the kind letter in front).
QString permissionsFromMode(QStringView octal, TIdFTPListItemKind kind) {
    if (octal.isEmpty() || octal.size() > 7)
        return {};
    unsigned mode = 0;
    for (const QChar c : octal) {
        if (c < u'0' || c > u'7')
            return {};
        mode = mode * 8 + static_cast<unsigned>(c.unicode() - u'0');
    }
    QString text(10, u'-');
    text[0] = kindLetter(kind);
    static constexpr char16_t letters[] = u"rwx";
    for (int bit = 0; bit < 9; ++bit)
        if (mode & (1u << (8 - bit)))
            text[bit + 1] = QChar(letters[bit % 3]);
    return text;
}

struct Facts {
    QList<std::pair<QStringView, QStringView>> pairs;

    std::optional<QStringView> value(QStringView name) const {
        for (const auto& [fact, value] : pairs)
            if (fact.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return std::nullopt;
    }
};

Facts splitFacts(QStringView text) {
    Facts facts;
    for (const QStringView piece : text.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype equals = piece.indexOf(u'=');
        if (equals < 0)
            facts.pairs.append({piece, QStringView()});
        else
            facts.pairs.append({piece.first(equals), piece.sliced(equals + 1)});
    }
    return facts;
}

} // namespace

std::unique_ptr<TIdFTPListItem> TIdFTPLPMList::MakeItem() const {
    return std::make_unique<TIdMLSTFTPListItem>();
}

void TIdFTPLPMList::ParseListing(const QStringList& lines, TIdFTPListItems& items,
                                 const TIdFTPListParseContext& context) const {
    for (const QString& line : lines) {
        if (line.isEmpty())
            continue;
        auto item = std::make_unique<TIdMLSTFTPListItem>();
        item->Data = line;
        ParseLine(line, *item, context);
        items.Add(std::move(item));
    }
}

void TIdFTPLPMList::ParseLine(const QString& line, TIdMLSTFTPListItem& item,
                              const TIdFTPListParseContext& context) {
    const QStringView text(line);
    const qsizetype space = text.indexOf(u' ');
    const Facts facts = splitFacts(space < 0 ? text : text.first(space));
    const QString name = space < 0 ? QString() : line.sliced(space + 1);
    item.Name = context.PathPrefix.isEmpty() ? name : context.PathPrefix + u'/' + name;

    const auto type = facts.value(u"type");
    const bool directory = type && (type->compare(u"cdir", Qt::CaseInsensitive) == 0 ||
                                    type->compare(u"pdir", Qt::CaseInsensitive) == 0 ||
                                    type->compare(u"dir", Qt::CaseInsensitive) == 0);
    item.Kind = directory ? TIdFTPListItemKind::Directory : TIdFTPListItemKind::File;

    // A timestamp that does not parse leaves the fact unavailable rather than wrong.
    const auto timestamp = [&](QStringView fact, QDateTime& gmt, QDateTime& local) {
        const auto value = facts.value(fact);
        const auto parsed = value ? parseTimestamp(*value) : std::nullopt;
        gmt = parsed ? *parsed : QDateTime();
        local = parsed ? toLocal(*parsed, context.Zone) : QDateTime();
        return parsed.has_value();
    };
    item.ModifiedAvailable = timestamp(u"modify", item.ModifiedGMT, item.Modified);
    timestamp(u"create", item.CreatedGMT, item.Created);
    timestamp(u"windows.lastaccesstime", item.LastAccessGMT, item.LastAccess);

    auto size = facts.value(u"size");
    if (!size && directory)
        size = facts.value(u"sizd");
    item.SizeAvailable = size && isNumber(*size);
    item.Size = size ? toInt64(*size) : 0;

    if (const auto perm = facts.value(u"perm"))
        item.Permissions = perm->toString();
    else if (const auto mode = facts.value(u"unix.mode"))
        item.Permissions = permissionsFromMode(*mode, item.Kind);

    if (const auto unique = facts.value(u"unique"))
        item.UniqueID = unique->toString();
    if (const auto ea = facts.value(u"win32.ea")) {
        const qsizetype x = ea->indexOf(u'x', 0, Qt::CaseInsensitive);
        bool ok = false;
        const uint attributes = x < 0 ? 0 : ea->sliced(x + 1).toUInt(&ok, 16);
        item.Attributes = attributes;
        item.AttributesAvailable = ok;
    }
}

} // namespace corvane
