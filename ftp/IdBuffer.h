#pragma once
// The input buffer of a connection: a first-in first-out byte store with a head index. Held
// bytes move to the front once more than 2048 bytes lie free before them. Storage of up to
// 67584 bytes (two receive pieces and the growth step) is kept for reuse when the buffer
// empties or compacts, so a transfer does not allocate for every piece; larger storage is
// given back, keeping 2048 bytes of room behind the held bytes.

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <functional>
#include <memory>

namespace corvane::ftp {

class TIdBuffer {
public:
    // Called with the count of every removal (the handler's read progress).
    using RemoveHook = std::function<void(std::int64_t)>;

    static constexpr std::int64_t GrowthFactor = 2048;

    std::int64_t Size() const { return m_size; }
    bool IsEmpty() const { return m_size == 0; }
    std::int64_t Capacity() const { return m_capacity; }
    QByteArrayView View() const { return {m_data.get() + m_head, m_size}; }

    void Write(QByteArrayView bytes);
    // Room for n more bytes at the back, to receive into directly; Commit makes k of them held.
    char* Reserve(std::int64_t n);
    void Commit(std::int64_t k);

    // Index of needle at or after from (relative to the head), -1 when absent.
    std::int64_t IndexOf(QByteArrayView needle, std::int64_t from) const;

    // Removes n bytes from the front into out (when given).
    void Extract(std::int64_t n, char* out);
    QByteArray ExtractToBytes(std::int64_t n);
    void Remove(std::int64_t n) { Extract(n, nullptr); }
    void Clear();

    void SetRemoveHook(RemoveHook hook) { m_onRemove = std::move(hook); }

private:
    void MakeRoom(std::int64_t n);
    void Reallocate(std::int64_t capacity);

    std::unique_ptr<char[]> m_data;
    std::int64_t m_capacity = 0;
    std::int64_t m_head = 0;
    std::int64_t m_size = 0;
    RemoveHook m_onRemove;
};

} // namespace corvane::ftp
