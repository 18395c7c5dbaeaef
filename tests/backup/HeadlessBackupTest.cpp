// The backup without a window against the receiver simulator: what it fetches, what it
// verifies, and when it writes a snapshot.
#include "HeadlessBackup.h"

#include "ReceiverSim.h"
#include "SnapshotStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <array>
#include <gtest/gtest.h>

using namespace corvane::backup;
using corvane::test::ReceiverSim;

namespace {

constexpr std::array<QLatin1StringView, 3> kExtras = {QLatin1StringView("/etc/CCcam.cfg"),
                                                      QLatin1StringView("/usr/keys/softcam.cfg"),
                                                      QLatin1StringView("/etc/no-such-file.cfg")};
constexpr std::array<const char*, 2> kModuleFolders = {"/lib/modules/3.3.8-2.0/extra/",
                                                       "/lib/modules/3.1.1/extra/"};

class HeadlessBackupTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sim = new ReceiverSim(); }
    static void TearDownTestSuite() {
        delete sim;
        sim = nullptr;
    }

    ReceiverLogin login() const {
        return {sim->address(), sim->ftpPort(), sim->username(), sim->password()};
    }

    HeadlessBackupOptions options(bool withModules = false) const {
        HeadlessBackupOptions o;
        o.extraFiles = kExtras;
        o.moduleFolders = kModuleFolders;
        o.withModules = withModules;
        o.connectTimeoutMs = 3000;
        o.readTimeoutMs = 10000;
        return o;
    }

    HeadlessBackupResult run(const HeadlessBackupOptions& o) {
        return runHeadlessBackup(login(), work.path(), o,
                                 [this](const QString& line) { lines << line; });
    }

    static QString receiverPath(const QString& remote) { return sim->rootFolder() + remote; }

    static inline ReceiverSim* sim = nullptr;
    QTemporaryDir work;
    QStringList lines;
};

TEST_F(HeadlessBackupTest, FetchesVerifiesAndSnapshotsWhatTheReceiverHolds) {
    const HeadlessBackupResult result = run(options(true));
    ASSERT_TRUE(result.ok()) << lines.join('\n').toStdString();
    EXPECT_GT(result.fetched, 10);
    ASSERT_FALSE(result.snapshot.isEmpty());

    SnapshotStore store(work.path());
    EXPECT_EQ(store.names(), QStringList{result.snapshot});
    const auto manifest = store.manifest(result.snapshot);
    ASSERT_TRUE(manifest);
    int settingsFiles = 0;
    for (const ManifestEntry& entry : *manifest) {
        const QString remote = entry.path.startsWith(u"enigma2/")  ? "/etc/" + entry.path
                               : entry.path.startsWith(u"tuxbox/") ? "/etc/" + entry.path
                                                                   : QString();
        if (remote.isEmpty())
            continue;
        ++settingsFiles;
        EXPECT_EQ(fileSha256(receiverPath(remote)), entry.sha256) << remote.toStdString();
    }
    EXPECT_EQ(settingsFiles, QDir(receiverPath("/etc/enigma2")).entryList(QDir::Files).size() +
                                 QDir(receiverPath("/etc/tuxbox")).entryList(QDir::Files).size());
    EXPECT_EQ(QDir(work.filePath("cfg")).entryList(QDir::Files), QStringList{"softcam.cfg"});
    EXPECT_FALSE(QDir(work.filePath("module_backup")).entryList({"*.ko"}, QDir::Files).isEmpty());
    EXPECT_TRUE(
        lines.last().startsWith(QString::number(result.fetched) + " files fetched, 0 failed"))
        << lines.last().toStdString();

    // The next night's run replaces the local copies and adds a second snapshot.
    const HeadlessBackupResult again = run(options(true));
    ASSERT_TRUE(again.ok()) << lines.join('\n').toStdString();
    EXPECT_EQ(again.fetched, result.fetched);
    EXPECT_EQ(store.names().size(), 2);
}

TEST_F(HeadlessBackupTest, AFileChangedOnTheReceiverFailsVerificationAndLeavesNoSnapshot) {
    HeadlessBackupOptions o = options();
    o.beforeFetch = [](const QString& remote) {
        if (remote == "/etc/enigma2/lamedb") {
            QFile file(receiverPath(remote));
            ASSERT_TRUE(file.open(QIODevice::Append));
            file.write("grown after the listing\n");
        }
    };
    const HeadlessBackupResult result = run(o);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.verifyFailed, 1);
    EXPECT_TRUE(result.snapshot.isEmpty());
    EXPECT_TRUE(SnapshotStore(work.path()).names().isEmpty());
    EXPECT_TRUE(
        lines
            .filter(QRegularExpression(R"(^Verify failed: /etc/enigma2/lamedb \(local \d+ bytes, )"
                                       R"(receiver \d+ bytes\)$)"))
            .size() == 1)
        << lines.join('\n').toStdString();
}

TEST_F(HeadlessBackupTest, AFileThatCannotBeFetchedIsCountedAndTheRunGoesOn) {
    HeadlessBackupOptions o = options();
    o.beforeFetch = [](const QString& remote) {
        if (remote == "/etc/enigma2/settings")
            QFile::rename(receiverPath(remote), receiverPath(remote) + ".moved");
    };
    const HeadlessBackupResult result = run(o);
    QFile::rename(receiverPath("/etc/enigma2/settings.moved"),
                  receiverPath("/etc/enigma2/settings"));
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.failed, 1);
    EXPECT_TRUE(QFileInfo::exists(work.filePath("tuxbox/satellites.xml")))
        << "later folders are still fetched";
    EXPECT_TRUE(SnapshotStore(work.path()).names().isEmpty());
}

TEST_F(HeadlessBackupTest, AnUnreachableReceiverFailsWithTheReason) {
    ReceiverLogin nowhere = login();
    nowhere.port = 1; // nothing listens there
    const HeadlessBackupResult result = runHeadlessBackup(
        nowhere, work.path(), options(), [this](const QString& line) { lines << line; });
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_TRUE(lines.first().startsWith("Backup stopped: ")) << lines.join('\n').toStdString();
    EXPECT_TRUE(SnapshotStore(work.path()).names().isEmpty());
}

} // namespace
