#include "IdFTPListText.h"

#include <array>
#include <limits>

namespace corvane::listing {

std::vector<Column> splitColumns(QStringView line) {
    std::vector<Column> columns;
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && line[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && line[end - 1].unicode() <= 0x20)
        --end;
    qsizetype start = begin;
    for (qsizetype i = begin; i <= end; ++i) {
        if (i == end || line[i] == u' ') {
            if (i > start)
                columns.push_back({line.sliced(start, i - start), start});
            start = i + 1;
        }
    }
    return columns;
}

QStringView trimmedLeft(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].unicode() <= 0x20)
        ++i;
    return text.sliced(i);
}

bool isNumber(QStringView text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

std::int64_t toInt64(QStringView text, std::int64_t fallback) {
    if (!isNumber(text))
        return fallback;
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (const QChar c : text) {
        const int digit = c.unicode() - u'0';
        if (value > (max - digit) / 10)
            return fallback;
        value = value * 10 + digit;
    }
    return value;
}

int toInt(QStringView text, int fallback) {
    const std::int64_t value = toInt64(text, -1);
    if (value < 0 || value > std::numeric_limits<int>::max())
        return fallback;
    return static_cast<int>(value);
}

namespace {

constexpr std::array<const char16_t*, 12> kMonths = {
    u"JAN", u"FEB", u"MAR", u"APR", u"MAY", u"JUN", u"JUL", u"AUG", u"SEP", u"OCT", u"NOV", u"DEC"};

} // namespace

int monthFromName(QStringView text) {
    if (text.size() < 3)
        return 0;
    const QStringView head = text.first(3);
    for (std::size_t i = 0; i < kMonths.size(); ++i)
        if (head.compare(QStringView(kMonths[i]), Qt::CaseInsensitive) == 0)
            return static_cast<int>(i) + 1;
    return 0;
}

bool isMonthAbbreviation(QStringView text) {
    return text.size() == 3 && monthFromName(text) != 0;
}

std::optional<QDateTime> composeLocalDateTime(int year, int month, int day, int hour, int minute,
                                              int second, int millisecond, const QTimeZone& zone) {
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, millisecond);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime result = zone.isValid() ? QDateTime(date, time, zone) : QDateTime(date, time);
    if (!result.isValid())
        return std::nullopt;
    return result;
}

QDateTime toLocal(const QDateTime& utc, const QTimeZone& zone) {
    return zone.isValid() ? utc.toTimeZone(zone) : utc.toLocalTime();
}

} // namespace corvane::listing
