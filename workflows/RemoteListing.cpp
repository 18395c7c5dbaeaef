#include "RemoteListing.h"

#include "IdFTP.h"

namespace {

// A name from the receiver becomes part of a local path: one that could leave the local folder
// ("../x", "a/b" from a sub-folder section) is never taken.
bool isPlainFileName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(u'/') && !name.contains(QChar(0));
}

} // namespace

QList<RemoteName> nonDirectoryNames(corvane::ftp::TIdFTP& session) {
    QList<RemoteName> names;
    const auto& listing = session.Listing();
    for (int i = 0; i < listing.Count(); ++i)
        if (listing[i].Kind != corvane::TIdFTPListItemKind::Directory &&
            isPlainFileName(listing[i].Name))
            names.append(
                {listing[i].Name, corvane::ftp::TIdFTPPath::FromBytes(listing[i].NameBytes)});
    return names;
}

std::int64_t listedFileSize(corvane::ftp::TIdFTP& session, const QString& name) {
    const auto& listing = session.Listing();
    for (int i = 0; i < listing.Count(); ++i)
        if (listing[i].Name == name)
            return listing[i].Kind == corvane::TIdFTPListItemKind::File && listing[i].SizeAvailable
                       ? listing[i].Size
                       : -1;
    return -1;
}
