#include "DriverModules.h"

#include "Dialogs.h"
#include "IdFTP.h"
#include "LocalFolder.h"
#include "PanelControl.h"
#include "RemoteListing.h"
#include "WorkflowHost.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

using corvane::ftp::TIdComponent;
using corvane::ftp::TIdFTP;
using corvane::ftp::TIdFTPPath;
using corvane::ftp::TWorkMode;

DriverModules::DriverModules(WorkflowHost& host, QWidget* panel, QList<QPushButton*> lockExtra)
    : host_(host), panel_(panel), lockExtra_(std::move(lockExtra)),
      files_(panelControl<QListWidget>(panel, "ListBox7")),
      progress_(panelControl<QProgressBar>(panel, "ProgressBar3")),
      status_(panelControl<QLabel>(panel, "Label18")) {
    progress_->setRange(0, 100);
    connect(panelControl<QPushButton>(panel, "Button23"), &QPushButton::clicked, this,
            &DriverModules::Button23Click);
    connect(panelControl<QPushButton>(panel, "Button24"), &QPushButton::clicked, this,
            &DriverModules::Button24Click);
}

QString DriverModules::backupFolder() const {
    return host_.workFolder() + QStringLiteral("module_backup/");
}

void DriverModules::listBackupFolder() {
    files_->clear();
    files_->addItems(corvane::plainFileNames(backupFolder()));
}

void DriverModules::setLocked(bool locked) {
    host_.setNavigationEnabled(!locked);
    for (QPushButton* button : lockExtra_)
        button->setEnabled(!locked);
    // The panel's own buttons too: the progress events let clicks through mid-run, and a
    // second run would close the session under the first.
    for (const char* name : {"Button23", "Button24", "Button25"})
        if (auto* button = panelControl<QPushButton>(panel_, name))
            button->setEnabled(!locked);
}

bool DriverModules::openSession() {
    host_.saveFtpPortAgain();
    TIdFTP& ftp5 = host_.session(FtpSession::FTP5);
    try {
        host_.setUpSession(ftp5);
        ftp5.Connect();
        ftp5.ChangeDir(QStringLiteral("/"));
        return true;
    } catch (const std::exception&) {
        // A half-open session would refuse the next run's Connect.
        try {
            ftp5.Disconnect(false);
        } catch (const std::exception&) {
        }
        files_->clear();
        files_->addItem(QStringLiteral("Unable to connect to IP"));
        return false;
    }
}

// Ends a run in a reported state: the session closed, the status line empty, the lock set
// enabled.
void DriverModules::finish(const QString& report, bool showBox) {
    host_.session(FtpSession::FTP5).Disconnect();
    status_->clear();
    if (showBox)
        host_.dialogs().information(report);
    host_.addInformation(report);
    setLocked(false);
}

void DriverModules::Button22Click() {
    host_.showPanel(panel_);
    listBackupFolder();
}

void DriverModules::Button23Click() {
    files_->clear();
    if (!host_.dialogs().warningQuestion(
            QStringLiteral("This will backup your driver modules to ") + backupFolder() +
            QStringLiteral(" , do you want to continue?")))
        return;
    if (!openSession())
        return;
    setLocked(true);
    status_->setText(QStringLiteral("Backing up, please wait!"));

    const QString moduleFolder = host_.connection().moduleFolder;
    TIdFTP& ftp5 = host_.session(FtpSession::FTP5);
    ftp5.ChangeDir(moduleFolder);
    ftp5.List();
    for (const auto& [name, bytes] : nonDirectoryNames(ftp5)) {
        files_->addItem(name);
        ftp5.Get(TIdFTPPath(moduleFolder) + bytes, backupFolder() + name, true, false);
    }
    if (files_->count() > 0)
        finish(QStringLiteral("Successfully backed up original driver to ") + backupFolder(), true);
    else
        finish(QStringLiteral("Back up unsuccessful no driver files found in ") + moduleFolder,
               true);
}

void DriverModules::Button24Click() {
    if (!host_.dialogs().warningQuestion(
            QStringLiteral("This will restore the backed up driver modules located at ") +
            backupFolder() +
            QStringLiteral(" to the satellite receiver, do you want to continue?")))
        return;
    if (!openSession())
        return;
    setLocked(true);
    status_->setText(QStringLiteral("Restoring, please wait!"));
    listBackupFolder();
    if (files_->count() == 0) {
        const QString none =
            QStringLiteral("No driver backup files are stored in the module_backup folder.");
        files_->addItem(none);
        finish(none, false);
        return;
    }
    const QString moduleFolder = host_.connection().moduleFolder;
    TIdFTP& ftp5 = host_.session(FtpSession::FTP5);
    for (const QString& name : corvane::plainFileNames(backupFolder()))
        ftp5.Put(backupFolder() + name, moduleFolder + name, false);
    finish(
        QStringLiteral(
            "Successfully restored backed up driver now reboot receiver by powering off and on."),
        true);
}

void DriverModules::FTP5Work(TIdComponent*, TWorkMode, std::int64_t count) {
    progress_->setValue(static_cast<int>(std::clamp<std::int64_t>(count, 0, 100)));
    host_.processPendingMessages();
}

void DriverModules::FTP5WorkEnd(TIdComponent*, TWorkMode) {
    progress_->setValue(0);
}
