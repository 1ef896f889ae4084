/*
 * Backs a combo box with a shared catalogue listing plus at most one extra row, and puts off
 * building the popup until it opens. The model keeps the listing's entries at rows 0 to listed() -
 * 1 and the extra key at row listed(), so data, row_of and key_at all split at that boundary. The
 * picker takes its size from a fixed character count, whatever the entries hold.
 */
#include "gui/quotation/catalog_picker.h"

#include <QEvent>
#include <QListView>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace {

constexpr int kShownCharacters = 12;

} // namespace

CatalogPickerModel::CatalogPickerModel(QObject *parent) : QAbstractListModel(parent) {}

int CatalogPickerModel::listed() const
{
    return m_listing ? int(m_listing->entries().size()) : 0;
}

int CatalogPickerModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : listed() + (m_own ? 1 : 0);
}

QVariant CatalogPickerModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    // With 5 listed entries and an own key, rows 0 to 4 read the listing and row 5 reads *m_own.
    // The range check above makes the dereference valid: row listed() exists only while m_own is
    // set.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return row < listed() ? m_listing->entries()[size_t(row)].text : *m_own;
    if (role == Qt::UserRole)
        return key_at(row);
    return {};
}

void CatalogPickerModel::set_listing(std::shared_ptr<const CatalogListing> listing)
{
    beginResetModel();
    m_listing = std::move(listing);
    // The own entry goes with the old listing; a caller that still needs it has to append it
    // again.
    m_own.reset();
    endResetModel();
}

int CatalogPickerModel::append_own_entry(const QString &key)
{
    if (m_own) {
        m_own = key;
        const QModelIndex i = index(listed());
        emit dataChanged(i, i);
        return listed();
    }
    beginInsertRows(QModelIndex(), listed(), listed());
    // Set between begin and end because rowCount() grows by one as soon as m_own holds a key.
    m_own = key;
    endInsertRows();
    return listed();
}

int CatalogPickerModel::row_of(const QString &key) const
{
    // The listing is asked first, so a key present in both places gives the listed row.
    const int listed_row = m_listing ? m_listing->index_of(key) : -1;
    if (listed_row >= 0)
        return listed_row;
    return m_own && *m_own == key ? listed() : -1;
}

QString CatalogPickerModel::key_at(int row) const
{
    if (row < 0 || row >= rowCount())
        return QString();
    return row < listed() ? m_listing->entries()[size_t(row)].key : *m_own;
}

CatalogPicker::CatalogPicker(QWidget *parent) : NoScrollComboBox(parent), m_model(new CatalogPickerModel(this))
{
    setModel(m_model);
    setMinimumContentsLength(kShownCharacters);
}

bool CatalogPicker::popup_built() const
{
    // The popup container is the combo box's one child frame.
    return findChild<QFrame *>(QString(), Qt::FindDirectChildrenOnly) != nullptr;
}

QSize CatalogPicker::sizeHint() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QFontMetrics metrics = fontMetrics();
    // The height allows at least 14 for the text plus 2: a font 10 high gives 16, one 20 high
    // gives 22.
    const QSize text(metrics.horizontalAdvance(QLatin1Char('X')) * minimumContentsLength(),
                     qMax(metrics.height(), 14) + 2);
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, this);
}

QSize CatalogPicker::minimumSizeHint() const
{
    return sizeHint();
}

void CatalogPicker::changeEvent(QEvent *event)
{
    // Before the popup exists the combo box's own handling of these would
    // only build it; the widget's handling (repaint, new size) still runs.
    if ((event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) && !popup_built()) {
        QWidget::changeEvent(event); // NOLINT(bugprone-parent-virtual-call): see above
        return;
    }
    NoScrollComboBox::changeEvent(event);
}

void CatalogPicker::showPopup()
{
    if (!popup_built()) {
        auto *list = qobject_cast<QListView *>(view()); // builds the popup with the current style
        if (list)
            list->setUniformItemSizes(true);
        // Makes up for the font changes that changeEvent kept from the combo box while there was
        // no popup.
        view()->setFont(font());
    }
    NoScrollComboBox::showPopup();
}
