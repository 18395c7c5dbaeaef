#include "TextCodecs.h"

#include "SocketErrorCodes.h"

#include <cerrno>
#include <gtest/gtest.h>

using namespace corvane;

TEST(TextCodecs, Cp1252RoundTripsEveryByte) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString text = decodeCp1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text[0x80], QChar(0x20AC)); // euro sign
    EXPECT_EQ(text[0xE9], QChar(0xE9));
    EXPECT_EQ(encodeCp1252(text), all);
}

TEST(TextCodecs, UnmappableCharactersBecomeQuestionMarks) {
    EXPECT_EQ(encodeCp1252(QString::fromUtf8("a\u4e2db")), QByteArray("a?b"));
    EXPECT_EQ(encodeAscii(QString::fromUtf8("caf\u00e9")), QByteArray("caf?"));
    EXPECT_EQ(decodeAscii(QByteArray("x\xffy")), QStringLiteral("x?y"));
}

TEST(TextCodecs, Utf8Validity) {
    EXPECT_TRUE(isValidUtf8(QByteArray("plain")));
    EXPECT_TRUE(isValidUtf8(QByteArray("caf\xc3\xa9")));
    EXPECT_FALSE(isValidUtf8(QByteArray("caf\xe9")));
    EXPECT_FALSE(isValidUtf8(QByteArray("\xc0\xaf"))); // overlong '/'
}

TEST(SocketErrorCodes, MapsErrnoToWindowsSocketsNumbers) {
    EXPECT_EQ(wsaCodeFromErrno(ECONNREFUSED), 10061);
    EXPECT_EQ(wsaCodeFromErrno(EWOULDBLOCK), 10035);
    EXPECT_EQ(wsaCodeFromErrno(ECONNRESET), 10054);
    EXPECT_EQ(wsaCodeFromErrno(ENOTCONN), 10057);
    EXPECT_EQ(wsaCodeFromErrno(ETIMEDOUT), 10060);
}
