#pragma once

#include "FileMask.h"

#include <QString>
#include <QStringList>

namespace corvane {

// The names of the plain files of a folder that match a mask, in the order the file system
// gives them. Left out, as a Windows file list leaves out read-only, hidden and system files:
// names starting with '.', files we cannot write, and anything but regular files (devices,
// sockets, pipes, links to folders). Folders never appear.
QStringList plainFileNames(const QString& folder, const FileMask& mask = FileMask());

} // namespace corvane
