#include "IdFTPListParseBase.h"
#include "IdFTPListParseMList.h"
#include "IdFTPListParseNList.h"
#include "IdFTPListParseUnix.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

const QStringList kUnixListing = {
    "total 8",
    "drwxr-xr-x    2 root     root          4096 Jan 12  2012 movie",
    "-rw-r--r--    1 root     root          1234 Jan 12  2012 lamedb",
};

TIdFTPListResult raw(const QStringList& lines, bool details = true, bool usedMls = false) {
    return {lines, details, usedMls, {}};
}

} // namespace

TEST(Registry, ChoosesTheParserByFlagsAndCheck) {
    const TIdFTPParsedListing unix = parseListing(raw(kUnixListing), "UNIX Type: L8");
    EXPECT_EQ(unix.FormatName, "Unix");
    ASSERT_EQ(unix.Items.Count(), 2);
    EXPECT_EQ(unix.Items[0].Kind, TIdFTPListItemKind::Directory);
    EXPECT_EQ(unix.Items[1].Name, "lamedb");
    QStringList walked;
    for (const TIdFTPListItem& item : unix.Items)
        walked.append(item.Name);
    EXPECT_EQ(walked, (QStringList{"movie", "lamedb"}));

    // without details every line is a name, however it looks
    const TIdFTPParsedListing names = parseListing(raw(kUnixListing, false), "UNIX Type: L8");
    EXPECT_EQ(names.FormatName, "NLST");
    ASSERT_EQ(names.Items.Count(), 3);
    EXPECT_EQ(names.Items[1].Name, kUnixListing[1]);
    EXPECT_EQ(names.Items[1].Kind, TIdFTPListItemKind::File);

    // MLSD listings go to the facts parser, which no check would pick
    const TIdFTPParsedListing mlsd = parseListing(
        raw({"type=cdir; .", "type=pdir; ..", "type=file;size=3; a"}, true, true), "UNIX Type: L8");
    EXPECT_EQ(mlsd.FormatName, "MLST");
    ASSERT_EQ(mlsd.Items.Count(), 3);
    EXPECT_EQ(mlsd.Items[0].Kind, TIdFTPListItemKind::Directory);
    EXPECT_EQ(mlsd.Items[1].Kind, TIdFTPListItemKind::Directory);
    EXPECT_EQ(mlsd.Items[2].Size, 3);
}

TEST(Registry, UnknownOrEmptyListingsGiveNoEntries) {
    const TIdFTPParsedListing windows =
        parseListing(raw({"01-12-12  10:05AM       <DIR>          bin"}), "Windows_NT");
    EXPECT_EQ(windows.FormatName, "");
    EXPECT_EQ(windows.Items.Count(), 0);
    const TIdFTPParsedListing empty = parseListing(raw({}), "UNIX Type: L8");
    EXPECT_EQ(empty.FormatName, "");
    EXPECT_EQ(empty.Items.Count(), 0);
}

TEST(Registry, DefaultOrderAndMissingDetailedParsers) {
    const TIdFTPListParserRegistry& registry = TIdFTPListParserRegistry::Default();
    EXPECT_NE(dynamic_cast<const TIdFTPLPNList*>(registry.Find("NLST")), nullptr);
    EXPECT_NE(dynamic_cast<const TIdFTPLPMList*>(registry.Find("MLST")), nullptr);
    EXPECT_NE(dynamic_cast<const TIdFTPLPUnix*>(registry.Find("Unix")), nullptr);
    EXPECT_EQ(registry.Find("VMS"), nullptr);

    TIdFTPListParserRegistry bare;
    bare.Register(std::make_unique<TIdFTPLPNList>());
    bare.Register(std::make_unique<TIdFTPLPMList>());
    EXPECT_THROW(bare.Parse(raw(kUnixListing), {}), EIdFTPListParseError);
    EXPECT_EQ(bare.Parse(raw(kUnixListing, false), {}).Items.Count(), 3);
    EXPECT_EQ(bare.Parse(raw({"type=file; a"}, true, true), {}).Items.Count(), 1);
}

TEST(Registry, FromBytesToEntries) {
    const QByteArray bytes = "\xEF\xBB\xBF"
                             "total 4\r\n"
                             "-rw-r--r--    1 root     root     1234567890 Mar  3 20:15 "
                             "Caf\xC3\xA9 News.ts\r\n"
                             "-rw-r--r--    1 root     root             7 Foo  3 20:15 odd.ts\r\n";
    const QDateTime now(QDate(2026, 6, 15), QTime(12, 0));
    const TIdFTPParsedListing parsed =
        parseListing(raw(decodeListing(bytes)), "UNIX Type: L8", now);
    ASSERT_EQ(parsed.Items.Count(), 2);
    EXPECT_EQ(parsed.Items[0].Name, QString::fromUtf8("Café News.ts"));
    EXPECT_EQ(parsed.Items[0].Modified, QDateTime(QDate(2026, 3, 3), QTime(20, 15, 0, 999)));
    EXPECT_EQ(parsed.Items[1].Name, "odd.ts");
    EXPECT_FALSE(parsed.Items[1].ModifiedAvailable);
}
