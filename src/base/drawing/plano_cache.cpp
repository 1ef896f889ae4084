/*
 * A list holds the documents in order of use and a hash maps each key to its list node, so a hit,
 * a replacement and an eviction need no search through the list. The methods that touch this state
 * hold the mutex throughout, except `evict_to`, which relies on its caller holding it.
 */
#include "base/drawing/plano_cache.h"

namespace drawing {

PlanoCache::PlanoCache(qint64 max_bytes) : m_max_bytes(max_bytes) {}

std::optional<QByteArray> PlanoCache::find(const QByteArray &key)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_index.constFind(key);
    if (it == m_index.cend()) {
        ++m_stats.misses;
        return std::nullopt;
    }
    m_lru.splice(m_lru.begin(), m_lru, it.value());
    ++m_stats.hits;
    return m_lru.front().pdf;
}

void PlanoCache::insert(const QByteArray &key, const QByteArray &pdf)
{
    if (pdf.size() > m_max_bytes)
        return;
    std::lock_guard lock(m_mutex);
    if (const auto it = m_index.constFind(key); it != m_index.cend()) {
        m_stats.bytes -= it.value()->pdf.size();
        m_lru.erase(it.value());
        m_index.remove(key);
    }
    // Room is made before the entry goes in: with a bound of 100 bytes, a 30-byte document first
    // brings the total down to 70 or less.
    evict_to(m_max_bytes - pdf.size());
    m_lru.push_front(Entry{key, pdf});
    m_index.insert(key, m_lru.begin());
    m_stats.bytes += pdf.size();
    m_stats.entries = int(m_lru.size());
}

void PlanoCache::clear()
{
    std::lock_guard lock(m_mutex);
    evict_to(0);
}

PlanoCache::Stats PlanoCache::stats() const
{
    std::lock_guard lock(m_mutex);
    return m_stats;
}

void PlanoCache::evict_to(qint64 max_bytes)
{
    while (!m_lru.empty() && m_stats.bytes > max_bytes) {
        m_stats.bytes -= m_lru.back().pdf.size();
        m_index.remove(m_lru.back().key);
        m_lru.pop_back();
    }
    m_stats.entries = int(m_lru.size());
}

} // namespace drawing
