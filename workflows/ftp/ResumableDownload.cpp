#include "ResumableDownload.h"

#include "IdException.h"
#include "IdFTP.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using corvane::ftp::EFCreateError;

QString partialDownloadPath(const QString& localPath) {
    const QFileInfo target(localPath);
    return target.dir().filePath(u'.' + target.fileName() + QStringLiteral(".part"));
}

void downloadResumable(corvane::ftp::TIdFTP& ftp, const corvane::ftp::TIdFTPPath& remotePath,
                       const QString& localPath, std::int64_t expectedSize,
                       const std::function<void(std::int64_t)>& onResume) {
    if (expectedSize <= kResumableDownloadSize) {
        ftp.Get(remotePath, localPath, true, false);
        return;
    }
    const QString partial = partialDownloadPath(localPath);
    const std::int64_t have = QFileInfo(partial).size(); // 0 when there is none
    // A partial file as long as the remote one or longer belongs to another version of it.
    const bool resume = have > 0 && have < expectedSize && ftp.CanResume();
    QFile file(partial);
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered |
                                     (resume ? QIODevice::Append : QIODevice::Truncate);
    if (!file.open(mode))
        throw EFCreateError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(partial, file.errorString()));
    if (resume && onResume)
        onResume(have);
    ftp.Get(remotePath, &file, resume);
    file.close();
    if (QFileInfo::exists(localPath) && !QFile::remove(localPath))
        throw EFCreateError(QStringLiteral("Cannot replace file \"%1\".").arg(localPath));
    if (!QFile::rename(partial, localPath))
        throw EFCreateError(
            QStringLiteral("Cannot rename \"%1\" to \"%2\".").arg(partial, localPath));
}
