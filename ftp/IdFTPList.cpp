#include "IdFTPList.h"

#include "IdFTPListParseBase.h"

namespace corvane {

QStringList decodeListing(QByteArrayView bytes, TextEncoding encoding) {
    // Some servers pad the data with NULs; nothing after the first one is text.
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
        bytes = bytes.first(nul);
    if (encoding == TextEncoding::Utf8 && bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    const QString text = decode(encoding, bytes);

    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.sliced(start, i - start));
        if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(text.sliced(start));
    return lines;
}

TIdFTPListItem& TIdFTPListItems::Add(std::unique_ptr<TIdFTPListItem> item) {
    items_.push_back(std::move(item));
    return *items_.back();
}

TIdFTPParsedListing parseListing(const TIdFTPListResult& raw, const QString& systemDescription,
                                 const QDateTime& now) {
    return TIdFTPListParserRegistry::Default().Parse(raw, systemDescription, now);
}

} // namespace corvane
