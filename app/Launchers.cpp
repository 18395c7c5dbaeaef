// The Control Panel buttons that open something outside the window: an FTP client logged in
// to the receiver, the receiver's web interface, and our home page.
#include "ConnectionFields.h"
#include "Desktop.h"
#include "ScrambledTexts.h"
#include "Unit1.h"
#include "Unscramble.h"
#include "ui_Unit1.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {

// The FileZilla beside the work folder, as on Windows; else one installed on the system.
QString ftpClientProgram(const QString& workFolder) {
    const QString beside = workFolder + QStringLiteral("FileZilla/filezilla");
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QStandardPaths::findExecutable(QStringLiteral("filezilla"));
}

} // namespace

void TForm1::Button2Click() {
    if (!connectionFieldCheck())
        return;
    // The password travels in clear on the command line, as the client expects it.
    const QString target = QStringLiteral("ftp://") + ui->Edit2->text() + u':' + ui->Edit3->text() +
                           u'@' + ui->Edit1->text() + u':' + savedFtpPort_;
    const QString program = ftpClientProgram(workFolder_);
    if (program.isEmpty() || !desktop_.startProgram(program, {target}))
        addInformation(QStringLiteral("FileZilla not found: install it, or put it in ") +
                       workFolder_ + QStringLiteral("FileZilla"));
    keepAliveMode_ = KeepAliveMode::AllIdle;
}

void TForm1::Button15Click() {
    const QString address = ui->Edit1->text();
    const QString port = ui->Edit4->text();
    QString message;
    if (address.isEmpty())
        message = QStringLiteral("IP Address field is empty");
    else if (address.size() < 11)
        message = QStringLiteral("IP Address is incorrect");
    else if (port.isEmpty())
        message = QStringLiteral("WebControl Port Number is empty");
    else if (port.size() < 2)
        message = QStringLiteral("WebControl Port Number has to be at least 2 digits");
    if (!message.isEmpty()) {
        addInformation(message);
        return;
    }
    keepAliveMode_ = KeepAliveMode::AllIdle;
    desktop_.openUrl(QStringLiteral("http://") + address + u':' + savedWebControlPort_);
}

void TForm1::Button28Click() {
    desktop_.openUrl(Unscramble(QString::fromUtf16(scrambled::VendorLink)));
}
