#pragma once
// A snapshot's table of contents: one line per file with its SHA-256, its size and its path
// relative to the snapshot, so that a copy can be checked long after it was taken.
//
//   9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08 4 enigma2/lamedb

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace corvane::backup {

struct ManifestEntry {
    QString path; // relative, '/'-separated
    qint64 size = 0;
    QByteArray sha256; // lower-case hex
    friend bool operator==(const ManifestEntry&, const ManifestEntry&) = default;
};

using Manifest = std::vector<ManifestEntry>;

// Every regular file below root/folder for each of the folders, sorted by path. Throws
// std::runtime_error naming the file when one cannot be read.
Manifest computeManifest(const QString& root, const QStringList& folders);

// Names are written with '\\' and line breaks escaped, so any file name survives the trip.
QByteArray formatManifest(const Manifest& manifest);

// Nothing when a line is malformed: a damaged manifest never passes for a good one.
std::optional<Manifest> parseManifest(const QByteArray& text);

// The SHA-256 of a file in lower-case hex; throws std::runtime_error when it cannot be read.
QByteArray fileSha256(const QString& path);

} // namespace corvane::backup
