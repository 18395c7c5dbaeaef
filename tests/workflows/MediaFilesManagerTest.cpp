#include "ConnectedWindow.h"
#include "LocalBrowsing.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <set>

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
    ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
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
    ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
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
    EXPECT_TRUE(errors().isEmpty());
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
    EXPECT_TRUE(errors().isEmpty());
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
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].startsWith("Downloading /media/hdd/movie/" + name + ": "))
        << errors()[0].toStdString();
    EXPECT_EQ(read(local("films/" + name)), "the copy the user already had");
    EXPECT_EQ(QDir(local("films")).entryList(QDir::Files), QStringList{name});
}

} // namespace

namespace {

TEST_F(MediaFilesManager, PercentageFollowsEveryBlockOfAKnownSize) {
    startConnected();
    openWithLocalFolder();
    const QString name = QStringLiteral("known size.ts");
    const std::int64_t size = (3 << 20) + 17;
    write(remote("/media/hdd/movie/" + name), QByteArray(size, 'k'));
    chooseDevice(1);
    selectRemote({name});

    struct Seen {
        std::int64_t count;
        QString label;
        int bar;
    };
    std::vector<Seen> seen;
    auto& ftp3 = form->session(FtpSession::FTP3);
    ftp3.OnWork = [&, previous = ftp3.OnWork](auto* sender, auto mode, std::int64_t count) {
        previous(sender, mode, count);
        seen.push_back({count, widget<QLabel>("Label16")->text(),
                        widget<QProgressBar>("ProgressBar2")->value()});
    };
    click("Button11");
    ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();

    ASSERT_GT(seen.size(), 3u);
    std::set<int> shares;
    for (const Seen& s : seen) {
        // Truncated toward zero, as a share of the expected size (listings included).
        const int share =
            static_cast<int>(100.0 * static_cast<double>(s.count) / static_cast<double>(size));
        shares.insert(share);
        EXPECT_EQ(s.label.toStdString(), std::to_string(share) + "%");
        EXPECT_EQ(s.bar, std::min(share, 100));
    }
    EXPECT_GT(shares.size(), 2u) << "the share moves during the transfer";
    EXPECT_EQ(seen.back().label, "100%");
    // At the end the bar returns to 0 and the label keeps the last share.
    EXPECT_EQ(widget<QProgressBar>("ProgressBar2")->value(), 0);
    EXPECT_EQ(widget<QLabel>("Label16")->text(), "100%");
}

TEST_F(MediaFilesManager, BarIsPaintedAcrossItsHeightBelowThePercentage) {
    start(); // not connected: only the layout and the painting matter here
    form->showPanel(widget("MediaPanel"));
    auto* bar = widget<QProgressBar>("ProgressBar2");
    auto* label = widget<QLabel>("Label16");
    EXPECT_FALSE(label->geometry().intersects(bar->geometry()))
        << label->geometry().y() << "+" << label->geometry().height() << " " << bar->geometry().y();
    bar->setValue(50);
    const QImage image = bar->grab().toImage();
    int rowsShowingTheShare = 0;
    for (int y = 0; y < image.height(); ++y)
        rowsShowingTheShare +=
            image.pixel(image.width() / 4, y) != image.pixel(image.width() * 3 / 4, y);
    EXPECT_GE(rowsShowingTheShare, image.height() - 2);
}

TEST_F(MediaFilesManager, ChooserOffersItsThreeDevicesAndNothingTyped) {
    startConnected();
    openWithLocalFolder();
    auto* devices = widget<QComboBox>("ComboBox1");
    EXPECT_FALSE(devices->isEditable());
    QStringList offered;
    for (int i = 0; i < devices->count(); ++i)
        offered << devices->itemText(i);
    EXPECT_EQ(offered, (QStringList{"Choose PVR Device", "SATA HDD", "USB HDD"}));
    EXPECT_EQ(devices->currentIndex(), -1);
    EXPECT_EQ(devices->placeholderText(), "Choose PVR Device");
    QTest::keyClicks(devices, "/media/other");
    EXPECT_EQ(devices->count(), 3);
    EXPECT_TRUE(errors().isEmpty());
}

} // namespace

namespace {

TEST_F(MediaFilesManager, LocalDeleteStatusIsPaintedForEachFile) {
    startConnected();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    write(local("films/a.ts"), "a");
    write(local("films/b.ts"), "b");
    openWithLocalFolder();
    selectLocal({"a.ts", "b.ts"});
    PaintedTexts painted(widget<QLabel>("Label8"));
    dialogs.queueAnswer(true);
    click("Button13");
    EXPECT_TRUE(painted.texts.contains("Deleting a.ts")) << painted.texts.join("|").toStdString();
    EXPECT_TRUE(painted.texts.contains("Deleting b.ts")) << painted.texts.join("|").toStdString();
    EXPECT_EQ(widget<QLabel>("Label8")->text(), QString());
}

} // namespace
