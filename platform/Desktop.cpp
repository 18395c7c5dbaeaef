#include "Desktop.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace corvane {

void QtDesktop::openUrl(const QString& url) {
    QDesktopServices::openUrl(QUrl(url));
}

bool QtDesktop::startProgram(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

} // namespace corvane
