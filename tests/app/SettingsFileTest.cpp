#include "SettingsFile.h"

#include "Unscramble.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Unscramble, EmptyTwiceAndHighByte) {
    EXPECT_EQ(Unscramble(QString()), QString());
    const QString plain = QString::fromUtf8("Corvane caf\u00e9 1.0");
    EXPECT_NE(Unscramble(plain), plain);
    EXPECT_EQ(Unscramble(Unscramble(plain)), plain);
    // Only the low byte counts: U+0159 reads as 0x59 ^ 0x1A.
    EXPECT_EQ(Unscramble(QString(QChar(0x0159))), QString(QChar(0x59 ^ 0x1A)));
}

TEST(SettingsFile, FirstMatchingUntrimmedCaseInsensitiveName) {
    const auto s =
        SettingsFile::fromBytes("# note\r\nHostName=192.168.1.10 \r\nhostname=10.0.0.1\r\n"
                                "username =x\r\npassword==secret\r\nftpport\r\n");
    EXPECT_EQ(s.value("hostname"), "192.168.1.10 ");
    EXPECT_EQ(s.value("username"), std::nullopt); // a blank before '=' is part of the name
    EXPECT_EQ(s.value("password"), "=secret");
    EXPECT_EQ(s.value("ftpport"), std::nullopt); // a line without '=' has no name
}

TEST(SettingsFile, LineEndsAndByteOrderMarks) {
    struct Case {
        QByteArray bytes;
        QString hostname;
    } cases[] = {
        {"hostname=a\nusername=b", "a"},
        {"hostname=a\rusername=b\r", "a"},
        {"\xEF\xBB\xBFhostname=caf\xC3\xA9\r\n", QString::fromUtf8("caf\u00e9")},
        {QByteArray("\xFF\xFEh\0o\0s\0t\0n\0a\0m\0e\0=\0x\0", 22), "x"},
        {QByteArray("\xFE\xFF\0h\0o\0s\0t\0n\0a\0m\0e\0=\0x", 22), "x"},
        {"hostname=caf\xE9\r\n", QString::fromUtf8("caf\u00e9")},     // code page 1252
        {"hostname=\x80uro\r\n", QString::fromUtf8("\u20acuro")},     // code page 1252 euro
        {"hostname=caf\xC3\xA9\r\n", QString::fromUtf8("caf\u00e9")}, // UTF-8 without a mark
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingsFile::fromBytes(c.bytes).value("hostname"), c.hostname)
            << c.bytes.toHex().constData();
}

TEST(SettingsFile, WriteBackKeepsForeignLinesRemovesEmptyAppendsMissing) {
    auto s = SettingsFile::fromBytes("[box]\r\npassword=old\r\nhostname=1\r\nother=keep\r\n");
    s.setValue("hostname", "192.168.1.10");
    s.setValue("password", "");
    s.setValue("ftpport", "21");
    EXPECT_EQ(s.toBytes(),
              QByteArray("[box]\r\nhostname=192.168.1.10\r\nother=keep\r\nftpport=21\r\n"));
}

TEST(SettingsFile, WhatWeWriteReadsBackTheSameAndOnlyForTheOwner) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Corvane.ini");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("password=x\r\n");
    }
    auto s = *SettingsFile::load(path);
    const QString password = QString::fromUtf8("p\u00e4ss\u20ac\u4e2d");
    s.setValue("password", password);
    ASSERT_TRUE(s.save(path));
    EXPECT_EQ(SettingsFile::load(path)->value("password"), password);
    EXPECT_EQ(QFile::permissions(path) &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
}
