#include "ConnectedWindow.h"
#include "LocalBrowsing.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTest>

namespace {

class MediaPanel : public ConnectedWindow {
protected:
    explicit MediaPanel(corvane::test::ReceiverSimOptions options = {})
        : ConnectedWindow(options) {}

    void openWithLocalFolder() {
        QDir().mkpath(local("films"));
        click("Button4");
        auto* folders = widget<corvane::DirectoryListBox>("DirectoryListBox1");
        folders->setDirectory(local("films"));
        emit folders->changed();
    }
    void chooseDevice(int index) {
        auto* devices = widget<QComboBox>("ComboBox1");
        devices->setCurrentIndex(index);
        emit devices->activated(index);
    }
    void selectRemote(const QStringList& names) {
        auto* list = widget<QListWidget>("ListBox5");
        list->clearSelection();
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setSelected(names.contains(list->item(i)->text()));
    }
    void selectLocal(const QStringList& names) {
        auto* list = widget<corvane::FileListBox>("FileListBox1");
        list->clearSelection();
        for (int i = 0; i < list->count(); ++i)
            if (names.contains(list->item(i)->text())) {
                list->item(i)->setSelected(true);
                list->setCurrentItem(list->item(i), QItemSelectionModel::Select);
            }
    }
};

class MediaFilesManagerOn : public MediaPanel, public ::testing::WithParamInterface<const char*> {
protected:
    MediaFilesManagerOn() : MediaPanel({QLatin1String(GetParam())}) {}
};

TEST_P(MediaFilesManagerOn, ListsDownloadsUploadsAndDeletesRecordings) {
    startConnected();
    openWithLocalFolder();
    chooseDevice(1);
    EXPECT_EQ(items("ListBox4"), QStringList{"/media/hdd/movie"});
    const QString movies = QStringLiteral("/media/hdd/movie/");
    QStringList expected = remoteNamesAsShown(movies);
    QStringList shown = items("ListBox5");
    expected.sort();
    shown.sort();
    EXPECT_EQ(shown, expected);

    // Download two recordings, one over an older local copy.
    const QStringList two = {expected[0], expected[1]};
    write(local("films/" + two[0]), "an older copy");
    selectRemote(two);
    click("Button11");
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    for (const QString& name : two) {
        EXPECT_EQ(read(local("films/" + name)), read(remote(movies + name))) << name.toStdString();
        EXPECT_TRUE(information().contains(local("films/" + name) + " download complete"));
    }
    EXPECT_EQ(widget<QLabel>("Label16")->text(), "100%");
    EXPECT_TRUE(items("FileListBox1").contains(two[1]));
    EXPECT_TRUE(navigationEnabled());

    // Upload a new recording with every byte value.
    QByteArray recording;
    for (int i = 0; i < 70000; ++i)
        recording.append(static_cast<char>(i * 7));
    write(local("films/new.ts"), recording);
    widget<corvane::FileListBox>("FileListBox1")->update();
    selectLocal({"new.ts"});
    click("Button10");
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_EQ(read(remote(movies + "new.ts")), recording);
    EXPECT_TRUE(information().contains(movies + "new.ts upload complete"));
    EXPECT_TRUE(items("ListBox5").contains("new.ts"));

    // Delete it on the receiver and the downloaded copies locally.
    selectRemote({"new.ts"});
    dialogs.queueAnswer(true);
    click("Button14");
    EXPECT_FALSE(QFile::exists(remote(movies + "new.ts")));
    EXPECT_FALSE(items("ListBox5").contains("new.ts"));
    EXPECT_TRUE(information().contains(movies + "new.ts deleted"));

    selectLocal(two);
    dialogs.queueAnswer(true);
    click("Button13");
    EXPECT_EQ(lastBox(), "All selected files have been deleted");
    for (const QString& name : two)
        EXPECT_FALSE(QFile::exists(local("films/" + name)));
    EXPECT_EQ(items("FileListBox1"), QStringList{"new.ts"});
}

INSTANTIATE_TEST_SUITE_P(BothServers, MediaFilesManagerOn,
                         ::testing::Values("pyftpdlib", "vsftpd"));

using MediaFilesManager = MediaPanel;

TEST_F(MediaFilesManager, RefusalsNameWhatIsMissing) {
    startConnected();
    openWithLocalFolder();
    click("Button10");
    EXPECT_EQ(lastBox(), "Select PVR Device from the drop down box");
    chooseDevice(1);
    click("Button10");
    EXPECT_EQ(lastBox(), "Select a media file to upload");
    click("Button11");
    EXPECT_EQ(lastBox(), "Select a remote file to download");
    click("Button13");
    EXPECT_EQ(lastBox(), "Select a local file to delete");
    click("Button14");
    EXPECT_EQ(lastBox(), "Select a local file to delete");
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(MediaFilesManager, AMissingUsbMovieFolderIsCreatedAndTheDeviceLineKept) {
    startConnected();
    openWithLocalFolder();
    chooseDevice(1);
    chooseDevice(2);
    EXPECT_TRUE(QDir(remote("/media/usb/movie")).exists());
    EXPECT_EQ(items("ListBox4"), QStringList{"/media/hdd/movie"});
    chooseDevice(2);
    EXPECT_EQ(items("ListBox4"), QStringList{"/media/usb/movie"});
    EXPECT_TRUE(items("ListBox5").isEmpty());
    chooseDevice(0);
    EXPECT_TRUE(items("ListBox4").isEmpty());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(MediaFilesManager, ReceiverGoneMidDownloadKeepsTheOldLocalFile) {
    startConnected();
    openWithLocalFolder();
    chooseDevice(1);
    // A recording large enough to be in flight when the receiver goes away.
    const QString name = QStringLiteral("long recording.ts");
    write(remote("/media/hdd/movie/" + name), QByteArray(64 << 20, 'r'));
    chooseDevice(1);
    write(local("films/" + name), "the copy the user already had");
    selectRemote({name});
    stopReceiverAtTransfer(FtpSession::FTP3, 2); // the listing, then the RETR
    click("Button11");
    EXPECT_FALSE(errors.isEmpty());
    EXPECT_EQ(read(local("films/" + name)), "the copy the user already had");
    EXPECT_EQ(QDir(local("films")).entryList(QDir::Files), QStringList{name});
}

} // namespace
