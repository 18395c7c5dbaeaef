#include "SettingsBackup.h"

#include "Dialogs.h"
#include "ExtraSettingsFiles.h"
#include "IdFTP.h"
#include "LocalBrowsing.h"
#include "LocalFolder.h"
#include "PanelControl.h"
#include "RemoteListing.h"
#include "WorkflowHost.h"

#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

using corvane::ftp::TIdComponent;
using corvane::ftp::TIdFTP;
using corvane::ftp::TIdFTPPath;
using corvane::ftp::TWorkMode;

namespace {
const QString kEnigma2 = QStringLiteral("/etc/enigma2/");
const QString kTuxbox = QStringLiteral("/etc/tuxbox/");

} // namespace

SettingsBackup::SettingsBackup(WorkflowHost& host, QWidget* panel)
    : host_(host), panel_(panel), enigma2List_(panelControl<QListWidget>(panel, "ListBox2")),
      tuxboxList_(panelControl<QListWidget>(panel, "ListBox3")),
      otherFiles_(panelControl<corvane::FileListBox>(panel, "FileListBox3")),
      backupButton_(panelControl<QPushButton>(panel, "Button8")),
      restoreButton_(panelControl<QPushButton>(panel, "Button9")),
      progress_(panelControl<QProgressBar>(panel, "ProgressBar1")),
      status_(panelControl<QLabel>(panel, "Label7")) {
    progress_->setRange(0, 100);
    connect(backupButton_, &QPushButton::clicked, this, &SettingsBackup::Button8Click);
    connect(restoreButton_, &QPushButton::clicked, this, &SettingsBackup::Button9Click);
}

QString SettingsBackup::localFolder(const char* name) const {
    return host_.workFolder() + QLatin1String(name) + u'/';
}

void SettingsBackup::refillLocalLists() {
    enigma2List_->clear();
    tuxboxList_->clear();
    enigma2List_->addItems(corvane::plainFileNames(localFolder("enigma2")));
    tuxboxList_->addItems(corvane::plainFileNames(localFolder("tuxbox")));
}

void SettingsBackup::rereadOtherFiles() {
    otherFiles_->setDirectory(localFolder("cfg"));
}

void SettingsBackup::lock(bool locked) {
    host_.setNavigationEnabled(!locked);
    backupButton_->setEnabled(!locked);
    restoreButton_->setEnabled(!locked);
}

void SettingsBackup::Button3Click() {
    rereadOtherFiles();
    refillLocalLists();
    if (!host_.connectionFieldCheck())
        return;
    host_.showPanel(panel_);
    host_.setKeepAliveMode(KeepAliveMode::AllIdle);
}

void SettingsBackup::Button8Click() {
    progress_->setValue(0);
    enigma2List_->clear();
    tuxboxList_->clear();
    if (!host_.dialogs().warningQuestion(
            QStringLiteral("This will Backup your Settings from Vu+ Receiver to your local HDD "
                           "Do you want to continue?")))
        return;
    status_->setText(QStringLiteral("Backing up settings please wait"));
    lock(true);
    host_.setKeepAliveMode(KeepAliveMode::FtpBusy);

    backUpFolder(kEnigma2, "enigma2", enigma2List_);
    backUpFolder(kTuxbox, "tuxbox", tuxboxList_);

    TIdFTP& ftp = host_.session(FtpSession::FTP);
    ftp.ChangeDir(QStringLiteral("/"));
    ftp.List();
    for (QLatin1StringView remote : kExtraSettingsFiles)
        if (ftp.Size(QString(remote)) > 0) // missing, empty or untold sizes are skipped
            ftp.Get(QString(remote), localFolder("cfg") + localNameOf(remote), true, false);

    progress_->setValue(0);
    host_.setKeepAliveMode(KeepAliveMode::AllIdle);
    refillLocalLists();
    status_->clear();
    lock(false);
    rereadOtherFiles();
    host_.dialogs().information(
        QStringLiteral("Settings Saved to enigma2 tuxbox and cfg folders in ") +
        host_.workFolder());
}

void SettingsBackup::backUpFolder(const QString& remoteFolder, const char* localName,
                                  QListWidget* list) {
    TIdFTP& ftp = host_.session(FtpSession::FTP);
    ftp.ChangeDir(remoteFolder);
    ftp.List();
    for (const auto& [name, bytes] : nonDirectoryNames(ftp)) {
        list->addItem(name);
        host_.addInformation(remoteFolder + name + QStringLiteral(" Backed up"));
        status_->setText(QStringLiteral("Backing up ") + remoteFolder + name);
        ftp.Get(TIdFTPPath(remoteFolder) + bytes, localFolder(localName) + name, true, false);
        host_.processPendingMessages();
    }
}

void SettingsBackup::Button9Click() {
    progress_->setValue(0);
    enigma2List_->clear();
    tuxboxList_->clear();
    if (!host_.dialogs().warningQuestion(
            QStringLiteral("This will Restore your Vu+ Settings from your local HDD to Vu+ "
                           "Receiver Do you want to continue?")))
        return;
    status_->setText(QStringLiteral("Restoring settings please wait"));
    refillLocalLists();
    for (auto [list, name] : {std::pair{enigma2List_, "enigma2"}, std::pair{tuxboxList_, "tuxbox"}})
        if (list->count() == 0) {
            host_.dialogs().information(QLatin1String(name) + QStringLiteral(" folder empty in ") +
                                        localFolder(name));
            status_->clear();
            lock(false);
            return;
        }
    host_.setKeepAliveMode(KeepAliveMode::FtpBusy);
    lock(true);

    restoreFolder(kEnigma2, "enigma2", enigma2List_);
    restoreFolder(kTuxbox, "tuxbox", tuxboxList_);

    progress_->setValue(0);
    TIdFTP& ftp = host_.session(FtpSession::FTP);
    ftp.ChangeDir(QStringLiteral("/"));
    ftp.List();
    for (QLatin1StringView remote : kExtraSettingsFiles) {
        const QString local = localFolder("cfg") + localNameOf(remote);
        if (QFileInfo(local).isFile())
            ftp.Put(local, QString(remote), false);
    }

    host_.setKeepAliveMode(KeepAliveMode::AllIdle);
    const QString done =
        QStringLiteral("Settings restored now reboot receiver by powering off and on");
    host_.dialogs().information(done);
    host_.addInformation(done + u'.');
    refillLocalLists();
    progress_->setValue(0);
    status_->clear();
    lock(false);
}

void SettingsBackup::restoreFolder(const QString& remoteFolder, const char* localName,
                                   QListWidget* list) {
    TIdFTP& ftp = host_.session(FtpSession::FTP);
    ftp.ChangeDir(QStringLiteral("/"));
    ftp.ChangeDir(remoteFolder);
    ftp.List();
    for (int i = 0; i < list->count(); ++i)
        ftp.Put(localFolder(localName) + list->item(i)->text(),
                remoteFolder + list->item(i)->text(), false);
}

void SettingsBackup::FTPWorkBegin(TIdComponent*, TWorkMode, std::int64_t) {
    backupButton_->setEnabled(false);
    restoreButton_->setEnabled(false);
    host_.processPendingMessages();
}

void SettingsBackup::FTPWork(TIdComponent*, TWorkMode, std::int64_t count) {
    backupButton_->setEnabled(false);
    restoreButton_->setEnabled(false);
    // The bar runs 0 to 100 and is full once a transfer has passed 100 bytes.
    progress_->setValue(
        static_cast<int>(std::min<std::int64_t>(std::max<std::int64_t>(count, 0), 100)));
    host_.processPendingMessages();
}

void SettingsBackup::FTPWorkEnd(TIdComponent*, TWorkMode) {
    progress_->setValue(100);
}
