#pragma once
// The Settings panel: the receiver's /etc/enigma2 and /etc/tuxbox folders and the extra
// configuration files copied to the local enigma2, tuxbox and cfg folders and back, over the
// session FTP.

#include "IdComponent.h"

#include <QObject>
#include <QString>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QWidget;
class WorkflowHost;
namespace corvane {
class FileListBox;
}

class SettingsBackup : public QObject {
    Q_OBJECT
public:
    SettingsBackup(WorkflowHost& host, QWidget* panel);

    void Button3Click(); // opens the panel
    void Button8Click(); // backup
    void Button9Click(); // restore
    void FTPWorkBegin(corvane::ftp::TIdComponent* sender, corvane::ftp::TWorkMode mode,
                      std::int64_t expected);
    void FTPWork(corvane::ftp::TIdComponent* sender, corvane::ftp::TWorkMode mode,
                 std::int64_t count);
    void FTPWorkEnd(corvane::ftp::TIdComponent* sender, corvane::ftp::TWorkMode mode);

private:
    QString localFolder(const char* name) const;
    void refillLocalLists();
    void rereadOtherFiles();
    void lock(bool locked);
    void backUpFolder(const QString& remoteFolder, const char* localName, QListWidget* list);
    void restoreFolder(const QString& remoteFolder, const char* localName, QListWidget* list);

    WorkflowHost& host_;
    QWidget* panel_;
    QListWidget* enigma2List_;
    QListWidget* tuxboxList_;
    corvane::FileListBox* otherFiles_;
    QPushButton* backupButton_;
    QPushButton* restoreButton_;
    QProgressBar* progress_;
    QLabel* status_;
};
