#pragma once
// The backup history: each settings backup leaves a dated, read-only copy of the local
// enigma2, tuxbox and cfg folders under backups/YYYY-MM-DD_HHMMSS/ in the work folder, with a
// manifest. A backup taken later from a broken receiver then never destroys the last good one.

#include "Manifest.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace corvane::backup {

class SnapshotStore {
public:
    static constexpr int DefaultKeep = 10;

    explicit SnapshotStore(QString workFolder, int keep = DefaultKeep);

    // The local folders a snapshot holds.
    static const QStringList& folders();

    QString root() const; // <work folder>/backups
    QString path(const QString& name) const;

    // Copies the three folders as they are now into a new snapshot named after `when`, then
    // removes the oldest beyond the number kept. A snapshot appears whole or not at all.
    // Returns its name; throws std::runtime_error naming what failed.
    QString create(const QDateTime& when);

    // Complete snapshots, newest first.
    QStringList names() const;

    std::optional<Manifest> manifest(const QString& name) const;

    // What is wrong with a snapshot (a file missing, changed or unlisted); empty when it is
    // intact.
    QStringList verify(const QString& name) const;

    // Makes the three local folders hold exactly the snapshot's files again, so that the
    // usual restore sends them. Refuses a damaged snapshot before anything local changes.
    void restore(const QString& name) const;

    // Removes the oldest complete snapshots beyond the number kept.
    void prune() const;

private:
    QString workFolder_;
    int keep_;
};

// "2026-12-13_041500"
QString snapshotName(const QDateTime& when);

} // namespace corvane::backup
