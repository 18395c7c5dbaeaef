#include "IdFTPListParseUnix.h"
#include "IdFTPListUnixRules.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>
#include <optional>

using namespace corvane;
using Kind = TIdFTPListItemKind;

namespace {

// Every date without a year is read against this "today".
const QDateTime kNow(QDate(2026, 6, 15), QTime(12, 0));

QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 999) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

struct LineCase {
    const char* line;
    Kind kind;
    const char* name;
    std::int64_t size;
    QDateTime modified; // invalid: the date must be marked unavailable
    const char* owner = "root";
    const char* group = "root";
    int linkCount = 1;
    const char* linkTarget = "";
    std::int64_t inode = 0;
    std::int64_t blocks = 0;
};

TIdUnixFTPListItem parse(const QString& line, const QString& prefix = {}) {
    TIdUnixFTPListItem item;
    TIdFTPLPUnix::ParseLine(line, item, {prefix, kNow, QTimeZone::systemTimeZone()});
    return item;
}

} // namespace

TEST(UnixParser, RealWorldLines) {
    const LineCase cases[] = {
        // busybox ftpd (the receiver's server)
        {"drwxr-xr-x    2 root     root          4096 Jan 12  2012 bin", Kind::Directory, "bin",
         4096, at(2012, 1, 12), "root", "root", 2},
        {"-rw-r--r--    1 root     root     1234567890 Mar  3 20:15 Evening News - Channel "
         "One.ts",
         Kind::File, "Evening News - Channel One.ts", 1234567890, at(2026, 3, 3, 20, 15)},
        {"lrwxrwxrwx    1 root     root            11 Jan  1  2000 hdd -> /media/hdd/",
         Kind::SymLinkDir, "hdd", 11, at(2000, 1, 1), "root", "root", 1, "/media/hdd"},
        {"crw-rw-rw-    1 root     root        1,   3 Dec 11 11:10 null", Kind::CharDevice, "null",
         0, at(2025, 12, 11, 11, 10)},
        {"crw-rw----    1 root     video       4,  64 Jun 15 09:00 ttyS0", Kind::CharDevice,
         "ttyS0", 0, at(2026, 6, 15, 9, 0), "root", "video"},
        {"  10953385      4 -rw-r--r--    1 root     root             3 Dec 12 13:06 file.txt",
         Kind::File, "file.txt", 3, at(2025, 12, 12, 13, 6), "root", "root", 1, "", 10953385, 4},
        {"srwxrwxrwx    1 root     root             0 Jun 16 09:00 .listen.sock", Kind::Socket,
         ".listen.sock", 0, at(2025, 6, 16, 9, 0)},
        // GNU ls
        {"prw-r--r-- 1 root root    0 Dec 12 13:06 fifo", Kind::Fifo, "fifo", 0,
         at(2025, 12, 12, 13, 6)},
        {"lrwxrwxrwx 1 root root    8 Dec 12 13:06 flink -> file.txt", Kind::SymLink, "flink", 8,
         at(2025, 12, 12, 13, 6), "root", "root", 1, "file.txt"},
        {"lrwxrwxrwx 1 root root    1 Jan  1  2000 root -> /", Kind::SymLinkDir, "root", 1,
         at(2000, 1, 1), "root", "root", 1, "/"},
        {"brw------- 1 root disk 7, 0 Dec 11 11:10 loop0", Kind::BlockDevice, "loop0", 0,
         at(2025, 12, 11, 11, 10), "root", "disk"},
        {"10953385 4 -rw-r--r-- 1 root root    3 Dec 12 13:06 file.txt", Kind::File, "file.txt", 3,
         at(2025, 12, 12, 13, 6), "root", "root", 1, "", 10953385, 4},
        {"123 drwxr-xr-x 2 root root 4096 Jan 12 2012 bin", Kind::Directory, "bin", 4096,
         at(2012, 1, 12), "root", "root", 2, "", 123},
        {"-rw-r--r-- 1 root root    3 2012-01-12 10:05 file.txt", Kind::File, "file.txt", 3,
         at(2012, 1, 12, 10, 5)},
        {"-rw-r--r-- 1 root root 3 Jan 12 10:05:30 2012 file.txt", Kind::File, "file.txt", 3,
         at(2012, 1, 12, 10, 5, 30)},
        {"drwxrwxrwt 10 root root 4096 Jan 12  2012 tmp", Kind::Directory, "tmp", 4096,
         at(2012, 1, 12), "root", "root", 10},
        {"-rwsr-xr-x 1 root root 4096 Jan 12  2012 su", Kind::File, "su", 4096, at(2012, 1, 12)},
        {"drwxr-xr-x. 2 root root 4096 Jan 12  2012 etc", Kind::Directory, "etc", 4096,
         at(2012, 1, 12), "root", "root", 2},
        {"drwxr-xr-x 2 root root 4096 Jan 12  2012 movie/", Kind::Directory, "movie", 4096,
         at(2012, 1, 12), "root", "root", 2},
        {"-rwxr-xr-x 1 root root 120 Jan 12  2012 script.sh*", Kind::File, "script.sh", 120,
         at(2012, 1, 12)},
        // vsftpd prints numeric ids
        {"drwxr-xr-x    2 0        0            4096 Jan 12  2012 bin", Kind::Directory, "bin",
         4096, at(2012, 1, 12), "0", "0", 2},
        // pyftpdlib
        {"-rw-r--r--   1 root     root            3 Dec 12 13:06 file.txt", Kind::File, "file.txt",
         3, at(2025, 12, 12, 13, 6)},
        // names keep blanks after the single separating space
        {"-rw-r--r-- 1 root root 3 Jan 12  2012  two  spaces ", Kind::File, " two  spaces ", 3,
         at(2012, 1, 12)},
        // columns left out or run together
        {"-rw-r--r--   1 root          4096 Jan 12  2012 lamedb", Kind::File, "lamedb", 4096,
         at(2012, 1, 12), "", "root"},
        {"-rw-r--r--   1          4096 Jan 12  2012 lamedb", Kind::File, "lamedb", 4096,
         at(2012, 1, 12), "", ""},
        {"-rw-r--r--   1 owner Domain Users 4096 Jan 12  2012 report.txt", Kind::File, "report.txt",
         4096, at(2012, 1, 12), "owner", "Domain Users"},
        {"-rw-r--r-- 0verylongowner group 3 Jan 12  2012 f", Kind::File, "f", 3, at(2012, 1, 12),
         "verylongowner", "group", 0},
        {"crw-rw----    1 root     video     4,64 Jan  1  2000 ttyS0", Kind::CharDevice, "ttyS0", 0,
         at(2000, 1, 1), "root", "video"},
        {"-rw-r--r-- 1 root root 3 25/01/2012 x", Kind::File, "x", 3, at(2012, 1, 25)},
        // dates that cannot be composed keep the entry
        {"-rw-r--r-- 1 root root 3 Dez 12  2012 german", Kind::File, "german", 3, QDateTime()},
        {"-rw-r--r-- 1 root root 3 Jan  0  2012 day0", Kind::File, "day0", 3, QDateTime()},
        {"-rw-r--r-- 1 root root 3 Jan 12 25:00 hour25", Kind::File, "hour25", 3, QDateTime()},
        {"-rw-r--r-- 1 root root 3 Feb 30  2012 feb30", Kind::File, "feb30", 3, QDateTime()},
        // a link whose target the server left out keeps its name
        {"lrwxrwxrwx 1 root root 4 Jan 12  2012 dangling", Kind::SymLink, "dangling", 4,
         at(2012, 1, 12)},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        const TIdUnixFTPListItem item = parse(QString::fromUtf8(c.line));
        EXPECT_EQ(item.Kind, c.kind);
        EXPECT_EQ(item.Name, QString::fromUtf8(c.name));
        EXPECT_EQ(item.Size, c.size);
        EXPECT_EQ(item.ModifiedAvailable, c.modified.isValid());
        EXPECT_EQ(item.Modified, c.modified);
        EXPECT_EQ(item.Owner, QString::fromUtf8(c.owner));
        EXPECT_EQ(item.Group, QString::fromUtf8(c.group));
        EXPECT_EQ(item.LinkCount, c.linkCount);
        EXPECT_EQ(item.LinkTarget, QString::fromUtf8(c.linkTarget));
        EXPECT_EQ(item.Inode, c.inode);
        EXPECT_EQ(item.BlockCount, c.blocks);
    }
}

TEST(UnixParser, PermissionColumns) {
    const TIdUnixFTPListItem item = parse("drwxr-x--t+ 2 root root 4096 Jan 12  2012 x");
    EXPECT_EQ(item.Permissions, "drwxr-x--t");
    EXPECT_EQ(item.UserPermissions, "rwx");
    EXPECT_EQ(item.GroupPermissions, "r-x");
    EXPECT_EQ(item.OtherPermissions, "--t");
}

TEST(UnixParser, GarbageNeverThrows) {
    for (const char* line : {"", " ", "x", "-rw-r--r--", "-rw-r--r-- 1", "1 2 3 4 5 6 7 8 9 10",
                             "lrwxrwxrwx 1 a b 4 Jan 1 00:00 ->",
                             "-rw-r--r-- 1 a b 99999999999999"
                             "999999999 Jan 1 2000 big"}) {
        SCOPED_TRACE(line);
        EXPECT_NO_THROW(parse(QString::fromUtf8(line)));
    }
    EXPECT_EQ(parse("-rw-r--r-- 1 a b 99999999999999999999999 Jan 1 2000 big").Size, 0);
}

TEST(UnixParser, ListingSkipsTotalsAndErrorsAndPrefixesSubFolders) {
    const QStringList lines = {
        "total 24",
        "",
        "-rw-r--r--    1 root     root           10 Jan 12  2012 top.ts",
        "/bin/ls: /media/hdd/lost: Permission denied",
        "",
        "/media/hdd/movie:",
        "total 8",
        "-rw-r--r--    1 root     root           20 Jan 12  2012 film.ts",
        "./sub:",
        "-rw-r--r--    1 root     root           30 Jan 12  2012 nested.ts",
        "-rw-r--r--    1 root     root           40 Foo 12  2012 odd.ts",
    };
    TIdFTPListItems items;
    TIdFTPLPUnix().ParseListing(lines, items, {{}, kNow, QTimeZone::systemTimeZone()});
    ASSERT_EQ(items.Count(), 4);
    EXPECT_EQ(items[0].Name, "top.ts");
    EXPECT_EQ(items[1].Name, "/media/hdd/movie/film.ts");
    EXPECT_EQ(items[2].Name, "sub/nested.ts");
    EXPECT_EQ(items[3].Name, "sub/odd.ts");
    EXPECT_EQ(items[3].Size, 40);
    EXPECT_FALSE(items[3].ModifiedAvailable);
    EXPECT_EQ(items[1].Data, lines[7]);
    EXPECT_NE(dynamic_cast<const TIdUnixFTPListItem*>(&items[0]), nullptr);
}

TEST(UnixParser, Check) {
    const TIdFTPLPUnix unix;
    const auto accepts = [&](const QStringList& lines) {
        return unix.CheckListing(lines, "UNIX Type: L8", true);
    };
    EXPECT_TRUE(accepts({"total 8", "", "drwxr-xr-x 2 root root 4096 Jan 12  2012 bin"}));
    EXPECT_TRUE(accepts({"/media/hdd:", "drwxr-xr-x 2 root root 4096 Jan 12  2012 movie"}));
    EXPECT_TRUE(accepts({"   12 drwxr-xr-x 2 root root 4096 Jan 12  2012 bin"}));
    EXPECT_TRUE(accepts({"crw-rw---- 1 root video 4, 64 Jan 1 2000 ttyS0"}));
    EXPECT_TRUE(accepts({"/bin/ls: /media/hdd/x: Permission denied",
                         "drwxr-xr-x 2 root root 4096 Jan 12  2012 bin"}));
    // Windows NT style, Unitree entries, and listings without a single Unix line
    EXPECT_FALSE(accepts({"01-12-12  10:05AM       <DIR>          bin"}));
    EXPECT_FALSE(accepts({"drwxr-xr-x 2 root root AR 4096 Jan 12  2012 bin"}));
    EXPECT_FALSE(accepts({"total 0"}));
    EXPECT_FALSE(accepts({"bin", "drwxr-xr-x 2 root root 4096 Jan 12  2012 bin"}));
    EXPECT_FALSE(accepts({}));
}

TEST(UnixRules, LooseModeAndUnixLine) {
    using namespace corvane::listing;
    EXPECT_TRUE(isLooseUnixMode(u"drwxr-xr-x"));
    EXPECT_TRUE(isLooseUnixMode(u"-RWSR-XR-T"));
    EXPECT_TRUE(isLooseUnixMode(u"lrwxrwxrwx@"));
    EXPECT_FALSE(isLooseUnixMode(u"drwxr-xr-"));  // nine characters
    EXPECT_FALSE(isLooseUnixMode(u"xrwxr-xr-x")); // no such kind
    EXPECT_FALSE(isLooseUnixMode(u"total 1234"));
    // A mode-like line with AM/PM in column 10, or a month in column 7 while column 9 has no
    // time, belongs to another format.
    EXPECT_FALSE(isUnixLine(u"-rw-r--r-- 1 a b 3 x y z 10:05 PM name"));
    EXPECT_FALSE(isUnixLine(u"-rw-r--r-- 1 a b 3 x Jan 12 2012"));
    EXPECT_TRUE(isUnixLine(u"-rw-r--r-- 1 a b 3 Jan 12 2012 Jan"));
    EXPECT_TRUE(isUnixLine(u"12 34 -rw-r--r-- 1 a b 3 Jan 12 2012 x"));
    EXPECT_FALSE(isUnixLine(u"12 x -rw-r--r-- 1 a b 3 Jan 12 2012 x"));
    EXPECT_TRUE(isSubFolderBanner(u"/media/hdd/movie:"));
    EXPECT_FALSE(isTotalLine(u"total:"));
}
