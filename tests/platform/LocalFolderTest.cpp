#include "LocalFolder.h"

#include "FileMask.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace corvane;

TEST(FileMask, WindowsPatterns) {
    struct Case {
        const char* mask;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.xml;*.tv;*.radio;*.", "lamedb", true},
        {"*.xml;*.tv;*.radio;*.", "satellites.xml", true},
        {"*.xml;*.tv;*.radio;*.", "userbouquet.fav.tv", true},
        {"*.xml;*.tv;*.radio;*.", "bouquets.RADIO", true},
        {"*.xml;*.tv;*.radio;*.", "notes.txt", false},
        {"*.xml;*.tv;*.radio;*.", "tv", true},
        {"*.*", "README", true},
        {"*.*", "a.b.c", true},
        {"*.ko", "dvb-bcm7335.ko", true},
        {"*.ko", "dvb.ko.bak", false},
        {"a?c*", "abcdef", true},
        {"", "anything", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileMask(c.mask).matches(c.name), c.matches) << c.mask << " " << c.name;
}

TEST(LocalFolder, PlainFilesOnly) {
    QTemporaryDir dir;
    for (const char* name : {"lamedb", "a.tv", ".hidden", "readonly.tv"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QFile::setPermissions(dir.filePath("readonly.tv"), QFile::ReadOwner);
    QDir(dir.path()).mkdir("sub.tv");
    QStringList names = plainFileNames(dir.path(), FileMask("*.tv;*."));
    names.sort();
    // Root can write a read-only file, so it is listed when the tests run as root.
    QStringList expected{"a.tv", "lamedb"};
    if (QFileInfo(dir.filePath("readonly.tv")).isWritable())
        expected << "readonly.tv";
    EXPECT_EQ(names, expected);
}
