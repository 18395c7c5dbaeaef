#include "IdFTPList.h"

#include "IdFTPListParseBase.h"

namespace corvane {

QString decodeRemoteName(QByteArrayView bytes) {
    return isValidUtf8(bytes) ? decodeUtf8(bytes) : QString::fromLatin1(bytes);
}

QStringList decodeListing(QByteArrayView bytes, QList<bool>* byteForByte) {
    // Some servers pad the data with NULs; nothing after the first one is text.
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
        bytes = bytes.first(nul);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    if (byteForByte)
        byteForByte->clear();

    // Lines are cut on the bytes: no byte of a multi-byte UTF-8 character is a CR or an LF.
    QStringList lines;
    const auto addLine = [&](QByteArrayView line) {
        const bool utf8 = isValidUtf8(line);
        lines.append(utf8 ? decodeUtf8(line) : QString::fromLatin1(line));
        if (byteForByte && !utf8) {
            byteForByte->resize(lines.size() - 1, false);
            byteForByte->append(true);
        }
    };
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        addLine(bytes.sliced(start, i - start));
        if (c == '\r' && i + 1 < size && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        addLine(bytes.sliced(start));
    if (byteForByte && !byteForByte->isEmpty())
        byteForByte->resize(lines.size(), false);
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
