#include "IdFTPListUnixRules.h"

#include "IdFTPListText.h"

#include <array>

namespace corvane::listing {

bool isLooseUnixMode(QStringView text) {
    static constexpr std::array<const char16_t*, 10> allowed = {
        u"LD-BCPS", u"TSRWX-",  u"TSRWX-A", u"TSRWX-", u"TSRWX-H",
        u"TSRWX-",  u"TSRWX-Y", u"TSRWX-A", u"TSRWX-", u"TSRWX-"};
    if (text.size() <= 9)
        return false;
    for (std::size_t i = 0; i < allowed.size(); ++i) {
        const QChar c = text[static_cast<qsizetype>(i)].toUpper();
        if (!QStringView(allowed[i]).contains(c))
            return false;
    }
    return true;
}

namespace {

bool isAmPm(QStringView text) {
    return text.compare(u"AM", Qt::CaseInsensitive) == 0 ||
           text.compare(u"PM", Qt::CaseInsensitive) == 0;
}

} // namespace

bool isUnixLine(QStringView line) {
    const std::vector<Column> columns = splitColumns(line);
    const auto column = [&](std::size_t number) {
        return columns[number - 1].Text;
    };
    if (isLooseUnixMode(line)) {
        const QChar first = line[0].toUpper();
        if (first == u'C' || first == u'B')
            return true;
        // Lines of other formats that happen to start like a mode column.
        if (columns.size() > 9 && isAmPm(column(10)))
            return false;
        if (columns.size() >= 9 && !column(9).contains(u':'))
            return monthFromName(column(7)) == 0;
        return true;
    }
    // Inode, or inode and block count, in front of the mode column.
    return columns.size() > 3 && isNumber(column(1)) &&
           (isLooseUnixMode(column(2)) || (isNumber(column(2)) && isLooseUnixMode(column(3))));
}

bool isTotalLine(QStringView line) {
    return line.startsWith(u"TOTAL", Qt::CaseInsensitive) && !line.endsWith(u':');
}

bool isSubFolderBanner(QStringView line) {
    return line.endsWith(u':') && !isLooseUnixMode(line);
}

bool isUnitreeBanner(QStringView line) {
    return line.startsWith(u'/') && line.endsWith(u").") && line.contains(u'(');
}

bool isUnitreeLine(QStringView line) {
    if (isUnitreeBanner(line))
        return true;
    const std::vector<Column> columns = splitColumns(line);
    return columns.size() >= 5 && (columns[4].Text == u"AR" || columns[4].Text == u"DK");
}

} // namespace corvane::listing
