#include "WorkFolder.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace corvane;

TEST(WorkFolder, ArgumentWinsOverExecutableFolder) {
    QTemporaryDir exeDir, chosen;
    const QString sep = QDir::separator();
    EXPECT_EQ(resolveWorkFolder({"corvane", "--work-folder", chosen.path()}, exeDir.path()),
              chosen.path() + sep);
    EXPECT_EQ(resolveWorkFolder({"corvane", "--work-folder=" + chosen.path()}, exeDir.path()),
              chosen.path() + sep);
    EXPECT_EQ(resolveWorkFolder({"corvane"}, exeDir.path()), exeDir.path() + sep);
}

TEST(WorkFolder, TrailingSeparatorIsAddedOnce) {
    EXPECT_EQ(withTrailingSeparator("/a/b"), "/a/b/");
    EXPECT_EQ(withTrailingSeparator("/a/b/"), "/a/b/");
}
