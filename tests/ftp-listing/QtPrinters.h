#pragma once
// Readable failure messages for the Qt values the listing tests compare.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& lines, std::ostream* out) {
    *out << '{';
    for (const QString& line : lines)
        *out << '"' << line.toStdString() << "\" ";
    *out << '}';
}

inline void PrintTo(const QDateTime& time, std::ostream* out) {
    *out << (time.isValid() ? time.toString(Qt::ISODateWithMs).toStdString() : "(invalid)");
}
