#include "MediaFilesManager.h"

#include "Dialogs.h"
#include "IdFTP.h"
#include "LocalBrowsing.h"
#include "PanelControl.h"
#include "RemoteListing.h"
#include "WorkflowHost.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <array>

using corvane::ftp::TIdComponent;
using corvane::ftp::TIdFTP;
using corvane::ftp::TIdFTPPath;
using corvane::ftp::TWorkMode;

namespace {

const QString kChooseDevice = QStringLiteral("Choose PVR Device");

// Marks a run for its duration, however it ends.
class BusyScope {
public:
    explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusyScope() { busy_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& busy_;
};
constexpr int kNoDevice = -1;

} // namespace

MediaFilesManager::MediaFilesManager(WorkflowHost& host, QWidget* panel)
    : host_(host), panel_(panel),
      drives_(panelControl<corvane::DriveComboBox>(panel, "DriveComboBox1")),
      folders_(panelControl<corvane::DirectoryListBox>(panel, "DirectoryListBox1")),
      files_(panelControl<corvane::FileListBox>(panel, "FileListBox1")),
      deleteLocalButton_(panelControl<QPushButton>(panel, "Button13")),
      uploadButton_(panelControl<QPushButton>(panel, "Button10")),
      downloadButton_(panelControl<QPushButton>(panel, "Button11")),
      devices_(panelControl<QComboBox>(panel, "ComboBox1")),
      deviceLine_(panelControl<QListWidget>(panel, "ListBox4")),
      remoteList_(panelControl<QListWidget>(panel, "ListBox5")),
      deleteRemoteButton_(panelControl<QPushButton>(panel, "Button14")),
      percentageLabel_(panelControl<QLabel>(panel, "Label16")),
      progress_(panelControl<QProgressBar>(panel, "ProgressBar2")),
      status_(panelControl<QLabel>(panel, "Label8")) {
    files_->setMultiSelect(true);
    progress_->setRange(0, 100);
    devices_->setCurrentIndex(kNoDevice);
    devices_->setEditText(kChooseDevice);
    connect(drives_, &corvane::DriveComboBox::changed, this,
            &MediaFilesManager::DriveComboBox1Change);
    connect(folders_, &corvane::DirectoryListBox::changed, this,
            &MediaFilesManager::DirectoryListBox1Change);
    // A typed text chooses no device.
    connect(devices_, &QComboBox::activated, this, &MediaFilesManager::ComboBox1Change);
    connect(devices_->lineEdit(), &QLineEdit::textEdited, this, [this] {
        const QSignalBlocker quiet(devices_);
        const QString typed = devices_->currentText();
        devices_->setCurrentIndex(kNoDevice);
        devices_->setEditText(typed);
        ComboBox1Change();
    });
    connect(uploadButton_, &QPushButton::clicked, this, &MediaFilesManager::Button10Click);
    connect(downloadButton_, &QPushButton::clicked, this, &MediaFilesManager::Button11Click);
    connect(deleteLocalButton_, &QPushButton::clicked, this, &MediaFilesManager::Button13Click);
    connect(deleteRemoteButton_, &QPushButton::clicked, this, &MediaFilesManager::Button14Click);
}

const MediaFilesManager::Device* MediaFilesManager::chosenDevice() const {
    static const std::array<Device, 2> devices = {{
        {QStringLiteral("/media/hdd/movie"),
         QStringLiteral("Error, check the Sata HDD is correctly mounted")},
        {QStringLiteral("/media/usb/movie"),
         QStringLiteral("Error, check the USB HDD is correctly mounted")},
    }};
    const int index = devices_->currentIndex();
    return index == 1 || index == 2 ? &devices[static_cast<std::size_t>(index - 1)] : nullptr;
}

void MediaFilesManager::lockPanel(bool locked, bool remoteListToo) {
    host_.setNavigationEnabled(!locked);
    for (QWidget* w :
         std::initializer_list<QWidget*>{uploadButton_, downloadButton_, deleteLocalButton_,
                                         deleteRemoteButton_, devices_, drives_, folders_, files_})
        w->setEnabled(!locked);
    if (remoteListToo)
        remoteList_->setEnabled(!locked);
}

void MediaFilesManager::refreshRemoteList(TIdFTP& session, KeepAliveMode modeAfterEachEntry) {
    remoteList_->clear();
    session.List();
    for (const auto& [name, bytes] : nonDirectoryNames(session)) {
        auto* item = new QListWidgetItem(name, remoteList_);
        item->setData(Qt::UserRole, bytes.Bytes()); // what goes back to the server
        host_.setKeepAliveMode(modeAfterEachEntry);
        host_.processPendingMessages();
    }
}

QList<RemoteName> MediaFilesManager::selectedRemoteNames() const {
    QList<RemoteName> names;
    for (int i = 0; i < remoteList_->count(); ++i)
        if (const QListWidgetItem* item = remoteList_->item(i); item->isSelected())
            names.append(
                {item->text(), TIdFTPPath::FromBytes(item->data(Qt::UserRole).toByteArray())});
    return names;
}

void MediaFilesManager::Button4Click() {
    if (!host_.connectionFieldCheck())
        return;
    host_.showPanel(panel_);
    files_->setDirectory(folders_->directory());
    host_.setKeepAliveMode(KeepAliveMode::AllIdle);
}

void MediaFilesManager::DriveComboBox1Change() {
    folders_->setDrive(drives_->drive());
    DirectoryListBox1Change();
}

void MediaFilesManager::DirectoryListBox1Change() {
    files_->setDirectory(folders_->directory());
}

void MediaFilesManager::ComboBox1Change() {
    if (busy_)
        return;
    const Device* device = chosenDevice();
    if (!device) {
        deviceLine_->clear();
        remoteList_->clear();
        host_.setKeepAliveMode(KeepAliveMode::AllIdle);
        return;
    }
    const BusyScope running(busy_);
    host_.setKeepAliveMode(KeepAliveMode::Ftp2Busy);
    TIdFTP& ftp2 = host_.session(FtpSession::FTP2);
    bool entered = false;
    try {
        ftp2.ChangeDir(device->folder);
        entered = true;
    } catch (const std::exception&) {
    }
    if (entered) {
        deviceLine_->clear();
        deviceLine_->addItem(device->folder);
    } else {
        ftp2.MakeDir(device->folder); // a missing recordings folder is created for next time
    }
    refreshRemoteList(ftp2, KeepAliveMode::Ftp2Busy);
    host_.setKeepAliveMode(KeepAliveMode::AllIdle);
}

bool MediaFilesManager::enterDeviceFolder(const Device& device) {
    host_.setKeepAliveMode(KeepAliveMode::Ftp3Busy);
    try {
        host_.session(FtpSession::FTP3).ChangeDir(device.folder);
        return true;
    } catch (const std::exception&) {
        host_.dialogs().information(device.mountMessage);
        host_.setKeepAliveMode(KeepAliveMode::AllIdle);
        return false;
    }
}

void MediaFilesManager::Button10Click() {
    if (busy_)
        return;
    if (deviceLine_->count() == 0) {
        host_.dialogs().information(QStringLiteral("Select PVR Device from the drop down box"));
        return;
    }
    if (files_->currentFileName().isEmpty()) {
        host_.dialogs().information(QStringLiteral("Select a media file to upload"));
        return;
    }
    const Device* device = chosenDevice();
    if (!device || !enterDeviceFolder(*device))
        return;
    const BusyScope running(busy_);
    lockPanel(true, false);
    host_.processPendingMessages();

    const QString remoteFolder = device->folder + u'/';
    const QString localFolder = files_->directory() + u'/';
    TIdFTP& ftp3 = host_.session(FtpSession::FTP3);
    TIdFTP& ftp2 = host_.session(FtpSession::FTP2);
    for (const QString& name : files_->selectedNames()) {
        expectedSize_ = QFileInfo(localFolder + name).size(); // 0 when it cannot be found
        status_->setText(QStringLiteral("Please Wait Uploading ") + name + QStringLiteral(" to ") +
                         remoteFolder);
        host_.processPendingMessages();
        ftp3.ChangeDir(QStringLiteral("/"));
        ftp3.ChangeDir(remoteFolder);
        ftp3.List();
        ftp3.Put(localFolder + name, remoteFolder + name, false);
        host_.addInformation(remoteFolder + name + QStringLiteral(" upload complete"));
        host_.setKeepAliveMode(KeepAliveMode::Ftp2Busy);
        ftp2.ChangeDir(remoteFolder);
        refreshRemoteList(ftp2, KeepAliveMode::Ftp3Busy);
        host_.setKeepAliveMode(KeepAliveMode::Ftp3Busy); // also after an empty listing
    }
    host_.setKeepAliveMode(KeepAliveMode::AllIdle);
    status_->clear();
    lockPanel(false, false);
    host_.processPendingMessages();
}

void MediaFilesManager::Button11Click() {
    if (busy_)
        return;
    if (deviceLine_->count() == 0) {
        host_.dialogs().information(QStringLiteral("Select PVR Device from the drop down box"));
        return;
    }
    const QList<RemoteName> names = selectedRemoteNames();
    if (names.isEmpty()) {
        host_.dialogs().information(QStringLiteral("Select a remote file to download"));
        return;
    }
    const Device* device = chosenDevice();
    if (!device) {
        host_.setKeepAliveMode(KeepAliveMode::AllIdle);
        return;
    }
    if (!enterDeviceFolder(*device))
        return;
    const BusyScope running(busy_);
    lockPanel(true, true);
    host_.processPendingMessages();

    const QString remoteFolder = device->folder + u'/';
    const QString localFolder = files_->directory() + u'/';
    TIdFTP& ftp3 = host_.session(FtpSession::FTP3);
    TIdFTP& ftp2 = host_.session(FtpSession::FTP2);
    for (const auto& [name, bytes] : names) {
        status_->setText(QStringLiteral("Please Wait Downloading ") + name +
                         QStringLiteral(" to ") + localFolder);
        host_.processPendingMessages();
        expectedSize_ = ftp3.Size(TIdFTPPath(remoteFolder) + bytes);
        ftp3.ChangeDir(QStringLiteral("/"));
        ftp3.ChangeDir(remoteFolder);
        ftp2.ChangeDir(remoteFolder);
        ftp2.List();
        ftp3.List();
        ftp3.Get(TIdFTPPath(remoteFolder) + bytes, localFolder + name, true, false);
        host_.addInformation(localFolder + name + QStringLiteral(" download complete"));
        status_->clear();
    }
    files_->update();
    lockPanel(false, true);
    host_.setKeepAliveMode(KeepAliveMode::AllIdle);
    host_.processPendingMessages();
}

void MediaFilesManager::Button13Click() {
    const QStringList names = files_->selectedNames();
    if (names.isEmpty()) {
        host_.dialogs().information(QStringLiteral("Select a local file to delete"));
        return;
    }
    if (!host_.dialogs().warningQuestion(
            QStringLiteral("Are you sure you want to delete all the selected files?")))
        return;
    const QString localFolder = files_->directory() + u'/';
    for (const QString& name : names) {
        status_->setText(QStringLiteral("Deleting ") + name);
        QFile::remove(localFolder + name);
        host_.addInformation(name + QStringLiteral(" deleted"));
        status_->clear();
    }
    files_->update();
    host_.dialogs().information(QStringLiteral("All selected files have been deleted"));
}

void MediaFilesManager::Button14Click() {
    if (busy_)
        return;
    const Device* device = chosenDevice();
    if (!device) {
        host_.setKeepAliveMode(KeepAliveMode::AllIdle);
        return;
    }
    const QList<RemoteName> names = selectedRemoteNames();
    if (names.isEmpty()) {
        host_.dialogs().information(QStringLiteral("Select a local file to delete"));
        return;
    }
    if (!host_.dialogs().warningQuestion(
            QStringLiteral("Are you sure you want to delete all the selected files?")))
        return;
    const QString remoteFolder = device->folder + u'/';
    const BusyScope running(busy_);
    host_.setKeepAliveMode(KeepAliveMode::Ftp2Busy);
    TIdFTP& ftp2 = host_.session(FtpSession::FTP2);
    ftp2.ChangeDir(remoteFolder);
    ftp2.List();
    for (const auto& [name, bytes] : names) {
        status_->setText(QStringLiteral("Deleting ") + remoteFolder + name);
        ftp2.Delete(TIdFTPPath(remoteFolder) + bytes);
        status_->clear();
        host_.addInformation(remoteFolder + name + QStringLiteral(" deleted"));
    }
    status_->clear();
    refreshRemoteList(ftp2, KeepAliveMode::Ftp2Busy);
    host_.setKeepAliveMode(KeepAliveMode::AllIdle);
}

void MediaFilesManager::FTP3Work(TIdComponent*, TWorkMode, std::int64_t count) {
    if (expectedSize_ > 0) {
        percentage_ = static_cast<int>(100.0 * static_cast<double>(count) /
                                       static_cast<double>(expectedSize_));
        progress_->setValue(std::clamp(percentage_, 0, 100));
        percentageLabel_->setText(QString::number(percentage_) + u'%');
    } else {
        // The receiver did not tell the size (or the file is empty): no share can be shown,
        // so the bytes moved so far are.
        percentageLabel_->setText(QString::number(count) + QStringLiteral(" bytes"));
    }
    host_.processPendingMessages();
}

void MediaFilesManager::FTP3WorkEnd(TIdComponent*, TWorkMode) {
    progress_->setValue(0);
    percentage_ = 0;
}
