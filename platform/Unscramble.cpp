#include "Unscramble.h"

QString Unscramble(const QString& scrambled) {
    QString plain(scrambled.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < scrambled.size(); ++i)
        plain[i] = QChar(static_cast<char16_t>((scrambled[i].unicode() & 0xFF) ^ 0x1A));
    return plain;
}
