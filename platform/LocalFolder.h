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

// Whether a name from elsewhere (a receiver's listing) can be a file in a local folder without
// leading out of it: not empty, not "." or "..", no '/' and no NUL ("../x", "a/b" from a
// sub-folder section are never taken).
bool isPlainFileName(const QString& name);

} // namespace corvane
