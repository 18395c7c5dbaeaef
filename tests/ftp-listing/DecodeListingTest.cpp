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
        EXPECT_EQ(decodeListing(c.bytes, TextEncoding::Cp1252), c.lines);
        EXPECT_EQ(decodeListing(c.bytes, TextEncoding::Utf8), c.lines);
    }
}

TEST(DecodeListing, Encodings) {
    // code page 1252 after login, UTF-8 once the server agreed to it
    EXPECT_EQ(decodeListing("Caf\xE9 \x80\r\n", TextEncoding::Cp1252),
              QStringList{QString::fromUtf8("Café €")});
    EXPECT_EQ(decodeListing("Caf\xC3\xA9\r\n", TextEncoding::Utf8),
              QStringList{QString::fromUtf8("Café")});
    // the byte-order mark goes only with UTF-8
    EXPECT_EQ(decodeListing("\xEF\xBB\xBFx\r\n", TextEncoding::Utf8), QStringList{"x"});
    EXPECT_EQ(decodeListing("\xEF\xBB\xBFx", TextEncoding::Cp1252),
              QStringList{QString::fromUtf8("ï»¿x")});
    EXPECT_EQ(decodeListing("\xEF\xBB\xBF", TextEncoding::Utf8), QStringList{});
}
