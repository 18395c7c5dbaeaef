#include "ResumableTransfer.h"

#include "IdException.h"
#include "IdFTP.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using corvane::ftp::EFCreateError;
using corvane::ftp::EFOpenError;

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

void uploadResumable(corvane::ftp::TIdFTP& ftp, const QString& localPath, const QString& remotePath,
                     bool goOn, const std::function<void(std::int64_t)>& onResume) {
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw EFOpenError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(localPath, file.errorString()));
    const std::int64_t there = goOn ? ftp.Size(remotePath) : -1;
    if (there > 0 && there < file.size() && file.seek(there)) {
        if (onResume)
            onResume(there);
        ftp.Put(&file, remotePath, true);
        return;
    }
    ftp.Put(&file, remotePath, false);
}
