#pragma once
// The Channel panel: the channel list files of a local folder (lamedb, bouquets, xml files)
// sent to the receiver's /etc/enigma2/ over the session FTP2; satellites.xml also goes to
// /etc/tuxbox/.

#include "HandlerEdge.h"

#include <QObject>

class WorkflowHost;
namespace Ui {
class TForm1;
}

class ChannelListUpload : public QObject {
    Q_OBJECT
public:
    ChannelListUpload(WorkflowHost& host, Ui::TForm1& ui);

    void Button17Click(); // opens the panel
    void DriveComboBox2Change();
    void DirectoryListBox2Change();
    void FileListBox2Change(); // the upload is allowed only for a folder holding "lamedb"
    void Button18Click();      // the upload

private:
    void setNavigationAndUpload(bool enabled);
    void showStatus(const QString& text);
    void recover();

    WorkflowHost& host_;
    Ui::TForm1& ui_;
    corvane::HandlerEdge edge_;
    bool uploading_ = false; // the gate stays shut while an upload runs
};
