// The parser against the real thing: the listings GNU ls and busybox ls print for a folder
// whose files, links, fifo, sub-folder and dates we made ourselves.
#include "IdFTPList.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace corvane;
using Kind = TIdFTPListItemKind;

namespace {

class RealLs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        const QString root = dir_.path();
        write("Evening News - Channel One.ts", 1234);
        write("old settings", 7);
        setTime("old settings", QDateTime(QDate(2012, 1, 12), QTime(10, 5)));
        ASSERT_TRUE(QDir(root).mkdir("movie"));
        write("movie/film.ts", 42);
        ASSERT_EQ(symlink("/media/hdd/", QFile::encodeName(root + "/hdd").constData()), 0);
        ASSERT_EQ(symlink("old settings", QFile::encodeName(root + "/link").constData()), 0);
        ASSERT_EQ(mkfifo(QFile::encodeName(root + "/pipe").constData(), 0644), 0);
    }

    void write(const QString& name, int size) {
        QFile file(dir_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
    }

    void setTime(const QString& name, const QDateTime& time) {
        const utimbuf times{time.toSecsSinceEpoch(), time.toSecsSinceEpoch()};
        ASSERT_EQ(utime(QFile::encodeName(dir_.filePath(name)).constData(), &times), 0);
    }

    // The program's output for the folder, as a server would send it.
    QByteArray run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setWorkingDirectory(dir_.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LC_ALL", "C");
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(10000));
        return process.readAllStandardOutput();
    }

    static const TIdFTPListItem* find(const TIdFTPListItems& items, const QString& name) {
        for (const TIdFTPListItem& item : items)
            if (item.Name == name)
                return &item;
        return nullptr;
    }

    // `top` is put in front of the names of the listed folder (by an "ls -R" banner), and
    // `sub` in front of those in its sub-folder; a null `sub` means the listing has none.
    void expectEntries(const QByteArray& output, const QString& top = {}, const QString& sub = {}) {
        SCOPED_TRACE(output.toStdString());
        const TIdFTPParsedListing parsed =
            parseListing({decodeListing(output), true, false, {}}, "UNIX Type: L8");
        ASSERT_EQ(parsed.FormatName, "Unix");

        const TIdFTPListItem* news = find(parsed.Items, top + "Evening News - Channel One.ts");
        ASSERT_NE(news, nullptr);
        EXPECT_EQ(news->Kind, Kind::File);
        EXPECT_EQ(news->Size, 1234);
        const QDateTime written =
            QFileInfo(dir_.filePath("Evening News - Channel One.ts")).lastModified();
        EXPECT_EQ(news->Modified.date(), written.date());
        EXPECT_EQ(news->Modified.time().hour(), written.time().hour());
        EXPECT_EQ(news->Modified.time().minute(), written.time().minute());

        const TIdFTPListItem* old = find(parsed.Items, top + "old settings");
        ASSERT_NE(old, nullptr);
        EXPECT_EQ(old->Modified, QDateTime(QDate(2012, 1, 12), QTime(0, 0, 0, 999)));

        const TIdFTPListItem* movie = find(parsed.Items, top + "movie");
        ASSERT_NE(movie, nullptr);
        EXPECT_EQ(movie->Kind, Kind::Directory);

        const auto* hdd = dynamic_cast<const TIdUnixFTPListItem*>(find(parsed.Items, top + "hdd"));
        ASSERT_NE(hdd, nullptr);
        EXPECT_EQ(hdd->Kind, Kind::SymLinkDir);
        EXPECT_EQ(hdd->LinkTarget, "/media/hdd");
        const auto* link =
            dynamic_cast<const TIdUnixFTPListItem*>(find(parsed.Items, top + "link"));
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->Kind, Kind::SymLink);
        EXPECT_EQ(link->LinkTarget, "old settings");

        const TIdFTPListItem* pipe = find(parsed.Items, top + "pipe");
        ASSERT_NE(pipe, nullptr);
        EXPECT_EQ(pipe->Kind, Kind::Fifo);

        if (!sub.isNull()) {
            const TIdFTPListItem* film = find(parsed.Items, sub + "film.ts");
            ASSERT_NE(film, nullptr);
            EXPECT_EQ(film->Size, 42);
        }
    }

    QTemporaryDir dir_;
};

} // namespace

TEST_F(RealLs, GnuLs) {
    expectEntries(run("ls", {"-l"}));
    expectEntries(run("ls", {"-lis"}));
    expectEntries(run("ls", {"-lR"}), "", "movie/"); // banners ".:" and "./movie:"
    expectEntries(run("ls", {"-lR", dir_.path()}), dir_.path() + "/", dir_.path() + "/movie/");
}

TEST_F(RealLs, BusyboxLs) {
    const QString busybox = QStandardPaths::findExecutable("busybox");
    if (busybox.isEmpty())
        GTEST_SKIP() << "busybox is not installed";
    expectEntries(run(busybox, {"ls", "-l"}));
    expectEntries(run(busybox, {"ls", "-lis"}));
    expectEntries(run(busybox, {"ls", "-lR"}), "", "movie/");
}
