#pragma once

#include <QString>
#include <QStringList>

namespace corvane {

// A list of file name patterns separated by ';' as file dialogs write them: "*.xml;*.tv;*.".
// '*' matches any run of characters and '?' one character, without regard to case; "*.*"
// matches every name and "*." the names without any extension.
class FileMask {
public:
    explicit FileMask(const QString& mask = QStringLiteral("*.*"));
    bool matches(const QString& fileName) const;
    const QString& text() const { return text_; }

private:
    QString text_;
    QStringList patterns_;
};

} // namespace corvane
