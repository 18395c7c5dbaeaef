// Unix long listings. Lines this parser takes, one per server variant:
//   GNU ls / vsftpd:     drwxr-xr-x    2 0        0            4096 Jan 12  2012 bin
//   busybox ftpd:        -rw-r--r--    1 root     root     1234567890 Mar  3 20:15 Evening News.ts
//   pyftpdlib:           -rw-r--r--   1 root     root          512 Jan 12 10:05 settings
//   symbolic link:       lrwxrwxrwx    1 root     root           11 Jan  1  2000 hdd -> /media/hdd/
//   device:              crw-rw----    1 root     video      4,  64 Jan  1  2000 ttyS0
//   inode and blocks:    1234    8 -rw-r--r--  1 root root 4096 Jan 12 2012 lamedb
//   no group column:     -rw-r--r--   1 root          4096 Jan 12  2012 lamedb
//   no owner or group:   -rw-r--r--   1          4096 Jan 12  2012 lamedb
//   ISO dates:           -rw-r--r--   1 root root 4096 2012-01-12 10:05 lamedb
//   full time:           -rw-r--r--   1 root root 4096 Jan 12 10:05:30 2012 lamedb
//   group with a space:  -rw-r--r--   1 owner Domain Users 4096 Jan 12  2012 report.txt
//   also "total 24", "/media/hdd/movie:" sub-folder banners (ls -R) and "/bin/ls: ..." errors.

#include "IdFTPListParseUnix.h"

#include "IdFTPListText.h"
#include "IdFTPListUnixRules.h"

namespace corvane {

using namespace corvane::listing;

namespace {

// The part of a line not yet consumed, read token by token. A token ends at the next single
// space; the blanks after it are skipped unless the caller must keep them (names).
class Remainder {
public:
    explicit Remainder(const QString& line) : text_(line) { skipBlanks(); }

    QString take(bool skipBlanksAfter = true) {
        const qsizetype space = text_.indexOf(u' ', pos_);
        const qsizetype end = space < 0 ? text_.size() : space;
        QString token = text_.sliced(pos_, end - pos_);
        pos_ = space < 0 ? text_.size() : space + 1;
        if (skipBlanksAfter)
            skipBlanks();
        return token;
    }

    QStringView peek() const {
        const qsizetype space = text_.indexOf(u' ', pos_);
        const qsizetype end = space < 0 ? text_.size() : space;
        return QStringView(text_).sliced(pos_, end - pos_);
    }

    // Puts text in front of what is left, as if the line had it there.
    void putBack(const QString& text) {
        text_ = text + u' ' + text_.sliced(pos_);
        pos_ = 0;
        skipBlanks();
    }

    bool atEnd() const { return pos_ >= text_.size(); }
    bool startsWithLetter() const {
        if (atEnd())
            return false;
        const char16_t c = text_[pos_].unicode();
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    }
    QString rest() const { return text_.sliced(pos_); }

private:
    void skipBlanks() {
        while (pos_ < text_.size() && text_[pos_].unicode() <= 0x20)
            ++pos_;
    }

    QString text_;
    qsizetype pos_ = 0;
};

TIdFTPListItemKind kindFromMode(QStringView mode) {
    if (mode.isEmpty())
        return TIdFTPListItemKind::File;
    switch (mode[0].toUpper().unicode()) {
    case u'D':
        return TIdFTPListItemKind::Directory;
    case u'L':
        return TIdFTPListItemKind::SymLink;
    case u'B':
        return TIdFTPListItemKind::BlockDevice;
    case u'C':
        return TIdFTPListItemKind::CharDevice;
    case u'P':
        return TIdFTPListItemKind::Fifo;
    case u'S':
        return TIdFTPListItemKind::Socket;
    default:
        return TIdFTPListItemKind::File;
    }
}

// Some servers print neither owner nor group: mode, links, size, then the date.
bool lacksOwnerAndGroup(QStringView line) {
    const std::vector<Column> columns = splitColumns(line);
    std::size_t first = 0;
    while (first < 2 && first < columns.size() && isNumber(columns[first].Text))
        ++first;
    if (columns.size() - first <= 5)
        return false;
    const auto column = [&](std::size_t number) {
        return columns[first + number - 1].Text;
    };
    return isMonthAbbreviation(column(4)) && isNumber(column(5)) &&
           (isNumber(column(6)) || column(6).contains(u':'));
}

int monthFromToken(QStringView token) {
    return isNumber(token) ? toInt(token) : monthFromName(token);
}

} // namespace

bool TIdFTPLPUnix::CheckListing(const QStringList& lines, const QString& /*systemDescription*/,
                                bool /*details*/) const {
    for (const QString& line : lines) {
        if (trimmedLeft(line).isEmpty())
            continue;
        if (isUnixLine(line))
            return !isUnitreeLine(line);
        // The listing loop skips ls's own error lines, so they must not cost the whole listing.
        if (isTotalLine(line) || isSubFolderBanner(line) || line.startsWith(u"/bin/ls:"))
            continue;
        return false;
    }
    return false;
}

std::unique_ptr<TIdFTPListItem> TIdFTPLPUnix::MakeItem() const {
    return std::make_unique<TIdUnixFTPListItem>();
}

void TIdFTPLPUnix::ParseListing(const QStringList& lines, TIdFTPListItems& items,
                                const TIdFTPListParseContext& context) const {
    TIdFTPListParseContext section = context;
    for (const QString& line : lines) {
        if (trimmedLeft(line).isEmpty() || isTotalLine(line) || line.startsWith(u"/bin/ls:") ||
            isUnitreeBanner(line))
            continue;
        if (isSubFolderBanner(line) && !isUnixLine(line)) {
            section.PathPrefix = line.chopped(1);
            continue;
        }
        auto item = std::make_unique<TIdUnixFTPListItem>();
        item->Data = line;
        ParseLine(line, *item, section);
        items.Add(std::move(item));
    }
}

void TIdFTPLPUnix::ParseLine(const QString& line, TIdUnixFTPListItem& item,
                             const TIdFTPListParseContext& context) {
    const QDate today = context.Now.date();
    int year = today.year();
    int month = today.month();
    int day = today.day();
    const QTime timeNow = context.Now.time();
    int hour = timeNow.hour();
    int minute = timeNow.minute();
    int second = timeNow.second();
    int millisecond = timeNow.msec();

    Remainder rest(line);
    QString token = rest.take();

    // Inode and block-count columns, printed by "ls -i" and "ls -s".
    if (!isLooseUnixMode(token)) {
        item.Inode = toInt64(token);
        token = rest.take();
        if (!isLooseUnixMode(token)) {
            item.BlockCount = toInt64(token);
            token = rest.take();
        }
    }

    item.Permissions = token.left(10);
    item.Kind = kindFromMode(token);
    item.UserPermissions = token.mid(1, 3);
    item.GroupPermissions = token.mid(4, 3);
    item.OtherPermissions = token.mid(7, 3);

    token = rest.take();
    bool ownerAndGroup = true;
    if (token.compare(u"folder", Qt::CaseInsensitive) == 0) {
        ownerAndGroup = false;
    } else {
        // A link count of 0 run together with a long owner name: "0root".
        if (token.size() >= 4 && token.startsWith(u'0')) {
            item.LinkCount = 0;
            rest.putBack(token.mid(1));
        } else {
            item.LinkCount = toInt(token);
        }
        ownerAndGroup = !lacksOwnerAndGroup(line);
    }
    QString owner;
    QString group;
    if (ownerAndGroup) {
        owner = rest.take();
        group = rest.take();
    }

    QString sizeToken;
    if (rest.startsWithLetter()) {
        // One column fewer than thought (no group), or a group name with spaces in it.
        if (isNumber(group)) {
            sizeToken = group;
            group = owner;
            owner.clear();
        } else {
            while (!rest.atEnd()) {
                token = rest.take();
                if (isNumber(token)) {
                    sizeToken = token;
                    break;
                }
                group += u' ' + token;
            }
        }
    } else {
        sizeToken = rest.take();
        if (sizeToken == u"AR" || sizeToken == u"DK")
            sizeToken = rest.take();
        // Devices show "major, minor" where files show the size; "4,64" keeps both in one.
        if (sizeToken.contains(u',')) {
            if (sizeToken.endsWith(u','))
                rest.take();
            sizeToken.clear();
        }
    }
    item.Owner = owner;
    item.Group = group;
    item.Size = toInt64(sizeToken);

    token = rest.take();
    if (token.contains(u'-') || token.contains(u'/')) {
        token.replace(u'-', u' ').replace(u'/', u' ');
        rest.putBack(token);
        token = rest.take();
    }
    bool yearGiven = false;
    bool dayGiven = false;
    if (token.size() > 3) {
        year = isNumber(token) ? toInt(token) : today.year();
        yearGiven = true;
        token = rest.take();
    }
    if (isNumber(token)) {
        const int value = toInt(token);
        if (value > 12) {
            day = value;
            dayGiven = true;
            month = monthFromToken(rest.take());
        } else {
            month = value;
        }
    } else {
        month = monthFromName(token);
    }
    if (!dayGiven)
        day = toInt(rest.take());

    // The name may begin with blanks: from here on only the one separating space goes.
    token = rest.take(false);
    if (!token.contains(u':')) {
        year = toInt(token);
        hour = minute = second = 0;
        millisecond = 999;
    } else {
        // "Mon dd hh:mm" is within the last year; an ISO date brought its own year.
        if (!yearGiven) {
            const bool afterToday =
                month > today.month() || (month == today.month() && day > today.day());
            year = afterToday ? today.year() - 1 : today.year();
        }
        const QList<QStringView> parts = QStringView(token).split(u':');
        hour = toInt(parts[0]);
        minute = parts.size() > 1 ? toInt(parts[1]) : 0;
        second = parts.size() > 2 ? toInt(parts[2]) : 0;
        millisecond = parts.size() > 3 ? toInt(parts[3]) : 999;
        if (parts.size() > 2 && isNumber(rest.peek()))
            year = toInt(rest.take(false));
    }

    // An odd date costs the entry its date, never the entry or the listing.
    if (const auto modified = composeLocalDateTime(year, month, day, hour, minute, second,
                                                   millisecond, context.Zone)) {
        item.Modified = *modified;
        item.ModifiedAvailable = true;
    } else {
        item.Modified = QDateTime();
        item.ModifiedAvailable = false;
    }

    QString name = rest.rest();
    if (item.Kind == TIdFTPListItemKind::SymLink) {
        // Without " -> " the whole text is the link's name and its target is unknown.
        if (const qsizetype arrow = name.indexOf(u" -> "); arrow >= 0) {
            item.LinkTarget = name.sliced(arrow + 4);
            name.truncate(arrow);
            if (item.LinkTarget.endsWith(u'/')) {
                item.Kind = TIdFTPListItemKind::SymLinkDir;
                if (item.LinkTarget.size() > 1)
                    item.LinkTarget.chop(1);
            }
        }
    }
    // Classification marks of "ls -F".
    if (name.endsWith(u'/') || name.endsWith(u'*'))
        name.chop(1);
    if (!context.PathPrefix.isEmpty()) {
        name = context.PathPrefix + u'/' + name;
        // "./sub:" banners of a relative "ls -R"; absolute banners keep their leading '/'.
        if (name.startsWith(u"./")) {
            name.remove(0, 2);
            if (name.startsWith(u'/'))
                name.remove(0, 1);
        }
    }
    item.Name = name;
}

} // namespace corvane
