#include "IdFTPListParseMList.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace corvane;
using Kind = TIdFTPListItemKind;

namespace {

TIdMLSTFTPListItem parse(const QString& line) {
    TIdMLSTFTPListItem item;
    TIdFTPLPMList::ParseLine(line, item, {});
    return item;
}

QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

} // namespace

TEST(MListParser, PyftpdlibLines) {
    const TIdMLSTFTPListItem file =
        parse("modify=20120112100500;perm=r;size=3;type=file;unique=fe00ga722a9; file.txt");
    EXPECT_EQ(file.Kind, Kind::File);
    EXPECT_EQ(file.Name, "file.txt");
    EXPECT_EQ(file.Size, 3);
    EXPECT_TRUE(file.SizeAvailable);
    EXPECT_EQ(file.Permissions, "r");
    EXPECT_EQ(file.UniqueID, "fe00ga722a9");
    EXPECT_TRUE(file.ModifiedAvailable);
    EXPECT_EQ(file.ModifiedGMT, utc(2012, 1, 12, 10, 5, 0));
    EXPECT_EQ(file.ModifiedGMT.timeSpec(), Qt::UTC);
    EXPECT_EQ(file.Modified, file.ModifiedGMT); // same instant

    const TIdMLSTFTPListItem dir =
        parse("modify=20261212130641;perm=el;size=4096;type=dir;unique=fe00g3c51a; movie");
    EXPECT_EQ(dir.Kind, Kind::Directory);
    EXPECT_EQ(dir.Name, "movie");
}

TEST(MListParser, FactsAndTheirVariants) {
    // cdir and pdir stay as directories; fact names in any case
    EXPECT_EQ(parse("type=cdir;modify=20120112100530; .").Kind, Kind::Directory);
    EXPECT_EQ(parse("Type=PDIR;Modify=20120112100530; ..").Name, "..");
    EXPECT_EQ(parse("type=OS.unix=slink:/x; link").Kind, Kind::File);

    // a directory without size reports sizd
    const TIdMLSTFTPListItem dir = parse("type=dir;sizd=4096; movie");
    EXPECT_EQ(dir.Size, 4096);
    EXPECT_TRUE(dir.SizeAvailable);
    const TIdMLSTFTPListItem noSize = parse("type=file; x");
    EXPECT_FALSE(noSize.SizeAvailable);
    EXPECT_FALSE(noSize.ModifiedAvailable);

    // permissions from UNIX.mode when perm is missing
    EXPECT_EQ(parse("type=dir;UNIX.mode=0755; d").Permissions, "drwxr-xr-x");
    EXPECT_EQ(parse("type=file;unix.mode=640; f").Permissions, "-rw-r-----");
    EXPECT_EQ(parse("type=file;perm=adfrw;UNIX.mode=0640; f").Permissions, "adfrw");
    EXPECT_EQ(parse("type=file;UNIX.mode=rw; f").Permissions, "");

    // fraction as milliseconds; create and last access
    const TIdMLSTFTPListItem times = parse("type=file;modify=20120112100530.250;"
                                           "create=20110101000000;"
                                           "windows.lastaccesstime=20130202020202; t");
    EXPECT_EQ(times.ModifiedGMT, utc(2012, 1, 12, 10, 5, 30, 250));
    EXPECT_EQ(times.CreatedGMT, utc(2011, 1, 1, 0, 0, 0));
    EXPECT_EQ(times.Created, times.CreatedGMT);
    EXPECT_EQ(times.LastAccessGMT, utc(2013, 2, 2, 2, 2, 2));

    // windows attributes
    const TIdMLSTFTPListItem ea = parse("type=file;win32.ea=0x00000020; a");
    EXPECT_TRUE(ea.AttributesAvailable);
    EXPECT_EQ(ea.Attributes, 0x20u);
}

TEST(MListParser, OddLinesKeepTheirEntry) {
    // an impossible or malformed timestamp leaves the date unavailable
    for (const char* line :
         {"type=file;size=5;modify=20121312100530; m13", "type=file;size=5;modify=2012; short",
          "type=file;size=5;modify=20120112100530.5000; ms"}) {
        SCOPED_TRACE(line);
        const TIdMLSTFTPListItem item = parse(QString::fromUtf8(line));
        EXPECT_FALSE(item.ModifiedAvailable);
        EXPECT_FALSE(item.Modified.isValid());
        EXPECT_EQ(item.Size, 5);
    }
    // no facts at all: the line starts with the space
    EXPECT_EQ(parse(" name with spaces ").Name, "name with spaces ");
    EXPECT_EQ(parse("type=file;size=1;").Name, "");
}

TEST(MListParser, Listing) {
    TIdFTPListItems items;
    TIdFTPLPMList().ParseListing({"type=cdir; .", "", "type=file;size=1; a"}, items, {});
    ASSERT_EQ(items.Count(), 2);
    EXPECT_EQ(items[0].Name, ".");
    EXPECT_EQ(items[1].Data, "type=file;size=1; a");
    EXPECT_NE(dynamic_cast<const TIdMLSTFTPListItem*>(&items[1]), nullptr);
}
