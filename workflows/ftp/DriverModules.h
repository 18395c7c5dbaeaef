#pragma once
// The driver backup panel: the receiver's kernel driver modules copied to the local
// module_backup folder and back, over the session FTP5 that each run opens and closes.

#include "IdComponent.h"

#include <QObject>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QWidget;
class WorkflowHost;

class DriverModules : public QObject {
    Q_OBJECT
public:
    // lockExtra: the Settings panel's two buttons, locked together with the navigation.
    DriverModules(WorkflowHost& host, QWidget* panel, QList<QPushButton*> lockExtra);

    void Button22Click(); // opens the panel
    void Button23Click(); // backup
    void Button24Click(); // restore
    void FTP5Work(corvane::ftp::TIdComponent* sender, corvane::ftp::TWorkMode mode,
                  std::int64_t count);
    void FTP5WorkEnd(corvane::ftp::TIdComponent* sender, corvane::ftp::TWorkMode mode);

private:
    QString backupFolder() const;
    void listBackupFolder();
    bool openSession();
    void setLocked(bool locked);
    void finish(const QString& report, bool showBox);

    WorkflowHost& host_;
    QWidget* panel_;
    QList<QPushButton*> lockExtra_;
    QListWidget* files_;
    QProgressBar* progress_;
    QLabel* status_;
};
