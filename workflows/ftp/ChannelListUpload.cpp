#include "ChannelListUpload.h"

#include "Dialogs.h"
#include "IdFTP.h"
#include "LocalBrowsing.h"
#include "PanelControl.h"
#include "WorkflowHost.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using corvane::ftp::TIdFTP;

namespace {
const QString kEnigma2 = QStringLiteral("/etc/enigma2/");
const QString kTuxbox = QStringLiteral("/etc/tuxbox/");
const QString kSatellites = QStringLiteral("satellites.xml");

} // namespace

ChannelListUpload::ChannelListUpload(WorkflowHost& host, QWidget* panel)
    : host_(host), panel_(panel),
      drives_(panelControl<corvane::DriveComboBox>(panel, "DriveComboBox2")),
      folders_(panelControl<corvane::DirectoryListBox>(panel, "DirectoryListBox2")),
      files_(panelControl<corvane::FileListBox>(panel, "FileListBox2")),
      uploadButton_(panelControl<QPushButton>(panel, "Button18")),
      uploaded_(panelControl<QListWidget>(panel, "ListBox6")),
      status_(panelControl<QLabel>(panel, "Label12")) {
    files_->setMask(QStringLiteral("*.xml;*.tv;*.radio;*."));
    connect(drives_, &corvane::DriveComboBox::changed, this,
            &ChannelListUpload::DriveComboBox2Change);
    connect(folders_, &corvane::DirectoryListBox::changed, this,
            &ChannelListUpload::DirectoryListBox2Change);
    connect(files_, &corvane::FileListBox::changed, this, &ChannelListUpload::FileListBox2Change);
    connect(uploadButton_, &QPushButton::clicked, this, &ChannelListUpload::Button18Click);
}

void ChannelListUpload::Button17Click() {
    host_.showPanel(panel_);
    files_->setDirectory(folders_->directory());
    host_.setKeepAliveMode(KeepAliveMode::AllIdle);
}

void ChannelListUpload::DriveComboBox2Change() {
    folders_->setDrive(drives_->drive());
    DirectoryListBox2Change();
}

void ChannelListUpload::DirectoryListBox2Change() {
    files_->setDirectory(folders_->directory());
}

void ChannelListUpload::FileListBox2Change() {
    if (uploading_)
        return;
    uploadButton_->setEnabled(
        files_->names().contains(QStringLiteral("lamedb"), Qt::CaseSensitive));
}
void ChannelListUpload::setNavigationAndUpload(bool enabled) {
    host_.setNavigationEnabled(enabled);
    uploading_ = !enabled;
    if (enabled)
        FileListBox2Change(); // the gate follows whatever folder shows now
    else
        uploadButton_->setEnabled(false);
}
void ChannelListUpload::Button18Click() {
    if (!host_.dialogs().warningQuestion(QStringLiteral(
            "This will overwrite your current Channel List! Do you want to continue?")))
        return;
    host_.setKeepAliveMode(KeepAliveMode::Ftp2Busy);
    uploaded_->clear();
    // The folder and the names are taken now: browsing during the upload changes nothing.
    const QString localFolder = files_->directory() + u'/';
    const QStringList names = files_->names();
    TIdFTP& ftp = host_.session(FtpSession::FTP2);
    ftp.ChangeDir(kEnigma2);
    ftp.List();
    setNavigationAndUpload(false);

    bool satellites = false;
    for (const QString& name : names) {
        satellites = satellites || name == kSatellites;
        uploaded_->addItem(kEnigma2 + name);
        status_->setText(QStringLiteral("Please Wait Uploading ") + name + QStringLiteral(" to ") +
                         kEnigma2);
        ftp.Put(localFolder + name, kEnigma2 + name, false);
        host_.addInformation(kEnigma2 + name + QStringLiteral(" upload complete"));
        host_.processPendingMessages();
    }
    if (satellites) {
        status_->setText(QStringLiteral("Please Wait Uploading ") + kSatellites +
                         QStringLiteral(" to ") + kTuxbox);
        ftp.ChangeDir(kTuxbox);
        ftp.Put(localFolder + kSatellites, kTuxbox + kSatellites, false);
        uploaded_->addItem(kTuxbox + kSatellites);
        host_.addInformation(kTuxbox + kSatellites + QStringLiteral(" upload complete"));
    }
    status_->clear();
    host_.dialogs().information(
        QStringLiteral("Channel List Uploaded! now reboot receiver by powering off and on"));
    setNavigationAndUpload(true);
    host_.setKeepAliveMode(KeepAliveMode::AllIdle);
}
