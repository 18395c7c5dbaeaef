// The "Connect" button, the five FTP sessions and the keep-alive tick.
#include "GuardedApplication.h"
#include "IdFTP.h"
#include "ModuleFolders.h"
#include "Unit1.h"
#include "ui_Unit1.h"

#include <QLabel>
#include <QLineEdit>
#include <stdexcept>

using corvane::ftp::TIdFTP;

namespace {

constexpr int kKeepAliveInterval = 180000; // a receiver drops idle FTP sessions after minutes

// A receiver on the home network answers a connect at once; ten seconds covers a slow Wi-Fi
// link and tells the user of a wrong address within a reasonable wait.
constexpr int kConnectTimeout = 10000;
// A receiver that stops answering mid-command is given a minute (a busy disk may pause a
// transfer for several seconds) before the operation fails instead of freezing the window.
constexpr int kReadTimeout = 60000;

} // namespace

void TForm1::createSessions() {
    for (TIdFTP* ftp : {&FTP, &FTP2, &FTP3, &FTP4, &FTP5}) {
        ftp->AutoLogin = true;
        ftp->Passive = true;
        // Every session moves files byte for byte: in ASCII type a server may rewrite line
        // ends, which would corrupt driver modules and change settings files.
        ftp->SetTransferType(corvane::ftp::ftBinary);
        ftp->OnWaiting = [this](corvane::ftp::TIdComponent*, int waitedMs) {
            sessionWaiting(waitedMs);
        };
    }
    setSessionTimeouts(kConnectTimeout, kReadTimeout);
    Timer.setInterval(kKeepAliveInterval);
    Timer.start();
}

void TForm1::setSessionTimeouts(int connectTimeout, int readTimeout) {
    for (TIdFTP* ftp : {&FTP, &FTP2, &FTP3, &FTP4, &FTP5}) {
        ftp->ConnectTimeout = connectTimeout;
        ftp->ReadTimeout = readTimeout;
        ftp->TransferTimeout = readTimeout; // the data connections wait no longer
    }
}

TIdFTP& TForm1::session(FtpSession which) {
    switch (which) {
    case FtpSession::FTP:
        return FTP;
    case FtpSession::FTP2:
        return FTP2;
    case FtpSession::FTP3:
        return FTP3;
    case FtpSession::FTP4:
        return FTP4;
    case FtpSession::FTP5:
        break;
    }
    return FTP5;
}

ConnectionValues TForm1::connection() const {
    return {ui->Edit1->text(), ui->Edit2->text(),    ui->Edit3->text(), savedFtpPort_,
            savedTelnetPort_,  savedWebControlPort_, moduleFolder_};
}

void TForm1::saveFtpPortAgain() {
    savedFtpPort_ = ui->Edit5->text();
}

void TForm1::setUpSession(TIdFTP& ftp) {
    bool isNumber = false;
    const int port = savedFtpPort_.toInt(&isNumber);
    if (!isNumber || port <= 0 || port > 65535)
        throw std::runtime_error("The FTP port is not a port number: " +
                                 savedFtpPort_.toStdString());
    ftp.Host = ui->Edit1->text();
    ftp.Username = ui->Edit2->text();
    ftp.Password = ui->Edit3->text();
    ftp.Passive = true;
    ftp.Port = port;
}

void TForm1::Button12Click() {
    if (!connectionFieldCheck())
        return;
    ui->ListBox1->clear();
    savedFtpPort_ = ui->Edit5->text();
    savedTelnetPort_ = ui->Edit6->text();
    savedWebControlPort_ = ui->Edit4->text();

    QString loginReply;
    try {
        setUpSession(FTP);
        FTP.Connect();
        FTP.ChangeDir(QStringLiteral("/"));
        for (const QString& line : FTP.LoginReply().FormattedText())
            loginReply += line + QStringLiteral("\r\n");
    } catch (const std::exception&) {
        // A session left half open would refuse the next attempt's Connect.
        try {
            FTP.Disconnect(false);
        } catch (const std::exception&) {
        }
        ui->ListBox1->clear();
        addInformation(QStringLiteral("Unable to connect to IP"));
        return;
    }
    if (!loginReply.startsWith(u'2'))
        return;
    ui->ListBox1->clear();
    addInformation(loginReply);

    try {
        for (TIdFTP* ftp : {&FTP2, &FTP3, &FTP4}) {
            setUpSession(*ftp);
            ftp->Connect();
            ftp->ChangeDir(QStringLiteral("/"));
        }
    } catch (...) {
        // The error box shows why; the sessions opened so far are closed so that the next
        // "Connect" starts afresh instead of finding some of them still connected.
        disconnectSessions();
        throw;
    }
    setNavigationEnabled(true);
    ui->Button12->setEnabled(false);
    for (QLineEdit* edit : connectionFields())
        edit->setEnabled(false);
    probeModuleFolder();
    keepAliveMode_ = KeepAliveMode::AllIdle;
}

// Which of the four kernels the receiver runs shows in which module folder exists.
void TForm1::probeModuleFolder() {
    for (const char* folder : kModuleFolders) {
        try {
            FTP.ChangeDir(QLatin1String(folder));
        } catch (const std::exception&) {
            continue;
        }
        moduleFolder_ = QLatin1String(folder);
        FTP.ChangeDir(QStringLiteral("/"));
        return;
    }
}

void TForm1::TimerTimer() {
    QList<TIdFTP*> sessions;
    switch (keepAliveMode_) {
    case KeepAliveMode::Off:
        return;
    case KeepAliveMode::AllIdle:
        sessions = {&FTP, &FTP2, &FTP3, &FTP4};
        break;
    case KeepAliveMode::FtpBusy:
        sessions = {&FTP2, &FTP3, &FTP4};
        break;
    case KeepAliveMode::Ftp2Busy:
        sessions = {&FTP, &FTP3, &FTP4};
        break;
    case KeepAliveMode::Ftp3Busy:
        sessions = {&FTP, &FTP2, &FTP4};
        break;
    case KeepAliveMode::Ftp4Busy:
        sessions = {&FTP, &FTP2, &FTP3};
        break;
    }
    for (TIdFTP* ftp : sessions)
        ftp->Noop(); // a failure ends the tick in the error box; the next tick tries again
}

void TForm1::sessionWaiting(int waitedMs) {
    // The status line of the panel shown, where the running workflow writes its own.
    static const std::pair<const char*, const char*> statusLines[] = {{"SettingsPanel", "Label7"},
                                                                      {"MediaPanel", "Label8"},
                                                                      {"ChannelPanel", "Label12"},
                                                                      {"Driver_Panel", "Label18"}};
    QLabel* status = nullptr;
    for (const auto& [panel, label] : statusLines)
        if (auto* shown = findChild<QWidget*>(QLatin1String(panel)); shown && !shown->isHidden())
            status = findChild<QLabel*>(QLatin1String(label));
    waitingStatus_.waiting(status, waitedMs);
    processPendingMessages();
}

void TForm1::closeEvent(QCloseEvent* event) {
    for (TIdFTP* ftp : {&FTP, &FTP2, &FTP3, &FTP4, &FTP5})
        ftp->Abort();
    // The run that the abort ends is not reported: the program is ending.
    if (auto* app = dynamic_cast<corvane::GuardedApplication*>(QCoreApplication::instance()))
        app->endQuietly();
    QWidget::closeEvent(event);
}

void TForm1::disconnectSessions() {
    for (TIdFTP* ftp : {&FTP, &FTP2, &FTP3, &FTP4, &FTP5}) {
        try {
            ftp->Disconnect();
        } catch (const std::exception&) {
            // A receiver that already went away changes nothing here.
        }
    }
}
