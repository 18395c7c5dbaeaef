#include "RemoteListing.h"

#include "IdFTP.h"

QStringList nonDirectoryNames(corvane::ftp::TIdFTP& session) {
    QStringList names;
    const auto& listing = session.Listing();
    for (int i = 0; i < listing.Count(); ++i)
        if (listing[i].Kind != corvane::TIdFTPListItemKind::Directory)
            names << listing[i].Name;
    return names;
}
