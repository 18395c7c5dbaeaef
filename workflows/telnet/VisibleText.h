#pragma once
// The visible text of a fetched page, in the lines in which a browser renders it: one line per
// block or table row, a line break at every <br>, preformatted text kept as it is, other white
// space collapsed; head, scripts and styles unseen. The whole text is trimmed at both ends.

#include <QByteArrayView>
#include <QString>
#include <QStringList>

// contentType is the Content-Type header's value: a text/plain page is shown as preformatted.
// Bytes that are not UTF-8 are read as code page 1252.
QStringList visibleTextLines(QByteArrayView page, const QString& contentType = QString());
