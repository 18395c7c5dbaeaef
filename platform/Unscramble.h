#pragma once

#include <QString>

// The texts that name the product, its version and its links are stored scrambled and pass
// through here when shown. Each character's low byte is combined with 0x1A; the routine is its
// own inverse for characters below 256.
QString Unscramble(const QString& scrambled);
