// Every FTP workflow run, observed from inside its own progress events: the boxes it shows, the
// status line, the lock on the window and the keep-alive mode while its transfers run.
#include "ConnectedWindow.h"
#include "LocalBrowsing.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <functional>
#include <optional>

namespace {

class Observed;

struct RunCase {
    const char* name;
    std::function<void(Observed&)> prepare; // opens the panel and picks what the run takes
    const char* button;
    std::optional<FtpSession> session; // whose progress events are observed
    QStringList boxes;                 // every box of the run, in order; %W is the work folder
    const char* statusLabel;
    QString statusSeen; // in the status line during a transfer
    std::optional<KeepAliveMode> mode;
    bool navigationLocked;
    QStringList lockedControls;
    const char* bar = nullptr; // the panel's progress bar, empty at the end of the run
};

struct Snapshot {
    QString status;
    bool navigation;
    QStringList enabledOfLocked;
    KeepAliveMode mode;
};

class Observed : public ConnectedWindow, public ::testing::WithParamInterface<RunCase> {
public:
    using ConnectedWindow::click;
    using ConnectedWindow::local;
    using ConnectedWindow::openMediaWithDisk;
    void selectLocal(const QString& name) {
        auto* files = widget<corvane::FileListBox>("FileListBox1");
        for (int i = 0; i < files->count(); ++i)
            if (files->item(i)->text() == name)
                files->setCurrentItem(files->item(i), QItemSelectionModel::Select);
    }
    void selectRemote(const QString& name) {
        auto* list = widget<QListWidget>("ListBox5");
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setSelected(list->item(i)->text() == name);
    }
    void openChannels() {
        write(local("channels/lamedb"), "eDVB services /4/\n");
        click("Button17");
        auto* folders = widget<corvane::DirectoryListBox>("DirectoryListBox2");
        folders->setDirectory(local("channels"));
        emit folders->changed();
    }
};

const QString kRecording = QStringLiteral("20140312 2000 - BBC One HD - The News at Six.ts");

const RunCase kRuns[] = {
    {"SettingsBackup",
     [](Observed& t) { t.click("Button3"); },
     "Button8",
     FtpSession::FTP,
     {"This will Backup your Settings from Vu+ Receiver to your local HDD Do you want to "
      "continue?",
      "Settings Saved to enigma2 tuxbox and cfg folders in %W"},
     "Label7",
     "Backing up /etc/enigma2/lamedb",
     KeepAliveMode::FtpBusy,
     true,
     {"Button8", "Button9"},
     "ProgressBar1"},
    {"SettingsRestore",
     [](Observed& t) {
         ConnectedWindow::write(t.local("enigma2/lamedb"), "eDVB services /4/\n");
         ConnectedWindow::write(t.local("tuxbox/satellites.xml"), "<satellites/>\n");
         t.click("Button3");
     },
     "Button9",
     FtpSession::FTP,
     {"This will Restore your Vu+ Settings from your local HDD to Vu+ Receiver Do you want to "
      "continue?",
      "Settings restored now reboot receiver by powering off and on"},
     "Label7",
     "Restoring settings please wait",
     KeepAliveMode::FtpBusy,
     true,
     {"Button8", "Button9"},
     "ProgressBar1"},
    {"ChannelListUpload",
     [](Observed& t) { t.openChannels(); },
     "Button18",
     FtpSession::FTP2,
     {"This will overwrite your current Channel List! Do you want to continue?",
      "Channel List Uploaded! now reboot receiver by powering off and on"},
     "Label12",
     "Please Wait Uploading lamedb to /etc/enigma2/",
     KeepAliveMode::Ftp2Busy,
     true,
     {"Button18"}},
    {"MediaUpload",
     [](Observed& t) {
         t.openMediaWithDisk({{"new.ts", QByteArray(1 << 20, 'n')}});
         t.selectLocal("new.ts");
     },
     "Button10",
     FtpSession::FTP3,
     {},
     "Label8",
     "Please Wait Uploading new.ts to /media/hdd/movie/",
     KeepAliveMode::Ftp3Busy,
     true,
     {"Button10", "Button11", "Button13", "Button14", "ComboBox1", "DriveComboBox1",
      "DirectoryListBox1", "FileListBox1"},
     "ProgressBar2"},
    {"MediaDownload",
     [](Observed& t) {
         t.openMediaWithDisk({});
         t.selectRemote(kRecording);
     },
     "Button11",
     FtpSession::FTP3,
     {},
     "Label8",
     "Please Wait Downloading " + kRecording + " to %Wfilms/",
     KeepAliveMode::Ftp3Busy,
     true,
     {"Button10", "Button11", "Button13", "Button14", "ComboBox1", "DriveComboBox1",
      "DirectoryListBox1", "FileListBox1", "ListBox5"},
     "ProgressBar2"},
    {"MediaRemoteDelete",
     [](Observed& t) {
         t.openMediaWithDisk({});
         t.selectRemote(kRecording);
     },
     "Button14",
     FtpSession::FTP2,
     {"Are you sure you want to delete all the selected files?"},
     "Label8",
     {},
     KeepAliveMode::Ftp2Busy,
     false,
     {"ComboBox1"}},
    {"MediaLocalDelete",
     [](Observed& t) {
         t.openMediaWithDisk({{"old.ts", "old"}});
         t.selectLocal("old.ts");
     },
     "Button13",
     std::nullopt,
     {"Are you sure you want to delete all the selected files?",
      "All selected files have been deleted"},
     "Label8",
     {},
     std::nullopt,
     false,
     {}},
    {"DriverBackup",
     [](Observed& t) { t.click("Button22"); },
     "Button23",
     FtpSession::FTP5,
     {"This will backup your driver modules to %Wmodule_backup/ , do you want to continue?",
      "Successfully backed up original driver to %Wmodule_backup/"},
     "Label18",
     "Backing up, please wait!",
     std::nullopt,
     true,
     {"Button8", "Button9", "Button23", "Button24"},
     "ProgressBar3"},
    {"DriverRestore",
     [](Observed& t) {
         ConnectedWindow::write(t.local("module_backup/dvb-bcm7424.ko"), "\x7f"
                                                                         "ELF module");
         t.click("Button22");
     },
     "Button24",
     FtpSession::FTP5,
     {"This will restore the backed up driver modules located at %Wmodule_backup/ to the "
      "satellite receiver, do you want to continue?",
      "Successfully restored backed up driver now reboot receiver by powering off and on."},
     "Label18",
     "Restoring, please wait!",
     std::nullopt,
     true,
     {"Button8", "Button9", "Button23", "Button24"},
     "ProgressBar3"},
};

TEST_P(Observed, ShowsItsTextsAndHoldsItsLockWhileItsTransfersRun) {
    const RunCase& run = GetParam();
    startConnected();
    const QString workFolder = work.path() + "/";
    run.prepare(*this);
    ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
    dialogs.clear();

    // A control's own switch, whether or not its panel shows.
    const auto ownSwitchOn = [this](const QString& name) {
        return !widget(name)->testAttribute(Qt::WA_ForceDisabled);
    };
    std::vector<Snapshot> seen;
    if (run.session) {
        auto& ftp = form->session(*run.session);
        ftp.OnWork = [&, previous = ftp.OnWork](auto* sender, auto mode, std::int64_t count) {
            if (previous)
                previous(sender, mode, count);
            Snapshot now{widget<QLabel>(QLatin1String(run.statusLabel))->text(),
                         navigationEnabled(),
                         {},
                         form->keepAliveMode()};
            for (const QString& name : run.lockedControls)
                if (ownSwitchOn(name))
                    now.enabledOfLocked << name;
            seen.push_back(now);
        };
    }
    click(QLatin1String(run.button));
    ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();

    QStringList expectedBoxes;
    for (const QString& box : run.boxes)
        expectedBoxes << QString(box).replace("%W", workFolder);
    EXPECT_EQ(dialogs.texts().join("\n").toStdString(), expectedBoxes.join("\n").toStdString());

    if (run.session) {
        ASSERT_FALSE(seen.empty()) << "no progress event";
    }
    // The transfers of the files themselves: those under the run's status text, if it has one.
    const QString status = QString(run.statusSeen).replace("%W", workFolder);
    bool statusShown = status.isEmpty();
    for (const Snapshot& s : seen) {
        if (!status.isEmpty() && s.status != status)
            continue;
        statusShown = true;
        EXPECT_EQ(s.navigation, !run.navigationLocked);
        EXPECT_EQ(s.enabledOfLocked.join(",").toStdString(), "");
        if (run.mode) {
            EXPECT_EQ(s.mode, *run.mode);
        }
    }
    EXPECT_TRUE(statusShown) << "never showed: " << run.statusSeen.toStdString();

    // The run over: everything open again, the status line empty, all sessions idle.
    EXPECT_TRUE(navigationEnabled());
    for (const QString& name : run.lockedControls)
        if (name != "Button18" && name != "ListBox5") {
            EXPECT_TRUE(ownSwitchOn(name)) << name.toStdString();
        }
    EXPECT_EQ(widget<QLabel>(QLatin1String(run.statusLabel))->text().toStdString(), "");
    EXPECT_EQ(form->keepAliveMode(), KeepAliveMode::AllIdle);
    if (run.bar) {
        EXPECT_EQ(widget<QProgressBar>(QLatin1String(run.bar))->value(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRun, Observed, ::testing::ValuesIn(kRuns),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
