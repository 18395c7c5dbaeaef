#pragma once
// How a line of a Unix long listing is recognised, apart from parsing it.

#include <QStringView>

namespace corvane::listing {

// A loose test of a mode column such as "drwxr-xr-x" or "-rw-r--r--": longer than nine
// characters and each of the first ten in the set its position allows (any case), so sticky,
// set-id and ACL variants pass as well.
bool isLooseUnixMode(QStringView text);

// Does the line look like an entry of a Unix long listing? Also true for lines with leading
// inode and block-count columns; false for a few look-alikes of other formats.
bool isUnixLine(QStringView line);

// "total 24"
bool isTotalLine(QStringView line);
// "/media/hdd/movie:" in front of a sub-folder's entries (ls -R)
bool isSubFolderBanner(QStringView line);
// "/home/user (Unitree file system)." style header
bool isUnitreeBanner(QStringView line);
// A Unitree entry, whose fifth column is "AR" or "DK", or its banner.
bool isUnitreeLine(QStringView line);

} // namespace corvane::listing
