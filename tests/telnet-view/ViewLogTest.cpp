// The terminal's log: off unless switched on; then every character shown is appended between
// the open and close markers, escape sequences included.

#include "CustomEmulVT.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace corvane;

TEST(ViewLog, AppendsEveryShownCharacterBetweenMarkers) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("EMULVT.LOG"));
    TEmulVT vt;
    EXPECT_FALSE(vt.Log());
    EXPECT_EQ(vt.LogFileName(), "EMULVT.LOG");
    vt.SetLogFileName(path);
    vt.WriteStr(QStringLiteral("before"));
    EXPECT_FALSE(QFile::exists(path));

    vt.SetLog(true);
    vt.WriteStr(QStringLiteral("ls\x1b[1m"));
    vt.WriteChar(u'!');
    vt.SetLog(false);
    vt.SetLog(true); // appends to what is there
    vt.WriteStr(QStringLiteral("x"));
    vt.SetLog(false);
    QFile log(path);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), "<Open>ls\x1b[1m!<Close><Open>x<Close>");
}
