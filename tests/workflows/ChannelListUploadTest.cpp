#include "ConnectedWindow.h"
#include "LocalBrowsing.h"

#include <QTest>

namespace {

class ChannelListUploadPanel : public ConnectedWindow {
protected:
    explicit ChannelListUploadPanel(corvane::test::ReceiverSimOptions options = {})
        : ConnectedWindow(options) {}

    // A local channel list folder, chosen in the panel's folder tree.
    void chooseFolder(const std::map<QString, QByteArray>& files) {
        for (const auto& [name, bytes] : files)
            write(local("channels/" + name), bytes);
        click("Button17");
        auto* folders = widget<corvane::DirectoryListBox>("DirectoryListBox2");
        folders->setDirectory(local("channels"));
        emit folders->changed();
    }
};

class ChannelListUploadOn : public ChannelListUploadPanel,
                            public ::testing::WithParamInterface<const char*> {
protected:
    ChannelListUploadOn() : ChannelListUploadPanel({QLatin1String(GetParam())}) {}
};

TEST_P(ChannelListUploadOn, SendsEveryShownFileAndSatellitesTwice) {
    startConnected();
    const std::map<QString, QByteArray> files = {
        {"lamedb", "eDVB services /4/\n"}, {"userbouquet.a.tv", "#NAME A\r\n"},
        {"userbouquet.b.tv", "#NAME B\n"}, {"satellites.xml", "<satellites>\n\r\n</satellites>"},
        {"whitelist", "no extension\n"},   {"notes.txt", "not a channel list file"},
    };
    chooseFolder(files);
    EXPECT_EQ(items("FileListBox2"), (QStringList{"lamedb", "satellites.xml", "userbouquet.a.tv",
                                                  "userbouquet.b.tv", "whitelist"}));
    ASSERT_TRUE(widget("Button18")->isEnabled());
    dialogs.queueAnswer(true);
    click("Button18");
    ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
    for (const char* name :
         {"lamedb", "userbouquet.a.tv", "userbouquet.b.tv", "satellites.xml", "whitelist"})
        EXPECT_EQ(read(remote(QStringLiteral("/etc/enigma2/") + name)), files.at(name)) << name;
    EXPECT_EQ(read(remote("/etc/tuxbox/satellites.xml")), files.at("satellites.xml"));
    EXPECT_FALSE(QFile::exists(remote("/etc/enigma2/notes.txt")));
    EXPECT_EQ(items("ListBox6").size(), 6);
    EXPECT_EQ(items("ListBox6").back(), "/etc/tuxbox/satellites.xml");
    EXPECT_TRUE(information().contains("/etc/tuxbox/satellites.xml upload complete"));
    EXPECT_EQ(lastBox(), "Channel List Uploaded! now reboot receiver by powering off and on");
    EXPECT_TRUE(navigationEnabled());
    EXPECT_EQ(form->keepAliveMode(), KeepAliveMode::AllIdle);
}

INSTANTIATE_TEST_SUITE_P(BothServers, ChannelListUploadOn,
                         ::testing::Values("pyftpdlib", "vsftpd"));

using ChannelListUpload = ChannelListUploadPanel;

TEST_F(ChannelListUpload, StatusLineIsPaintedBeforeEachFileGoes) {
    startConnected();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    chooseFolder({{"lamedb", "l"}, {"a.tv", "a"}, {"b.tv", "b"}, {"satellites.xml", "s"}});
    auto* status = widget<QLabel>("Label12");
    PaintedTexts painted(status);
    QStringList shownAtEachStore;
    auto& ftp2 = form->session(FtpSession::FTP2);
    ftp2.OnWorkBegin = [&](auto*, corvane::ftp::TWorkMode mode, std::int64_t) {
        if (mode == corvane::ftp::wmWrite)
            shownAtEachStore << (painted.texts.isEmpty() ? QString() : painted.texts.back());
    };
    dialogs.queueAnswer(true);
    click("Button18");
    ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
    EXPECT_EQ(shownAtEachStore,
              (QStringList{"Please Wait Uploading a.tv to /etc/enigma2/",
                           "Please Wait Uploading b.tv to /etc/enigma2/",
                           "Please Wait Uploading lamedb to /etc/enigma2/",
                           "Please Wait Uploading satellites.xml to /etc/enigma2/",
                           "Please Wait Uploading satellites.xml to /etc/tuxbox/"}));
}

TEST_F(ChannelListUpload, NeedsALowerCaseLamedbAndAYes) {
    startConnected();
    chooseFolder({{"LAMEDB", "upper case"}, {"bouquets.tv", "x"}});
    EXPECT_FALSE(widget("Button18")->isEnabled());

    write(local("channels/lamedb"), "lower case");
    widget<corvane::FileListBox>("FileListBox2")->update();
    ASSERT_TRUE(widget("Button18")->isEnabled());
    const QByteArray before = read(remote("/etc/enigma2/lamedb"));
    dialogs.queueAnswer(false);
    click("Button18");
    EXPECT_EQ(read(remote("/etc/enigma2/lamedb")), before);
    EXPECT_EQ(form->keepAliveMode(), KeepAliveMode::AllIdle);
}

} // namespace
