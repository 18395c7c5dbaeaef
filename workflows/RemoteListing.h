#pragma once

#include <QStringList>

namespace corvane::ftp {
class TIdFTP;
}

// The names of the entries of the session's last listing that are not folders (files, links
// and the other kinds), in listing order.
QStringList nonDirectoryNames(corvane::ftp::TIdFTP& session);
