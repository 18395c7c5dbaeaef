#include "IdReplyFTP.h"

#include "IdException.h"
#include "IdIOHandler.h"

namespace corvane::ftp {

namespace {
// An optional sign and decimal digits, nothing else.
bool isInteger(QStringView text) {
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    return true;
}
} // namespace

void TIdReply::SetCode(const QString& code) {
    if (!CheckIfCodeIsValid(code))
        throw EIdException(QStringLiteral("Reply Code is not valid: %1").arg(code));
    m_code = code;
}

int TIdReply::NumericCode() const {
    bool ok = false;
    const int value = m_code.trimmed().toInt(&ok);
    return ok ? value : 0;
}

void TIdReply::SetNumericCode(int code) {
    SetCode(code == 0 ? QString() : QString::number(code));
}

bool TIdReply::CheckIfCodeIsValid(const QString&) const {
    return true;
}

bool TIdReply::IsEndMarker(const QString&) const {
    return true;
}

void TIdReply::Assign(const TIdReply& other) {
    m_code = other.m_code;
    m_text = other.m_text;
    m_replyFormat = other.m_replyFormat;
}

void TIdReply::Clear() {
    m_code.clear();
    m_text.clear();
    m_replyFormat = rfNormal;
}

void TIdReply::SetFormattedReply(const QStringList& lines) {
    Clear();
    if (lines.isEmpty())
        return;
    SetCode(lines.first().left(3));
    for (const QString& line : lines)
        m_text.append(line.mid(m_code.size() + 1));
}

QStringList TIdReply::FormattedText() const {
    return m_text;
}

bool TIdReplyRFC::CheckIfCodeIsValid(const QString& code) const {
    if (code.isEmpty())
        return true;
    bool ok = false;
    const int value = code.trimmed().toInt(&ok);
    return ok && isInteger(code.trimmed()) && value >= 100 && value <= 999;
}

bool TIdReplyRFC::IsEndMarker(const QString& line) const {
    if (line.size() >= 1 && line.size() <= 3)
        return isInteger(line);
    if (line.size() >= 4) {
        for (int i = 0; i < 3; ++i)
            if (line[i] < u'0' || line[i] > u'9')
                return false;
        return line[3] == u' ';
    }
    return false;
}

void TIdReplyFTP::SetFormattedReply(const QStringList& lines) {
    Clear();
    if (lines.isEmpty())
        return;
    QString code = lines.first().left(4).trimmed();
    if (code.size() == 4 && code[3] == u'-')
        code.truncate(3);
    SetCode(code);
    m_text.append(lines.first().mid(m_code.size() + 1));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.startsWith(m_code, Qt::CaseInsensitive)) {
            m_text.append(line.mid(m_code.size() + 1));
        } else {
            qsizetype start = 0;
            while (start < line.size() && line[start] == u' ')
                ++start;
            if (start > 0)
                m_replyFormat = rfIndentMidLines;
            m_text.append(line.mid(start));
        }
    }
}

QStringList TIdReplyFTP::FormattedText() const {
    if (NumericCode() < 1)
        return m_text;
    if (m_text.isEmpty())
        return {m_code};
    QStringList lines;
    for (qsizetype i = 0; i < m_text.size(); ++i) {
        if (i == m_text.size() - 1)
            lines.append(m_code + u' ' + m_text[i]);
        else if (i > 0 && m_replyFormat == rfIndentMidLines)
            lines.append(u' ' + m_text[i]);
        else
            lines.append(m_code + u'-' + m_text[i]);
    }
    return lines;
}

} // namespace corvane::ftp
