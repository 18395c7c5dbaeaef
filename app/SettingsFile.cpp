#include "SettingsFile.h"

#include "TextCodecs.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

QString decodeSettingsText(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        auto decoder = QStringDecoder(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                                   : QStringDecoder::Utf16BE);
        return decoder.decode(bytes.mid(2));
    }
    if (corvane::isValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    return corvane::decodeCp1252(bytes);
}

bool isAscii(const QString& text) {
    for (QChar c : text)
        if (c.unicode() > 0x7F)
            return false;
    return true;
}

} // namespace

const QStringList& SettingsFile::keys() {
    static const QStringList k = {"hostname", "username", "password",
                                  "httpport", "ftpport",  "telnetport"};
    return k;
}

std::optional<SettingsFile> SettingsFile::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return fromBytes(file.readAll());
}

SettingsFile SettingsFile::fromBytes(const QByteArray& bytes) {
    SettingsFile settings;
    QString text = decodeSettingsText(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (text.endsWith(u'\n'))
        text.chop(1);
    if (!text.isEmpty() || !bytes.isEmpty())
        settings.lines_ = text.split(u'\n');
    return settings;
}

qsizetype SettingsFile::indexOf(const QString& key) const {
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const qsizetype eq = lines_[i].indexOf(u'=');
        if (eq >= 0 && QStringView(lines_[i]).left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

std::optional<QString> SettingsFile::value(const QString& key) const {
    const qsizetype i = indexOf(key);
    if (i < 0)
        return std::nullopt;
    return lines_[i].mid(lines_[i].indexOf(u'=') + 1);
}

void SettingsFile::setValue(const QString& key, const QString& value) {
    const qsizetype i = indexOf(key);
    if (value.isEmpty()) {
        if (i >= 0)
            lines_.removeAt(i);
    } else if (i >= 0) {
        lines_[i] = key + u'=' + value;
    } else {
        lines_.append(key + u'=' + value);
    }
}

QByteArray SettingsFile::toBytes() const {
    QString text;
    for (const QString& line : lines_)
        text += line + QStringLiteral("\r\n");
    if (isAscii(text))
        return text.toLatin1();
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool SettingsFile::save(const QString& path) const {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(toBytes());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file.commit();
}
