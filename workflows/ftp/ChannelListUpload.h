#pragma once
// The Channel panel: the channel list files of a local folder (lamedb, bouquets, xml files)
// sent to the receiver's /etc/enigma2/ over the session FTP2; satellites.xml also goes to
// /etc/tuxbox/.

#include <QObject>

class QLabel;
class QListWidget;
class QPushButton;
class QWidget;
class WorkflowHost;
namespace corvane {
class DirectoryListBox;
class DriveComboBox;
class FileListBox;
} // namespace corvane

class ChannelListUpload : public QObject {
    Q_OBJECT
public:
    ChannelListUpload(WorkflowHost& host, QWidget* panel);

    void Button17Click(); // opens the panel
    void DriveComboBox2Change();
    void DirectoryListBox2Change();
    void FileListBox2Change(); // the upload is allowed only for a folder holding "lamedb"
    void Button18Click();      // the upload

private:
    void setNavigationAndUpload(bool enabled);

    WorkflowHost& host_;
    QWidget* panel_;
    corvane::DriveComboBox* drives_;
    corvane::DirectoryListBox* folders_;
    corvane::FileListBox* files_;
    QPushButton* uploadButton_;
    QListWidget* uploaded_;
    QLabel* status_;
    bool uploading_ = false; // the gate stays shut while an upload runs
};
