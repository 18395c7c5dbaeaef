// The Debian package as a user's machine gets it: built by CPack from this build folder,
// unpacked into a scratch root, every file where the desktop looks for it, and the program
// started from there.
#include "DesktopTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kId = QStringLiteral("org.example.corvane");

class Package : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const QStringList missing = corvane::test::missingTools({{"dpkg-deb", "dpkg"},
                                                                 {"dpkg-shlibdeps", "dpkg-dev"},
                                                                 {"file", "file"},
                                                                 {"strip", "binutils"}});
        if (!missing.isEmpty()) {
            skipReason = new std::string("not installed: " + missing.join(", ").toStdString() +
                                         "; tools/install-deps.sh installs them");
            return;
        }
        scratch = new QTemporaryDir;
        built = corvane::test::runProgram({CORVANE_CPACK, "-G", "DEB", "--config",
                                           CORVANE_BINARY_DIR "/CPackConfig.cmake", "-B",
                                           scratch->filePath("out")});
        const QStringList debs =
            QDir(scratch->filePath("out")).entryList({"corvane_" CORVANE_VERSION "_*.deb"});
        deb = debs.size() == 1 ? scratch->filePath("out/" + debs.first()) : QString();
        unpacked = corvane::test::runProgram({"dpkg-deb", "-x", deb, scratch->filePath("root")});
    }
    static void TearDownTestSuite() {
        delete scratch;
        delete skipReason;
    }
    void SetUp() override {
        if (skipReason != nullptr)
            GTEST_SKIP() << *skipReason;
        ASSERT_EQ(built.exitCode, 0) << built.output.constData() << built.errors.constData();
        ASSERT_FALSE(deb.isEmpty())
            << "no corvane_" CORVANE_VERSION "_ARCH.deb: " << built.output.constData();
        ASSERT_EQ(unpacked.exitCode, 0) << unpacked.errors.constData();
    }
    static QString root(const QString& path) { return scratch->filePath("root") + path; }

    static inline std::string* skipReason = nullptr;
    static inline QTemporaryDir* scratch = nullptr;
    static inline corvane::test::ProgramResult built;
    static inline corvane::test::ProgramResult unpacked;
    static inline QString deb;
};

TEST_F(Package, HoldsExactlyTheProgramItsSettingsTemplateAndItsDesktopFiles) {
    // Each file with its Qt permission flags: 7755 is rwxr-xr-x, 6644 is rw-r--r--.
    const QStringList expected = {
        "/usr/bin/Corvane.ini 6644",
        "/usr/bin/corvane 7755",
        "/usr/share/applications/" + kId + ".desktop 6644",
        "/usr/share/icons/hicolor/128x128/apps/" + kId + ".png 6644",
        "/usr/share/icons/hicolor/256x256/apps/" + kId + ".png 6644",
        "/usr/share/icons/hicolor/48x48/apps/" + kId + ".png 6644",
        "/usr/share/icons/hicolor/scalable/apps/" + kId + ".svg 6644",
        "/usr/share/metainfo/" + kId + ".metainfo.xml 6644",
    };
    QStringList found;
    QDirIterator files(root(""), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QFileInfo file(files.next());
        found += file.filePath().mid(root("").size()) + ' ' +
                 QString::number(int(file.permissions()), 16);
    }
    found.sort();
    EXPECT_EQ(found, expected);

    // The template everyone starts from is the one in the sources, password and all empty.
    EXPECT_EQ(corvane::test::fileBytes(root("/usr/bin/Corvane.ini")),
              corvane::test::fileBytes(CORVANE_SOURCE_DIR "/resources/Corvane.ini"));
}

TEST_F(Package, DesktopFindsTheProgramAndTheIconTheEntryNames) {
    const QString entryName = kId + ".desktop";
    const auto entry = corvane::test::desktopEntry(root("/usr/share/applications/" + entryName));
    EXPECT_TRUE(QFileInfo(root("/usr/bin/" + entry.value("Exec"))).isExecutable());
    for (int size : {48, 128, 256})
        EXPECT_EQ(QImage(root(QStringLiteral("/usr/share/icons/hicolor/%1x%1/apps/").arg(size) +
                              entry.value("Icon") + ".png"))
                      .size(),
                  QSize(size, size));
    EXPECT_TRUE(
        corvane::test::fileBytes(root("/usr/share/metainfo/" + kId + ".metainfo.xml"))
            .contains("<launchable type=\"desktop-id\">" + entryName.toUtf8() + "</launchable>"));
}

TEST_F(Package, DependsOnTheLibrariesTheProgramLinks) {
    const auto depends = corvane::test::runProgram({"dpkg-deb", "-f", deb, "Depends"});
    for (const char* package : {"libqt6widgets6", "libqt6gui6", "libjpeg62-turbo", "libc6"})
        EXPECT_TRUE(depends.output.contains(package))
            << package << " in " << depends.output.constData();
}

TEST_F(Package, ProgramStartsFromTheUnpackedRoot) {
    const auto version = corvane::test::runWithoutDisplay(root("/usr/bin/corvane"), {"--version"});
    EXPECT_EQ(version.exitCode, 0) << version.errors.constData();
    EXPECT_EQ(version.output, "Corvane Version 1.0\n");
}

} // namespace
