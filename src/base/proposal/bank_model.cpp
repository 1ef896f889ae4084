/*
 * Holds the accounts as a JSON array and serves it to the view one object per row. Edits look the
 * row up by id and do nothing when the id is unknown; each change to the array is announced
 * through the matching model signal. New blank rows and rows supplied by the owner both go through
 * append_row.
 */
#include "base/proposal/bank_model.h"

#include "base/proposal/proposal_values.h"

using namespace proposal;

BankModel::BankModel(QObject *parent) : QAbstractListModel(parent) {}

int BankModel::rowCount(const QModelIndex &) const
{
    return int(_banks.size());
}

QVariant BankModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    // Indexed by role - IdRole, so the order has to follow the Roles enum: CciRole is IdRole + 4
    // and picks "cci".
    static const char *const keys[] = {"id", "bankName", "accountType", "accountNumber", "cci"};
    if (role < IdRole || role > CciRole)
        return {};
    const Json &row = _banks[size_t(index.row())];
    const auto it = row.find(keys[role - IdRole]);
    return it == row.end() ? QVariant() : to_variant(*it);
}

QHash<int, QByteArray> BankModel::roleNames() const
{
    return {{IdRole, "id"},
            {BankNameRole, "bankName"},
            {AccountTypeRole, "accountType"},
            {AccountNumberRole, "accountNumber"},
            {CciRole, "cci"}};
}

int BankModel::find_row(double bank_id) const
{
    for (size_t i = 0; i < _banks.size(); ++i) {
        if (id_matches(_banks[i], bank_id))
            return int(i);
    }
    return -1;
}

void BankModel::addBank()
{
    Json row = Json::object();
    row["id"] = free_id(_banks, now_seconds());
    row["bankName"] = "";
    row["accountType"] = "Ahorros Soles";
    row["accountNumber"] = "";
    row["cci"] = "";
    append_row(std::move(row));
}

void BankModel::removeBank(double bank_id)
{
    const int i = find_row(bank_id);
    if (i < 0)
        return;
    beginRemoveRows(QModelIndex(), i, i);
    _banks.erase(_banks.begin() + i);
    endRemoveRows();
}

void BankModel::updateBank(double bank_id, const QString &field, const QString &value)
{
    const int i = find_row(bank_id);
    if (i < 0)
        return;
    _banks[size_t(i)][field.toStdString()] = value.toStdString();
    const QModelIndex idx = index(i, 0);
    emit dataChanged(idx, idx, {});
}

// The row is stored as given, with no check of its id or keys. The count before the insertion is
// the new row's index, and beginInsertRows has to come before the array grows.
void BankModel::append_row(Json row)
{
    const int n = rowCount();
    beginInsertRows(QModelIndex(), n, n);
    _banks.push_back(std::move(row));
    endInsertRows();
}

void BankModel::reset_rows(Json rows)
{
    beginResetModel();
    // Anything but an array empties the list, so _banks stays an array for the other methods.
    _banks = rows.is_array() ? std::move(rows) : Json::array();
    endResetModel();
}
