#include "Manifest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <stdexcept>

namespace corvane::backup {
namespace {

QByteArray escapePath(const QString& path) {
    QByteArray out;
    for (const char c : path.toUtf8()) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

std::optional<QString> unescapePath(const QByteArray& text) {
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case '\\':
            out += '\\';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            return std::nullopt;
        }
    }
    return QString::fromUtf8(out);
}

bool isLowerHex(const QByteArray& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace

QByteArray fileSha256(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()).toStdString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        throw std::runtime_error(
            QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()).toStdString());
    return hash.result().toHex();
}

Manifest computeManifest(const QString& root, const QStringList& folders) {
    Manifest manifest;
    const QDir rootDir(root);
    for (const QString& folder : folders) {
        QDirIterator it(rootDir.filePath(folder), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            if (info.isSymLink() || !info.isFile())
                continue;
            manifest.push_back({rootDir.relativeFilePath(info.filePath()), info.size(),
                                fileSha256(info.filePath())});
        }
    }
    std::sort(manifest.begin(), manifest.end(),
              [](const ManifestEntry& a, const ManifestEntry& b) { return a.path < b.path; });
    return manifest;
}

QByteArray formatManifest(const Manifest& manifest) {
    QByteArray text;
    for (const ManifestEntry& entry : manifest)
        text += entry.sha256 + ' ' + QByteArray::number(entry.size) + ' ' + escapePath(entry.path) +
                '\n';
    return text;
}

std::optional<Manifest> parseManifest(const QByteArray& text) {
    Manifest manifest;
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.pop_back();
    for (const QByteArray& line : lines) {
        const qsizetype firstSpace = line.indexOf(' ');
        const qsizetype secondSpace = line.indexOf(' ', firstSpace + 1);
        if (firstSpace != 64 || secondSpace < 0)
            return std::nullopt;
        const QByteArray hash = line.left(firstSpace);
        const QByteArray sizeText = line.mid(firstSpace + 1, secondSpace - firstSpace - 1);
        bool sizeOk = false;
        const qint64 size = sizeText.toLongLong(&sizeOk);
        const std::optional<QString> path = unescapePath(line.mid(secondSpace + 1));
        if (!isLowerHex(hash) || !sizeOk || size < 0 || !path || path->isEmpty())
            return std::nullopt;
        manifest.push_back({*path, size, hash});
    }
    return manifest;
}

} // namespace corvane::backup
