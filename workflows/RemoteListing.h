#pragma once

#include <QStringList>

namespace corvane::ftp {
class TIdFTP;
}

// The names of the entries of the session's last listing that are not folders (files, links
// and the other kinds), in listing order. Names that are not plain file names (with a '/',
// "." or "..") are left out, so that none can lead a copy outside its local folder.
QStringList nonDirectoryNames(corvane::ftp::TIdFTP& session);
