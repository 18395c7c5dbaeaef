#pragma once
// Directory listings of the FTP client: the raw lines of a listing (`TIdFTPListResult`), the
// parsed entries (`TIdFTPListItem`, `TIdFTPListItems`) and the two calls the client makes:
//
//   after LIST / NLST / MLSD has fetched the bytes of the data connection
//       raw.Lines = decodeListing(bytes, &raw.ByteForByte);  raw.Details = ...; raw.UsedMLS = ...;
//   on the first access of `Listing` after that
//       TIdFTPParsedListing parsed = parseListing(raw, SystemDescription);
//
// Parsing never throws for odd input: a listing no parser accepts gives no entries, and a line
// with a date that cannot be composed keeps its name, kind and size with ModifiedAvailable false.

#include "TextCodecs.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace corvane {

// The listing as received: one string per line, plus how it was requested.
struct TIdFTPListResult {
    QStringList Lines;
    bool Details = true;  // LIST or MLSD (true), NLST (false)
    bool UsedMLS = false; // fetched with MLSD
    // Per line: true when its bytes were not UTF-8 and were read byte for byte (Latin-1).
    // Empty when every line was UTF-8.
    QList<bool> ByteForByte;
};

// Splits the listing bytes into lines and decodes each on its own: as UTF-8 when its bytes are
// well-formed UTF-8 (what receivers store), else byte for byte as Latin-1. Either way the line,
// and any name cut from it, encodes back to exactly the bytes the server sent; `byteForByte`
// (when given) receives which lines took the second way. A leading UTF-8 byte-order mark is
// skipped and a NUL byte ends the text. Lines end at CR LF, LF or a lone CR; a break at the
// very end adds no empty line, empty lines inside are kept.
QStringList decodeListing(QByteArrayView bytes, QList<bool>* byteForByte = nullptr);

// A name's bytes as text: UTF-8 when well-formed, else byte for byte (Latin-1).
QString decodeRemoteName(QByteArrayView bytes);

enum class TIdFTPListItemKind {
    Directory,
    File,
    SymLink,
    SymLinkDir,
    BlockDevice,
    CharDevice,
    Fifo,
    Socket
};

// One entry of a listing. Parsers create the subclasses below; the workflows need only Name
// and Kind.
class TIdFTPListItem {
public:
    virtual ~TIdFTPListItem() = default;

    QString Data; // the raw line
    QString Name; // with the sub-folder path in front when the listing has sub-folder sections
    // Name as the bytes the server listed: what a command about this entry must send, since
    // a name that is not UTF-8 reads the same as another name that is.
    QByteArray NameBytes;
    TIdFTPListItemKind Kind = TIdFTPListItemKind::File;
    std::int64_t Size = 0;
    bool SizeAvailable = true;
    bool ModifiedAvailable = true; // false when the line's date cannot be composed
    QDateTime Modified;            // in the system time zone; invalid when !ModifiedAvailable
};

// An entry of a Unix long listing ("ls -l" style).
class TIdUnixFTPListItem : public TIdFTPListItem {
public:
    QString Permissions;      // first 10 characters of the mode column
    QString UserPermissions;  // characters 2-4 of the mode column
    QString GroupPermissions; // characters 5-7
    QString OtherPermissions; // characters 8-10
    int LinkCount = 0;
    QString Owner;
    QString Group;
    QString LinkTarget;          // symbolic links only
    std::int64_t Inode = 0;      // when the server prints an inode column
    std::int64_t BlockCount = 0; // when the server prints a block-count column
};

// An entry of a machine listing (MLSD facts).
class TIdMLSTFTPListItem : public TIdFTPListItem {
public:
    QDateTime ModifiedGMT; // UTC; Modified holds the same instant in local time
    QDateTime Created;
    QDateTime CreatedGMT;
    QDateTime LastAccess;
    QDateTime LastAccessGMT;
    QString Permissions; // the perm fact, or rendered from UNIX.mode
    QString UniqueID;
    std::uint32_t Attributes = 0; // win32.ea
    bool AttributesAvailable = false;
};

// The entries of one listing, in the order of its lines.
class TIdFTPListItems {
public:
    TIdFTPListItems() = default;
    TIdFTPListItems(TIdFTPListItems&&) noexcept = default;
    TIdFTPListItems& operator=(TIdFTPListItems&&) noexcept = default;

    int Count() const { return static_cast<int>(items_.size()); }
    bool IsEmpty() const { return items_.empty(); }
    TIdFTPListItem& operator[](int index) { return *items_.at(static_cast<std::size_t>(index)); }
    const TIdFTPListItem& operator[](int index) const {
        return *items_.at(static_cast<std::size_t>(index));
    }

    // Appends an entry and returns it.
    TIdFTPListItem& Add(std::unique_ptr<TIdFTPListItem> item);
    void Clear() { items_.clear(); }

    // Range-for over the entries, as references.
    template <typename Item, typename Inner>
    class Iterator {
    public:
        explicit Iterator(Inner inner) : inner_(inner) {}
        Item& operator*() const { return **inner_; }
        Item* operator->() const { return inner_->get(); }
        Iterator& operator++() {
            ++inner_;
            return *this;
        }
        bool operator==(const Iterator& other) const = default;

    private:
        Inner inner_;
    };
    using iterator =
        Iterator<TIdFTPListItem, std::vector<std::unique_ptr<TIdFTPListItem>>::iterator>;
    using const_iterator = Iterator<const TIdFTPListItem,
                                    std::vector<std::unique_ptr<TIdFTPListItem>>::const_iterator>;
    iterator begin() { return iterator(items_.begin()); }
    iterator end() { return iterator(items_.end()); }
    const_iterator begin() const { return const_iterator(items_.begin()); }
    const_iterator end() const { return const_iterator(items_.end()); }

private:
    std::vector<std::unique_ptr<TIdFTPListItem>> items_;
};

// Raised when a detailed listing is to be parsed but no parser for detailed listings is
// registered (never with the default registry).
class EIdFTPListParseError : public std::exception {
public:
    explicit EIdFTPListParseError(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

struct TIdFTPParsedListing {
    TIdFTPListItems Items;
    QString FormatName; // "Unix", "MLST", "NLST", ... or empty when no parser took the listing
};

// Builds the entries of a listing with the parsers of the default registry
// (see IdFTPListParseBase.h): MLSD listings go to the "MLST" parser, name-only listings to
// "NLST", detailed ones to the first parser whose check accepts them. `systemDescription` is
// the first line of the server's SYST reply. `now` stands for the current local date and time,
// which fills the parts of a date a line leaves out; an invalid value means the real clock.
TIdFTPParsedListing parseListing(const TIdFTPListResult& raw, const QString& systemDescription,
                                 const QDateTime& now = QDateTime());

} // namespace corvane
