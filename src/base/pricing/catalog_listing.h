#pragma once
// The supplies of the price store as a cost line's picker lists them: every
// item key (reserved keys left out) in code-point order, optionally narrowed
// to one category, each with its entry text ("Melamina 2.44 x 2.14 m").
// One listing serves every picker of its category until the store changes.
#include "base/core/json.h"
#include "base/pricing/price_manager.h"

#include <QHash>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A stored value as entry and format texts write it: a text as it is, an
// integer in digits ("18"), any other number as Python writes a float
// ("2.0", "450.0"); an empty text for a missing or null value.
QString stored_value_text(const Json *value);

// A dimension counts when it is stored and is neither null, zero (0 or 0.0)
// nor an empty text; the text "0" counts.
bool dimension_present(const Json *value);

// The category of an item: its `_type_` text, "Servicio/Otro" when it has
// none. A `_type_` that is no text matches no category (nothing when so).
std::optional<QString> item_category(const PriceManager &store, std::string_view key);

// The entry text of an item of that category.
QString catalog_entry_text(const PriceManager &store, const std::string &key, const std::optional<QString> &category);

struct CatalogEntry
{
    QString text;
    QString key;
};

class CatalogListing
{
public:
    // Lists `store`; `filter_type` empty: every category.
    CatalogListing(const PriceManager &store, const QString &filter_type);

    const std::vector<CatalogEntry> &entries() const { return m_entries; }
    // Position of the entry whose key is `key` (exact), or -1.
    int index_of(const QString &key) const;
    // The store state the listing was built from.
    const PriceManager *store() const { return m_store; }
    quint64 revision() const { return m_revision; }
    const QString &filter_type() const { return m_filter; }

private:
    std::vector<CatalogEntry> m_entries;
    QHash<QString, int> m_index;
    const PriceManager *m_store;
    quint64 m_revision;
    QString m_filter;
};
