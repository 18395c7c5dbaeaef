#include "BackupCommands.h"

#include "ExtraSettingsFiles.h"
#include "HeadlessBackup.h"
#include "ModuleFolders.h"
#include "SettingsFile.h"
#include "SnapshotStore.h"

#include <QDir>
#include <QTextStream>
#include <optional>

using corvane::backup::HeadlessBackupOptions;
using corvane::backup::ReceiverLogin;
using corvane::backup::SnapshotStore;

namespace {

// What the connect check would use, read from the work folder's Corvane.ini.
std::optional<ReceiverLogin> loginFromSettings(const QString& workFolder, QTextStream& err) {
    const QString path = QDir(workFolder).filePath(QStringLiteral("Corvane.ini"));
    const std::optional<SettingsFile> settings = SettingsFile::load(path);
    if (!settings) {
        err << "Cannot read " << path << Qt::endl;
        return std::nullopt;
    }
    ReceiverLogin login;
    login.host = settings->value(QStringLiteral("hostname")).value_or(QString());
    login.username = settings->value(QStringLiteral("username")).value_or(QString());
    login.password = settings->value(QStringLiteral("password")).value_or(QString());
    bool portOk = false;
    login.port = settings->value(QStringLiteral("ftpport")).value_or(QString()).toInt(&portOk);
    if (login.host.isEmpty() || login.username.isEmpty() || !portOk || login.port <= 0 ||
        login.port > 65535) {
        err << path << " needs hostname, username, password and ftpport of the receiver"
            << Qt::endl;
        return std::nullopt;
    }
    return login;
}

} // namespace

int runBackupCommand(const QString& workFolder, bool withModules, QTextStream& out,
                     QTextStream& err) {
    const std::optional<ReceiverLogin> login = loginFromSettings(workFolder, err);
    if (!login)
        return 2;
    HeadlessBackupOptions options;
    options.extraFiles = kExtraSettingsFiles;
    options.moduleFolders = kModuleFolders;
    options.withModules = withModules;
    const corvane::backup::HeadlessBackupResult result = corvane::backup::runHeadlessBackup(
        *login, workFolder, options, [&out](const QString& line) { out << line << Qt::endl; });
    return result.ok() ? 0 : 1;
}

int runSnapshotsCommand(const QString& workFolder, QTextStream& out) {
    const SnapshotStore store(workFolder);
    for (const QString& name : store.names()) {
        const auto manifest = store.manifest(name);
        qint64 bytes = 0;
        for (const auto& entry : manifest.value_or(corvane::backup::Manifest{}))
            bytes += entry.size;
        out << name << "  " << (manifest ? manifest->size() : 0) << " files, " << bytes << " bytes"
            << Qt::endl;
    }
    return 0;
}

int runSnapshotRestoreCommand(const QString& workFolder, const QString& name, QTextStream& out,
                              QTextStream& err) {
    try {
        SnapshotStore(workFolder).restore(name);
    } catch (const std::exception& e) {
        err << e.what() << Qt::endl;
        return 1;
    }
    out << "Snapshot " << name << " restored into the enigma2, tuxbox and cfg folders of "
        << workFolder << "; the Settings panel's restore sends it to the receiver" << Qt::endl;
    return 0;
}
