#include "IdFTPList.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace corvane;

TEST(DecodeListing, LineBreaks) {
    struct Case {
        QByteArray bytes;
        QStringList lines;
    };
    const Case cases[] = {
        {"", {}},
        {"\r\n", {""}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\n\nb\r\n\r\n", {"a", "", "b", ""}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {QByteArray("a\r\nb\0c\r\nd", 10), {"a", "b"}},
        {QByteArray("\0a", 2), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        EXPECT_EQ(decodeListing(c.bytes), c.lines);
    }
}

TEST(DecodeListing, EachLineIsUtf8OrByteForByte) {
    QList<bool> byteForByte;
    // UTF-8 lines read as UTF-8; a line that is not UTF-8 reads byte for byte, each on its own.
    EXPECT_EQ(decodeListing("Caf\xC3\xA9 \xE2\x80\x93 Stra\xC3\x9F"
                            "e\r\ncaf\xE9\r\n\xE6\x96\xB0\n",
                            &byteForByte),
              (QStringList{QString::fromUtf8("Café – Straße"), QString::fromUtf8("café"),
                           QString::fromUtf8("新")}));
    EXPECT_EQ(byteForByte, (QList<bool>{false, true, false}));
    // Bytes 0x80 to 0x9F are kept as they are, not read as code page 1252.
    EXPECT_EQ(decodeListing("\x80\x9F", &byteForByte),
              QStringList{QString::fromLatin1("\x80\x9F")});
    EXPECT_EQ(byteForByte, QList<bool>{true});
    EXPECT_EQ(decodeListing("plain\r\n", &byteForByte), QStringList{"plain"});
    EXPECT_TRUE(byteForByte.isEmpty());
    // A leading byte-order mark is skipped.
    EXPECT_EQ(decodeListing("\xEF\xBB\xBFx\r\n"), QStringList{"x"});
    EXPECT_EQ(decodeListing("\xEF\xBB\xBF"), QStringList{});
}

TEST(DecodeListing, NamesKeepTheBytesTheServerListed) {
    const QByteArray latin1Name = "Ve\xE8"
                                  "ern\xEDk.ts";
    const QByteArray names[] = {"Tagesschau \xE2\x80\x93 Stra\xC3\x9F"
                                "e.ts",
                                latin1Name, "\xE3\x80\x8ANews\xE3\x80\x8B.ts", "two  spaces .ts"};
    QByteArray listing = "total 4\r\n";
    for (const QByteArray& name : names)
        listing += "-rw-r--r--    1 root     root          12 Mar  3 20:15 " + name + "\r\n";
    listing += "lrwxrwxrwx    1 root     root           9 Mar  3 20:15 l\xE9 -> /media/hdd/\r\n";
    TIdFTPListResult raw;
    raw.Lines = decodeListing(listing, &raw.ByteForByte);
    const TIdFTPParsedListing parsed = parseListing(raw, QStringLiteral("UNIX Type: L8"));
    ASSERT_EQ(parsed.Items.Count(), 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(parsed.Items[i].NameBytes, names[i]);
    EXPECT_EQ(parsed.Items[1].Name, QString::fromLatin1(latin1Name));
    EXPECT_EQ(parsed.Items[4].NameBytes, "l\xE9");
    // A name that reads the same as another keeps its own bytes.
    EXPECT_EQ(decodeRemoteName("caf\xE9"), decodeRemoteName("caf\xC3\xA9"));
}
