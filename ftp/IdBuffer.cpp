#include "IdBuffer.h"

#include "IdException.h"
#include "IdGlobal.h"

#include <algorithm>
#include <cstring>

namespace corvane::ftp {

namespace {
// Storage of up to this size is kept for reuse when the buffer empties or compacts, so a
// transfer does not allocate for every piece; anything larger is given back.
constexpr std::int64_t KeptCapacity = IdDefaultBufferSize * 2 + TIdBuffer::GrowthFactor;
} // namespace

void TIdBuffer::Reallocate(std::int64_t capacity) {
    std::unique_ptr<char[]> data(capacity > 0 ? new char[static_cast<size_t>(capacity)] : nullptr);
    if (m_size > 0)
        std::memcpy(data.get(), m_data.get() + m_head, static_cast<size_t>(m_size));
    m_data = std::move(data);
    m_capacity = capacity;
    m_head = 0;
}

void TIdBuffer::MakeRoom(std::int64_t n) {
    if (n > IdMaxInt32 - m_size)
        throw EIdTooMuchDataInBuffer();
    if (m_capacity - m_head - m_size >= n)
        return;
    if (m_capacity - m_size >= n) {
        std::memmove(m_data.get(), m_data.get() + m_head, static_cast<size_t>(m_size));
        m_head = 0;
        return;
    }
    Reallocate(m_size + n + GrowthFactor);
}

void TIdBuffer::Write(QByteArrayView bytes) {
    if (bytes.isEmpty())
        return;
    std::memcpy(Reserve(bytes.size()), bytes.data(), static_cast<size_t>(bytes.size()));
    Commit(bytes.size());
}

char* TIdBuffer::Reserve(std::int64_t n) {
    MakeRoom(n);
    return m_data.get() + m_head + m_size;
}

void TIdBuffer::Commit(std::int64_t k) {
    m_size += k;
}

std::int64_t TIdBuffer::IndexOf(QByteArrayView needle, std::int64_t from) const {
    if (needle.isEmpty() || from < 0 || from + needle.size() > m_size)
        return -1;
    const char* begin = m_data.get() + m_head;
    const char* end = begin + m_size;
    const char* hit = needle.size() == 1
                          ? static_cast<const char*>(std::memchr(
                                begin + from, needle[0], static_cast<size_t>(m_size - from)))
                          : std::search(begin + from, end, needle.begin(), needle.end());
    return hit == nullptr || hit == end ? -1 : hit - begin;
}

void TIdBuffer::Extract(std::int64_t n, char* out) {
    n = std::clamp<std::int64_t>(n, 0, m_size);
    if (n == 0)
        return;
    if (out)
        std::memcpy(out, m_data.get() + m_head, static_cast<size_t>(n));
    m_head += n;
    m_size -= n;
    if (m_size == 0) {
        m_head = 0;
        if (m_capacity > KeptCapacity)
            Reallocate(0);
    } else if (m_head > GrowthFactor) {
        if (m_capacity - m_size > GrowthFactor && m_capacity > KeptCapacity)
            Reallocate(m_size + GrowthFactor);
        else {
            std::memmove(m_data.get(), m_data.get() + m_head, static_cast<size_t>(m_size));
            m_head = 0;
        }
    }
    if (m_onRemove)
        m_onRemove(n);
}

QByteArray TIdBuffer::ExtractToBytes(std::int64_t n) {
    n = std::clamp<std::int64_t>(n, 0, m_size);
    QByteArray bytes(n, Qt::Uninitialized);
    Extract(n, bytes.data());
    return bytes;
}

void TIdBuffer::Clear() {
    m_size = 0;
    m_head = 0;
    if (m_capacity > KeptCapacity)
        Reallocate(0);
}

} // namespace corvane::ftp
