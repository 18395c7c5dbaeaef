#include "HeadlessBackup.h"

#include "IdException.h"
#include "IdFTP.h"
#include "LocalFolder.h"
#include "SizeCheck.h"
#include "SnapshotStore.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

using corvane::ftp::TIdFTP;

namespace corvane::backup {
namespace {

struct RemoteFile {
    QString name;           // as shown, and the local copy's name
    QByteArray bytes;       // as listed: what goes back to the receiver
    std::int64_t size = -1; // -1: the listing did not tell
};

class Run {
public:
    Run(TIdFTP& ftp, const HeadlessBackupOptions& options,
        const std::function<void(const QString&)>& say, HeadlessBackupResult& result)
        : ftp_(ftp), options_(options), say_(say), result_(result) {}

    QList<RemoteFile> filesIn(const QString& remoteFolder) {
        ftp_.ChangeDir(remoteFolder);
        ftp_.List();
        QList<RemoteFile> files;
        const auto& listing = ftp_.Listing();
        for (int i = 0; i < listing.Count(); ++i) {
            const auto& entry = listing[i];
            // Links may point at folders; a plain file is what a backup can copy.
            if (entry.Kind == TIdFTPListItemKind::File && isPlainFileName(entry.Name))
                files.append({entry.Name, entry.NameBytes, entry.SizeAvailable ? entry.Size : -1});
        }
        return files;
    }

    // remote is what the receiver gets asked for; remotePath is how messages name it.
    void fetch(const ftp::TIdFTPPath& remote, const QString& remotePath, const QString& localPath,
               std::int64_t listedSize) {
        if (options_.beforeFetch)
            options_.beforeFetch(remotePath);
        try {
            ftp_.Get(remote, localPath, true, false);
        } catch (const ftp::EIdException& e) {
            ++result_.failed;
            say_(QStringLiteral("FAILED %1: %2").arg(remotePath, e.Message()));
            if (!ftp_.Connected())
                throw;
            return;
        }
        ++result_.fetched;
        const std::int64_t remoteSize = listedSize >= 0 ? listedSize : ftp_.Size(remote);
        const std::int64_t localSize = QFileInfo(localPath).size();
        switch (compareSizes(localSize, remoteSize)) {
        case SizeVerdict::Unknown:
            if (!result_.unverified)
                say_(notVerifiedLine());
            result_.unverified = true;
            break;
        case SizeVerdict::Differs:
            ++result_.verifyFailed;
            say_(verifyFailedLine(remotePath, localSize, remoteSize));
            return;
        case SizeVerdict::Same:
            break;
        }
        say_(QStringLiteral("fetched %1 (%2 bytes)").arg(remotePath).arg(localSize));
    }

    void folder(const QString& remoteFolder, const QString& localFolder) {
        QDir().mkpath(localFolder);
        for (const RemoteFile& file : filesIn(remoteFolder))
            fetch(ftp::TIdFTPPath(remoteFolder) + ftp::TIdFTPPath::FromBytes(file.bytes),
                  remoteFolder + file.name, QDir(localFolder).filePath(file.name), file.size);
    }

    void extraFiles(std::span<const QLatin1StringView> remotes, const QString& localFolder) {
        QDir().mkpath(localFolder);
        for (QLatin1StringView remote : remotes) {
            const QString path(remote);
            const std::int64_t size = ftp_.Size(path);
            if (size > 0) // missing, empty or untold sizes are skipped, as in the window
                fetch(path, path, QDir(localFolder).filePath(path.section(u'/', -1)), size);
        }
    }

    void modules(std::span<const char* const> folders, const QString& localFolder) {
        for (const char* folder : folders) {
            const QString remote = QString::fromLatin1(folder);
            QList<RemoteFile> files;
            try {
                files = filesIn(remote);
            } catch (const ftp::EIdReplyRFCError&) {
                continue; // not this kernel's folder
            }
            if (files.isEmpty())
                continue;
            say_(QStringLiteral("Module folder %1").arg(remote));
            QDir().mkpath(localFolder);
            for (const RemoteFile& file : files)
                fetch(ftp::TIdFTPPath(remote) + ftp::TIdFTPPath::FromBytes(file.bytes),
                      remote + file.name, QDir(localFolder).filePath(file.name), file.size);
            return;
        }
        ++result_.failed;
        say_(QStringLiteral("FAILED: none of the module folders exists on the receiver"));
    }

private:
    TIdFTP& ftp_;
    const HeadlessBackupOptions& options_;
    const std::function<void(const QString&)>& say_;
    HeadlessBackupResult& result_;
};

} // namespace

HeadlessBackupResult runHeadlessBackup(const ReceiverLogin& login, const QString& workFolder,
                                       const HeadlessBackupOptions& options,
                                       const std::function<void(const QString&)>& say) {
    HeadlessBackupResult result;
    const QDir work(workFolder);
    TIdFTP ftp;
    ftp.Host = login.host;
    ftp.Port = login.port;
    ftp.Username = login.username;
    ftp.Password = login.password;
    ftp.AutoLogin = true;
    ftp.Passive = true;
    ftp.ConnectTimeout = options.connectTimeoutMs;
    ftp.ReadTimeout = options.readTimeoutMs;
    ftp.TransferTimeout = options.readTimeoutMs;
    try {
        ftp.Connect();
        ftp.SetTransferType(ftp::ftBinary);
        Run run(ftp, options, say, result);
        run.folder(QStringLiteral("/etc/enigma2/"), work.filePath(QStringLiteral("enigma2")));
        run.folder(QStringLiteral("/etc/tuxbox/"), work.filePath(QStringLiteral("tuxbox")));
        ftp.ChangeDir(QStringLiteral("/"));
        run.extraFiles(options.extraFiles, work.filePath(QStringLiteral("cfg")));
        if (options.withModules)
            run.modules(options.moduleFolders, work.filePath(QStringLiteral("module_backup")));
        ftp.Disconnect();
    } catch (const ftp::EIdException& e) {
        result.error = e.Message();
    } catch (const std::exception& e) {
        result.error = QString::fromStdString(e.what());
    }
    if (!result.error.isEmpty())
        say(QStringLiteral("Backup stopped: %1").arg(result.error));

    if (result.ok()) {
        try {
            result.snapshot = SnapshotStore(workFolder).create(QDateTime::currentDateTime());
            say(QStringLiteral("Snapshot %1").arg(result.snapshot));
        } catch (const std::exception& e) {
            result.error = QString::fromStdString(e.what());
            say(QStringLiteral("Snapshot failed: %1").arg(result.error));
        }
    }
    say(QStringLiteral("%1 files fetched, %2 failed, %3 failed verification%4")
            .arg(result.fetched)
            .arg(result.failed)
            .arg(result.verifyFailed)
            .arg(result.unverified ? QStringLiteral(", sizes not verified") : QString()));
    return result;
}

} // namespace corvane::backup
