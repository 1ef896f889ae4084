#pragma once
// Finished drawing documents kept in memory by their exact inputs, so a
// preview of an unchanged piece, or an export after a preview of the same
// pieces, writes the bytes again instead of drawing them again. Bounded by
// bytes; the least recently used documents go first. Thread-safe.
#include <QByteArray>
#include <QHash>

#include <list>
#include <mutex>
#include <optional>

namespace drawing {

class PlanoCache
{
public:
    static constexpr qint64 kDefaultMaxBytes = 64ll * 1024 * 1024;

    explicit PlanoCache(qint64 max_bytes = kDefaultMaxBytes);
    PlanoCache(const PlanoCache &) = delete;
    PlanoCache &operator=(const PlanoCache &) = delete;

    // The document stored under `key` (a key made by plano_document_key).
    std::optional<QByteArray> find(const QByteArray &key);
    // A document larger than the bound is not kept.
    void insert(const QByteArray &key, const QByteArray &pdf);
    void clear();

    struct Stats
    {
        int hits = 0;
        int misses = 0;
        int entries = 0;
        qint64 bytes = 0;
    };
    Stats stats() const;

private:
    struct Entry
    {
        QByteArray key;
        QByteArray pdf;
    };
    void evict_to(qint64 max_bytes);

    const qint64 m_max_bytes;
    mutable std::mutex m_mutex;
    std::list<Entry> m_lru; // most recent first
    QHash<QByteArray, std::list<Entry>::iterator> m_index;
    Stats m_stats;
};

} // namespace drawing
