#pragma once
// Reply records: TIdReplyFTP -> TIdReplyRFC -> TIdReply. A reply is a code and text lines,
// parsed from the protocol lines and rebuilt from them (FormattedText).

#include <QString>
#include <QStringList>

namespace corvane::ftp {

enum TIdReplyRFCFormat { rfNormal, rfIndentMidLines };

class TIdReply {
public:
    virtual ~TIdReply() = default;

    const QString& Code() const { return m_code; }
    // Raises EIdException "Reply Code is not valid: ..." for a code the reply kind refuses.
    void SetCode(const QString& code);
    // The code as a number; 0 when empty or not a number.
    int NumericCode() const;
    void SetNumericCode(int code);

    QStringList& Text() { return m_text; }
    const QStringList& Text() const { return m_text; }
    TIdReplyRFCFormat ReplyFormat() const { return m_replyFormat; }
    void SetReplyFormat(TIdReplyRFCFormat format) { m_replyFormat = format; }

    // Parses the lines of one reply as read from the connection.
    virtual void SetFormattedReply(const QStringList& lines);
    // The reply rebuilt as protocol lines.
    virtual QStringList FormattedText() const;
    // True when the line ends a reply.
    virtual bool IsEndMarker(const QString& line) const;

    void Assign(const TIdReply& other);
    void Clear();

protected:
    virtual bool CheckIfCodeIsValid(const QString& code) const;

    QString m_code;
    QStringList m_text;
    TIdReplyRFCFormat m_replyFormat = rfNormal;
};

class TIdReplyRFC : public TIdReply {
public:
    bool IsEndMarker(const QString& line) const override;

protected:
    bool CheckIfCodeIsValid(const QString& code) const override;
};

class TIdReplyFTP : public TIdReplyRFC {
public:
    void SetFormattedReply(const QStringList& lines) override;
    QStringList FormattedText() const override;
};

} // namespace corvane::ftp
