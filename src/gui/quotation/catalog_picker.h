#pragma once
// A cost line's catalogue picker and its entries.
#include "base/pricing/catalog_listing.h"
#include "gui/quotation/no_scroll_inputs.h"

#include <QAbstractListModel>

#include <memory>
#include <optional>

// The entries of one picker: a catalogue listing shared with the other
// pickers of its category, plus, for an item the listing lacks, one entry of
// the line's own (its key as text and as item data).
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

// The picker of a catalogue line. It asks for the width of a short text, not
// of its longest entry, and builds its popup list only when it first opens:
// a combo box otherwise builds the list (and lays out every entry) on each
// style or font change, which a styled page sends to every new picker.
class CatalogPicker : public NoScrollComboBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CatalogPicker)

public:
    explicit CatalogPicker(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void showPopup() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    bool popup_built() const;

    CatalogPickerModel *m_model;
};
