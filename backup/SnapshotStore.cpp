#include "SnapshotStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <stdexcept>

namespace corvane::backup {
namespace {

constexpr auto ManifestName = "manifest.txt";
constexpr auto PartialPrefix = ".partial-";
// Owner only: the folders hold the receiver's passwords and keys.
constexpr QFileDevice::Permissions ReadOnlyFile = QFileDevice::ReadOwner | QFileDevice::ReadUser;
constexpr QFileDevice::Permissions ReadOnlyFolder =
    ReadOnlyFile | QFileDevice::ExeOwner | QFileDevice::ExeUser;
constexpr QFileDevice::Permissions WritableFile =
    ReadOnlyFile | QFileDevice::WriteOwner | QFileDevice::WriteUser;
constexpr QFileDevice::Permissions WritableFolder =
    ReadOnlyFolder | QFileDevice::WriteOwner | QFileDevice::WriteUser;

[[noreturn]] void fail(const QString& text) {
    throw std::runtime_error(text.toStdString());
}

bool isSnapshotName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}_\d{6}(_\d+)?$)"));
    return pattern.match(name).hasMatch();
}

void copyFile(const QString& from, const QString& to) {
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::remove(to);
    QFile source(from);
    if (!source.copy(to))
        fail(QStringLiteral("Cannot copy %1 to %2: %3").arg(from, to, source.errorString()));
}

void setTreePermissions(const QString& root, QFileDevice::Permissions files,
                        QFileDevice::Permissions folders) {
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QStringList folderPaths;
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.isSymLink())
            continue;
        if (info.isDir())
            folderPaths << info.filePath();
        else
            QFile::setPermissions(info.filePath(), files);
    }
    folderPaths << root;
    for (const QString& folder : folderPaths)
        QFile::setPermissions(folder, folders);
}

void removeTree(const QString& root) {
    if (!QFileInfo::exists(root))
        return;
    // A read-only folder cannot lose its entries: open the tree up first.
    QFile::setPermissions(root, WritableFolder);
    setTreePermissions(root, WritableFile, WritableFolder);
    if (!QDir(root).removeRecursively())
        fail(QStringLiteral("Cannot remove %1").arg(root));
}

// A manifest path must stay inside one of the snapshot's folders.
bool isSafeRelativePath(const QString& path) {
    const QStringList parts = path.split(u'/');
    if (parts.size() < 2 || !SnapshotStore::folders().contains(parts.front()))
        return false;
    for (const QString& part : parts)
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
    return true;
}

} // namespace

QString snapshotName(const QDateTime& when) {
    return when.toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
}

SnapshotStore::SnapshotStore(QString workFolder, int keep)
    : workFolder_(std::move(workFolder)), keep_(keep) {}

const QStringList& SnapshotStore::folders() {
    static const QStringList names{QStringLiteral("enigma2"), QStringLiteral("tuxbox"),
                                   QStringLiteral("cfg")};
    return names;
}

QString SnapshotStore::root() const {
    return QDir(workFolder_).filePath(QStringLiteral("backups"));
}

QString SnapshotStore::path(const QString& name) const {
    return QDir(root()).filePath(name);
}

QString SnapshotStore::create(const QDateTime& when) {
    QString name = snapshotName(when);
    for (int n = 2; QFileInfo::exists(path(name)); ++n)
        name = snapshotName(when) + QStringLiteral("_%1").arg(n);

    const QString partial = QDir(root()).filePath(PartialPrefix + name);
    removeTree(partial);
    if (!QDir().mkpath(partial))
        fail(QStringLiteral("Cannot create %1").arg(partial));
    try {
        const QDir work(workFolder_);
        for (const QString& folder : folders()) {
            QDir().mkpath(QDir(partial).filePath(folder));
            QDirIterator it(work.filePath(folder), QDir::Files | QDir::Hidden | QDir::System,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QFileInfo info(it.next());
                if (info.isSymLink() || !info.isFile())
                    continue;
                copyFile(info.filePath(),
                         QDir(partial).filePath(work.relativeFilePath(info.filePath())));
            }
        }
        QSaveFile manifestFile(QDir(partial).filePath(ManifestName));
        if (!manifestFile.open(QIODevice::WriteOnly) ||
            manifestFile.write(formatManifest(computeManifest(partial, folders()))) < 0 ||
            !manifestFile.commit())
            fail(QStringLiteral("Cannot write the manifest in %1: %2")
                     .arg(partial, manifestFile.errorString()));
        setTreePermissions(partial, ReadOnlyFile, ReadOnlyFolder);
        // The rename needs the partial folder writable only while it moves.
        QFile::setPermissions(partial, WritableFolder);
        if (!QDir().rename(partial, path(name)))
            fail(QStringLiteral("Cannot rename %1 to %2").arg(partial, path(name)));
        QFile::setPermissions(path(name), ReadOnlyFolder);
    } catch (...) {
        removeTree(partial);
        throw;
    }
    prune();
    return name;
}

QStringList SnapshotStore::names() const {
    QStringList result;
    const QStringList entries =
        QDir(root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
    for (const QString& entry : entries)
        if (isSnapshotName(entry) && QFileInfo::exists(QDir(path(entry)).filePath(ManifestName)))
            result << entry;
    return result;
}

std::optional<Manifest> SnapshotStore::manifest(const QString& name) const {
    QFile file(QDir(path(name)).filePath(ManifestName));
    if (!isSnapshotName(name) || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parseManifest(file.readAll());
}

QStringList SnapshotStore::verify(const QString& name) const {
    const std::optional<Manifest> listed = manifest(name);
    if (!listed)
        return {QStringLiteral("%1: the manifest is missing or damaged").arg(name)};
    QStringList problems;
    for (const ManifestEntry& entry : *listed)
        if (!isSafeRelativePath(entry.path))
            problems << QStringLiteral("%1: unsafe path in the manifest").arg(entry.path);
    if (!problems.isEmpty())
        return problems;

    Manifest actual;
    try {
        actual = computeManifest(path(name), folders());
    } catch (const std::exception& e) {
        return {QString::fromStdString(e.what())};
    }
    auto find = [](const Manifest& in, const QString& path) -> const ManifestEntry* {
        for (const ManifestEntry& entry : in)
            if (entry.path == path)
                return &entry;
        return nullptr;
    };
    for (const ManifestEntry& entry : *listed) {
        const ManifestEntry* found = find(actual, entry.path);
        if (!found)
            problems << QStringLiteral("%1: missing").arg(entry.path);
        else if (found->size != entry.size || found->sha256 != entry.sha256)
            problems << QStringLiteral("%1: changed since the snapshot was taken").arg(entry.path);
    }
    for (const ManifestEntry& entry : actual)
        if (!find(*listed, entry.path))
            problems << QStringLiteral("%1: not in the manifest").arg(entry.path);
    return problems;
}

void SnapshotStore::restore(const QString& name) const {
    if (!names().contains(name))
        fail(QStringLiteral("No snapshot named %1").arg(name));
    const QStringList problems = verify(name);
    if (!problems.isEmpty())
        fail(QStringLiteral("Snapshot %1 is damaged: %2")
                 .arg(name, problems.join(QStringLiteral("; "))));

    const QDir work(workFolder_);
    for (const QString& folder : folders()) {
        removeTree(work.filePath(folder));
        if (!QDir().mkpath(work.filePath(folder)))
            fail(QStringLiteral("Cannot create %1").arg(work.filePath(folder)));
    }
    const Manifest listed = *manifest(name);
    for (const ManifestEntry& entry : listed) {
        const QString target = work.filePath(entry.path);
        copyFile(QDir(path(name)).filePath(entry.path), target);
        // Copies keep the snapshot's read-only mode; the local lists only offer files that
        // can be written, and the next backup must be able to replace them.
        QFile::setPermissions(target, WritableFile);
    }
}

void SnapshotStore::prune() const {
    const QStringList all = names();
    for (qsizetype i = keep_; i < all.size(); ++i)
        removeTree(path(all[i]));
}

} // namespace corvane::backup
