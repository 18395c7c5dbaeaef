#pragma once

#include <QLatin1StringView>
#include <array>

// Single configuration and key files outside the two settings folders, in the order in which
// they are backed up and restored. Each local copy takes the last component of its path.
inline constexpr std::array<QLatin1StringView, 41> kExtraSettingsFiles = {
    QLatin1StringView("/etc/CCcam.cfg"),
    QLatin1StringView("/etc/CCcam.channelinfo"),
    QLatin1StringView("/etc/CCcam.providers"),
    QLatin1StringView("/etc/CCcam.prio"),
    QLatin1StringView("/usr/keys/cccamd.list"),
    QLatin1StringView("/usr/keys/ignore.list"),
    QLatin1StringView("/usr/keys/mg_cfg"),
    QLatin1StringView("/usr/keys/newcamd.list"),
    QLatin1StringView("/usr/keys/peer.cfg"),
    QLatin1StringView("/usr/keys/priority.list"),
    QLatin1StringView("/usr/keys/replace.list"),
    QLatin1StringView("/usr/bin/hypercam.cfg"),
    QLatin1StringView("/usr/bin/hypercam.keys"),
    QLatin1StringView("/etc/tuxbox/config/oscam.conf"),
    QLatin1StringView("/etc/tuxbox/config/oscam.provid"),
    QLatin1StringView("/etc/tuxbox/config/oscam.server"),
    QLatin1StringView("/etc/tuxbox/config/oscam.user"),
    QLatin1StringView("/usr/bin/sbox.conf"),
    QLatin1StringView("/usr/bin/users.sbox"),
    QLatin1StringView("/usr/keys/gbox_cfg"),
    QLatin1StringView("/usr/keys/cwshare.cfg"),
    QLatin1StringView("/usr/keys/softcam.cfg"),
    QLatin1StringView("/usr/keys/SoftCam.Key"),
    QLatin1StringView("/usr/keys/AutoRoll.Key"),
    QLatin1StringView("/usr/keys/Autoupdate.Key"),
    QLatin1StringView("/usr/keys/Keylist.txt"),
    QLatin1StringView("/usr/keys/biss_key"),
    QLatin1StringView("/usr/keys/camd3.keys"),
    QLatin1StringView("/usr/keys/ckeys"),
    QLatin1StringView("/usr/keys/config"),
    QLatin1StringView("/usr/keys/constant.cw"),
    QLatin1StringView("/usr/keys/constcw"),
    QLatin1StringView("/usr/keys/crypto"),
    QLatin1StringView("/usr/keys/cryptoworks"),
    QLatin1StringView("/usr/keys/irdeto"),
    QLatin1StringView("/usr/keys/nagra"),
    QLatin1StringView("/usr/keys/nagra.txt"),
    QLatin1StringView("/usr/keys/nagra2"),
    QLatin1StringView("/usr/keys/seca"),
    QLatin1StringView("/usr/keys/seca2"),
    QLatin1StringView("/usr/keys/via"),
};

// "/usr/keys/SoftCam.Key" -> "SoftCam.Key"
inline QString localNameOf(QLatin1StringView remotePath) {
    return QString(remotePath.mid(remotePath.lastIndexOf(u'/') + 1));
}
