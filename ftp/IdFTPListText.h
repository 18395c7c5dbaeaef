#pragma once
// Small text helpers shared by the listing parsers.

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTimeZone>
#include <cstdint>
#include <optional>
#include <vector>

namespace corvane::listing {

// A column of a listing line and where it starts in the line.
struct Column {
    QStringView Text;
    qsizetype Start = 0;
};

// Cuts the trimmed line at single spaces, dropping the empty pieces between runs of spaces.
// Tabs are not separators. The columns point into `line`.
std::vector<Column> splitColumns(QStringView line);

// Removes leading characters up to U+0020 (spaces, tabs, controls).
QStringView trimmedLeft(QStringView text);

// Digits only, at least one.
bool isNumber(QStringView text);
// The decimal value of `text`, or `fallback` when it is not a number or too large.
std::int64_t toInt64(QStringView text, std::int64_t fallback = 0);
int toInt(QStringView text, int fallback = 0);

// 1 to 12 when the first three characters name a month in English (any case), else 0.
int monthFromName(QStringView text);
// True when `text` is exactly a three-letter English month name (any case).
bool isMonthAbbreviation(QStringView text);

// The date and time of the parts in `zone` (local time when the zone is invalid), or nothing
// when they do not make one (month 13, day 0, 31 April, hour 25, ...).
std::optional<QDateTime> composeLocalDateTime(int year, int month, int day, int hour, int minute,
                                              int second, int millisecond, const QTimeZone& zone);

// `utc` in `zone`, or in local time when the zone is invalid.
QDateTime toLocal(const QDateTime& utc, const QTimeZone& zone);

} // namespace corvane::listing
