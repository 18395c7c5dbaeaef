#include "LocalFolder.h"

#include <QDir>
#include <QFileInfo>

namespace corvane {

bool isPlainFileName(const QString& name) {
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(QChar(0));
}

QStringList plainFileNames(const QString& folder, const FileMask& mask) {
    QStringList names;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& info : entries) {
        if (info.isHidden() || !info.isFile() || !info.isWritable())
            continue;
        if (mask.matches(info.fileName()))
            names << info.fileName();
    }
    return names;
}

} // namespace corvane
