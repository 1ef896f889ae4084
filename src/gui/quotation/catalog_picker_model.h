#pragma once
// The entries of one cost line's picker: a catalogue listing shared with the
// other pickers of its category, plus, for an item the listing lacks, one
// entry of the line's own (its key as text and as item data).
#include "base/pricing/catalog_listing.h"

#include <QAbstractListModel>

#include <memory>
#include <optional>

class CatalogPickerModel : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CatalogPickerModel)

public:
    explicit CatalogPickerModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Replaces every entry by the listing's (none for a null listing).
    void set_listing(std::shared_ptr<const CatalogListing> listing);
    // Appends the line's own entry (replacing an earlier one); returns its row.
    int append_own_entry(const QString &key);
    // The row whose item data is `key`, or -1.
    int row_of(const QString &key) const;
    // The item data of a row; an empty text out of range.
    QString key_at(int row) const;

private:
    int listed() const;

    std::shared_ptr<const CatalogListing> m_listing;
    std::optional<QString> m_own;
};
