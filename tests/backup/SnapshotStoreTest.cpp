#include "SnapshotStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using corvane::backup::SnapshotStore;

namespace {

using Tree = std::map<QString, QByteArray>; // relative path -> contents

class SnapshotStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(work.isValid());
        writeTree({{"enigma2/lamedb", "eDVB services /4/\n"},
                   {"enigma2/settings", "config.misc.firstrun=false\n"},
                   {"enigma2/userbouquet.Straße – 東京.tv", "#NAME Straße\n"},
                   {"tuxbox/satellites.xml", "<satellites/>\n"},
                   {"cfg/empty.key", ""}});
    }

    void writeTree(const Tree& tree) {
        for (const auto& [path, contents] : tree) {
            const QString full = work.filePath(path);
            QDir().mkpath(QFileInfo(full).absolutePath());
            QFile file(full);
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                << path.toStdString();
            file.write(contents);
        }
    }

    static Tree readTree(const QString& root) {
        Tree tree;
        for (const QString& folder : SnapshotStore::folders()) {
            QDir dir(QDir(root).filePath(folder));
            for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
                QFile file(dir.filePath(name));
                EXPECT_TRUE(file.open(QIODevice::ReadOnly));
                tree[folder + u'/' + name] = file.readAll();
            }
        }
        return tree;
    }

    static QDateTime at(int second) {
        return QDateTime(QDate(2026, 12, 13), QTime(4, 15, 0)).addSecs(second);
    }

    QTemporaryDir work;
    SnapshotStore store{work.path()};
};

TEST_F(SnapshotStoreTest, SnapshotHoldsTheFoldersReadOnlyWithAManifest) {
    const Tree before = readTree(work.path());
    const QString name = store.create(at(0));
    EXPECT_EQ(name, "2026-12-13_041500");
    EXPECT_EQ(store.names(), QStringList{name});
    EXPECT_EQ(readTree(store.path(name)), before);
    EXPECT_TRUE(store.verify(name).isEmpty()) << store.verify(name).join('\n').toStdString();

    const auto manifest = store.manifest(name);
    ASSERT_TRUE(manifest);
    ASSERT_EQ(manifest->size(), before.size());
    EXPECT_EQ(manifest->front().path, "cfg/empty.key");
    EXPECT_EQ(manifest->front().size, 0);
    // SHA-256 of the empty file.
    EXPECT_EQ(manifest->front().sha256,
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    const QFileInfo lamedb(store.path(name) + "/enigma2/lamedb");
    // Mode bits, not isWritable(): root may write anything.
    EXPECT_EQ(lamedb.permissions() & (QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther),
              QFile::Permissions());
    EXPECT_TRUE(QDir(store.root()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot) ==
                QStringList{name})
        << "no partial folder is left behind";
}

TEST_F(SnapshotStoreTest, TheNewestTenAreKept) {
    QStringList made;
    for (int i = 0; i < 11; ++i)
        made.prepend(store.create(at(i * 60)));
    const QStringList kept = store.names();
    ASSERT_EQ(kept.size(), 10);
    EXPECT_EQ(kept, made.mid(0, 10));
    EXPECT_FALSE(QFileInfo::exists(store.path(made.back()))) << "the oldest is removed whole";
}

TEST_F(SnapshotStoreTest, TwoSnapshotsInOneSecondAreBothKept) {
    const QString first = store.create(at(0));
    const QString second = store.create(at(0));
    EXPECT_NE(first, second);
    EXPECT_EQ(store.names(), (QStringList{second, first}));
}

TEST_F(SnapshotStoreTest, VerifyFindsChangedMissingAndUnlistedFiles) {
    const QString name = store.create(at(0));
    const QString snap = store.path(name);
    QFile::setPermissions(snap + "/enigma2",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(snap + "/enigma2/settings", QFile::ReadOwner | QFile::WriteOwner);
    {
        QFile changed(snap + "/enigma2/settings");
        ASSERT_TRUE(changed.open(QIODevice::Append));
        changed.write("x");
    }
    ASSERT_TRUE(QFile::remove(snap + "/enigma2/lamedb"));
    QFile extra(snap + "/enigma2/stray");
    ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
    extra.close();

    const QStringList problems = store.verify(name);
    EXPECT_EQ(problems, (QStringList{"enigma2/lamedb: missing",
                                     "enigma2/settings: changed since the snapshot was taken",
                                     "enigma2/stray: not in the manifest"}));
}

TEST_F(SnapshotStoreTest, RestorePutsBackExactlyTheSnapshot) {
    const Tree good = readTree(work.path());
    const QString name = store.create(at(0));
    writeTree({{"enigma2/settings", "broken\n"}, {"enigma2/new-junk", "junk"}});
    QFile::remove(work.filePath("tuxbox/satellites.xml"));

    store.restore(name);
    EXPECT_EQ(readTree(work.path()), good);
    EXPECT_TRUE(QFileInfo(work.filePath("enigma2/lamedb")).permissions() & QFile::WriteOwner)
        << "restored files must be offered by the local lists and replaced by the next backup";
    EXPECT_TRUE(store.verify(name).isEmpty());
}

TEST_F(SnapshotStoreTest, DamagedOrUnknownSnapshotIsRefusedBeforeAnythingLocalChanges) {
    const QString name = store.create(at(0));
    writeTree({{"enigma2/settings", "current\n"}});
    const Tree current = readTree(work.path());

    QFile::setPermissions(store.path(name) + "/manifest.txt", QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(store.path(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    {
        QFile manifest(store.path(name) + "/manifest.txt");
        ASSERT_TRUE(manifest.open(QIODevice::Append));
        manifest.write(QByteArray(64, 'a') + " 1 enigma2/../../outside\n");
    }
    EXPECT_THROW(store.restore(name), std::runtime_error);
    EXPECT_THROW(store.restore("2020-01-01_000000"), std::runtime_error);
    EXPECT_THROW(store.restore("../" + name), std::runtime_error);
    EXPECT_EQ(readTree(work.path()), current);
}

} // namespace
