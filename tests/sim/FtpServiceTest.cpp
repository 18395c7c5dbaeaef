// The simulated receiver's FTP service as a client sees it, on both servers: pyftpdlib
// (advertises MLSD) and vsftpd (LIST only).
#include "ReceiverSim.h"
#include "SimClients.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <unistd.h>

using namespace corvane::test;

namespace {

struct Variant {
    const char* server;
    bool advertisesMlsd;
};

class FtpServiceTest : public ::testing::TestWithParam<Variant> {
protected:
    static void TearDownTestSuite() { sims().clear(); }

    static std::map<QString, std::unique_ptr<ReceiverSim>>& sims() {
        static std::map<QString, std::unique_ptr<ReceiverSim>> running;
        return running;
    }

    // One simulator per server, shared by the tests of that server.
    ReceiverSim& sim() {
        auto& slot = sims()[QString::fromLatin1(GetParam().server)];
        if (!slot) {
            ReceiverSimOptions options;
            options.ftpVariant = QString::fromLatin1(GetParam().server);
            slot = std::make_unique<ReceiverSim>(options);
        }
        return *slot;
    }

    QString url(const QString& path) {
        return ftpUrl(sim().username(), sim().password(), sim().address(), sim().ftpPort(), path);
    }

    ProgramResult curl(QStringList arguments) {
        return runProgram(QStringList{QStringLiteral("curl"), QStringLiteral("-sS"),
                                      QStringLiteral("--max-time"), QStringLiteral("30")} +
                          arguments);
    }

    void SetUp() override {
        if (QLatin1String(GetParam().server) == QLatin1String("vsftpd") && ::geteuid() != 0)
            GTEST_SKIP() << "the vsftpd variant of the simulator needs root";
    }

    QTemporaryDir local;
};

TEST_P(FtpServiceTest, ListsAFolderAsUnixLongListing) {
    const ProgramResult listing = curl({url(QStringLiteral("/etc/enigma2/"))});
    ASSERT_EQ(listing.exitCode, 0) << listing.errors.constData();
    bool sawFolder = false;
    bool sawLamedb = false;
    bool sawEmpty = false;
    for (const QByteArray& line : listing.output.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().simplified().split(' ');
        if (fields.size() < 9)
            continue;
        sawFolder |= fields.last() == "epgimport" && line.startsWith('d');
        sawLamedb |= fields.last() == "lamedb" && line.startsWith('-');
        sawEmpty |= fields.last() == "blacklist" && fields[4] == "0";
    }
    EXPECT_TRUE(sawFolder && sawLamedb && sawEmpty) << listing.output.constData();
}

TEST_P(FtpServiceTest, FetchesFilesByteExact) {
    // Modules and recordings hold CR, LF and NUL bytes; the recording's name has blanks.
    for (const QString& path :
         {QStringLiteral("/lib/modules/3.1.1/extra/dvb-core.ko"),
          QStringLiteral("/media/hdd/movie/20140312 2000 - BBC One HD - The News at Six.ts"),
          QStringLiteral("/etc/tuxbox/config/oscam.conf")}) {
        const QString target = local.filePath(QStringLiteral("fetched"));
        const ProgramResult fetch = curl({QStringLiteral("-o"), target, url(path)});
        ASSERT_EQ(fetch.exitCode, 0) << path.toStdString() << fetch.errors.constData();
        const QByteArray expected = fileBytes(sim().rootFolder() + path);
        ASSERT_FALSE(expected.isEmpty()) << path.toStdString();
        EXPECT_EQ(fileBytes(target), expected) << path.toStdString();
    }
    const QByteArray module = fileBytes(sim().rootFolder() + "/lib/modules/3.1.1/extra/brcmfb.ko");
    EXPECT_TRUE(module.contains("\r\n") && module.contains('\0') && module.endsWith('\r'));
}

TEST_P(FtpServiceTest, StoresDeletesAndMakesFolders) {
    QByteArray payload;
    for (int i = 0; i < 70000; ++i)
        payload.append(static_cast<char>((i * 7) % 256));
    payload.append("\r\n\r\r\n\n");
    const QString source = local.filePath(QStringLiteral("upload.bin"));
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(payload);
    file.close();

    ProgramResult store = curl({QStringLiteral("-T"), source, url(QStringLiteral("/tmp/"))});
    ASSERT_EQ(store.exitCode, 0) << store.errors.constData();
    EXPECT_EQ(fileBytes(sim().rootFolder() + "/tmp/upload.bin"), payload);

    const ProgramResult change =
        curl({QStringLiteral("-Q"), QStringLiteral("DELE /tmp/upload.bin"), QStringLiteral("-Q"),
              QStringLiteral("MKD /media/usb/movie"), url(QStringLiteral("/"))});
    ASSERT_EQ(change.exitCode, 0) << change.errors.constData();
    EXPECT_FALSE(QFile::exists(sim().rootFolder() + "/tmp/upload.bin"));
    EXPECT_TRUE(QDir(sim().rootFolder() + "/media/usb/movie").exists());
}

TEST_P(FtpServiceTest, AnswersSizeInAsciiType) {
    const ProgramResult size = curl(
        {QStringLiteral("-v"), QStringLiteral("-Q"), QStringLiteral("TYPE A"), QStringLiteral("-Q"),
         QStringLiteral("SIZE /etc/enigma2/lamedb"), QStringLiteral("-Q"),
         QStringLiteral("*SIZE /usr/keys/SoftCam.Key"), url(QStringLiteral("/"))});
    ASSERT_EQ(size.exitCode, 0) << size.errors.constData();
    const qint64 expected = fileBytes(sim().rootFolder() + "/etc/enigma2/lamedb").size();
    EXPECT_TRUE(size.errors.contains("< 213 " + QByteArray::number(expected)))
        << size.errors.constData();
    EXPECT_TRUE(size.errors.contains("< 550")) << size.errors.constData();
}

TEST_P(FtpServiceTest, OffersMlsdOnlyWhereTheServerAdvertisesIt) {
    const ProgramResult features = curl({QStringLiteral("-v"), QStringLiteral("-Q"),
                                         QStringLiteral("FEAT"), url(QStringLiteral("/"))});
    ASSERT_EQ(features.exitCode, 0) << features.errors.constData();
    EXPECT_EQ(features.errors.contains("MLST"), GetParam().advertisesMlsd);

    const ProgramResult machineListing =
        curl({QStringLiteral("-X"), QStringLiteral("MLSD"), url(QStringLiteral("/etc/enigma2/"))});
    if (GetParam().advertisesMlsd) {
        ASSERT_EQ(machineListing.exitCode, 0) << machineListing.errors.constData();
        EXPECT_TRUE(machineListing.output.contains("type=file;"));
        EXPECT_TRUE(machineListing.output.contains("; lamedb\n"));
    } else {
        EXPECT_NE(machineListing.exitCode, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, FtpServiceTest,
                         ::testing::Values(Variant{"pyftpdlib", true}, Variant{"vsftpd", false}),
                         [](const ::testing::TestParamInfo<Variant>& testInfo) {
                             return std::string(testInfo.param.server);
                         });

} // namespace
