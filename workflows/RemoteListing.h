#pragma once

#include <QStringList>
#include <cstdint>

namespace corvane::ftp {
class TIdFTP;
}

// The names of the entries of the session's last listing that are not folders (files, links
// and the other kinds), in listing order. Names that are not plain file names (with a '/',
// "." or "..") are left out, so that none can lead a copy outside its local folder.
QStringList nonDirectoryNames(corvane::ftp::TIdFTP& session);

// The size the session's last listing gave for the plain file of that name; -1 for a link
// (its listed size is the link's own) or when the listing tells none.
std::int64_t listedFileSize(corvane::ftp::TIdFTP& session, const QString& name);
