#pragma once
// The subcommands for backups without a window (from cron or a systemd timer). They need no
// display and print to the given streams; each returns the program's exit code.

#include <QString>

class QTextStream;

// `corvane backup [--modules]`: the settings backup (and the driver modules) from the receiver
// named in Corvane.ini, one line per file, then a summary; 0 only when every file was fetched
// and verified and the snapshot was written.
int runBackupCommand(const QString& workFolder, bool withModules, QTextStream& out,
                     QTextStream& err);

// `corvane snapshots`: the backup history, newest first, with each snapshot's file count.
int runSnapshotsCommand(const QString& workFolder, QTextStream& out);

// `corvane snapshot restore NAME`: the local enigma2, tuxbox and cfg folders made to hold the
// snapshot again, ready for the window's restore.
int runSnapshotRestoreCommand(const QString& workFolder, const QString& name, QTextStream& out,
                              QTextStream& err);
