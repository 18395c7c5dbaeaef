#pragma once
// Corvane.ini: "name=value" lines beside the program. The file is only ever read and rewritten,
// never created, and lines that are not ours keep their places.
//
// Encoding: a UTF-8 or UTF-16 byte-order mark is honoured; without one the bytes are read as
// UTF-8 when they are valid UTF-8 and as code page 1252 otherwise (what the Windows tools
// write). A file whose text is all ASCII is written as plain bytes, any other as UTF-8 with a
// byte-order mark, so that whatever we write reads back the same here and on Windows. Lines end
// in CR LF. The file holds the receiver's password, so it is written readable by its owner only.

#include <QString>
#include <QStringList>
#include <optional>

class SettingsFile {
public:
    // The six keys, in the order in which they are read and written.
    static const QStringList& keys();

    // The lines of the file, or nothing when it does not exist or cannot be read.
    static std::optional<SettingsFile> load(const QString& path);
    static SettingsFile fromBytes(const QByteArray& bytes);

    // The value of the first line whose name (the text before its first '=') matches without
    // regard to case and without trimming; nothing when no line does.
    std::optional<QString> value(const QString& key) const;

    // A non-empty value replaces the key's first line (or is appended when the key is absent);
    // an empty value removes the key's first line.
    void setValue(const QString& key, const QString& value);

    const QStringList& lines() const { return lines_; }
    QByteArray toBytes() const;

    // Replaces the file's content in one step (a crash never leaves half a file); false with
    // nothing changed when it cannot be written.
    bool save(const QString& path) const;

private:
    qsizetype indexOf(const QString& key) const;

    QStringList lines_;
};
