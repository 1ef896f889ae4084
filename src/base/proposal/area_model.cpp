/*
 * Keeps one JSON array of area objects and shows it to the view as list rows, with each area's
 * detail lines nested inside its row. Edits come in by id: find_row turns the id into an index,
 * the array is changed, and the matching model signal goes out. Adding, removing or repricing an
 * area also raises investmentChanged, since get_total_investment computes its sum afresh on each
 * call and stores nothing.
 */
#include "base/proposal/area_model.h"

#include "base/proposal/proposal_values.h"

using namespace proposal;

AreaModel::AreaModel(QObject *parent) : QAbstractListModel(parent) {}

int AreaModel::rowCount(const QModelIndex &) const
{
    return int(_areas.size());
}

QVariant AreaModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    // Same order as the Roles enum, because role - IdRole is the index: InvestmentRole is IdRole +
    // 3 and so picks "investment". A new role needs its key at the same place.
    static const char *const keys[] = {"id", "name", "description", "investment", "specs"};
    if (role < IdRole || role > SpecsRole)
        return {};
    const Json &row = _areas[size_t(index.row())];
    const auto it = row.find(keys[role - IdRole]);
    // Absent specs reach the view as an empty list, not as an invalid value, so a nested repeater
    // gets a list in either case.
    if (it == row.end())
        return role == SpecsRole ? QVariant(QVariantList()) : QVariant();
    if (role == SpecsRole && !it->is_array())
        return QVariantList();
    return to_variant(*it);
}

QHash<int, QByteArray> AreaModel::roleNames() const
{
    return {{IdRole, "id"},
            {NameRole, "name"},
            {DescriptionRole, "description"},
            {InvestmentRole, "investment"},
            {SpecsRole, "specs"}};
}

double AreaModel::get_total_investment() const
{
    double total = 0;
    for (const Json &row : _areas) {
        const auto it = row.find("investment");
        if (it != row.end())
            total += read_amount(*it).value_or(0.0);
    }
    return total;
}

int AreaModel::find_row(double area_id) const
{
    for (size_t i = 0; i < _areas.size(); ++i) {
        if (id_matches(_areas[i], area_id))
            return int(i);
    }
    return -1;
}

void AreaModel::addArea()
{
    addArea(QString(), 0.0);
}

void AreaModel::addArea(const QString &name, double investment)
{
    const int n = rowCount();
    // Each existing row shifts the candidate id by a millisecond, so areas added within one clock
    // reading start from different values: with 3 rows it is now + 0.003.
    const double id = free_id(_areas, now_seconds() + n * 0.001);
    beginInsertRows(QModelIndex(), n, n);
    Json row = Json::object();
    row["id"] = id;
    row["name"] = name.toStdString();
    row["description"] = "";
    row["investment"] = investment;
    row["specs"] = Json::array();
    _areas.push_back(std::move(row));
    endInsertRows();
    emit investmentChanged();
}

void AreaModel::removeArea(double area_id)
{
    const int i = find_row(area_id);
    if (i < 0)
        return;
    beginRemoveRows(QModelIndex(), i, i);
    _areas.erase(_areas.begin() + i);
    endRemoveRows();
    emit investmentChanged();
}

bool AreaModel::updateArea(double area_id, const QString &field, const QVariant &value)
{
    const int i = find_row(area_id);
    if (i < 0)
        return false;
    const bool investment = field == QLatin1String("investment");
    if (investment) {
        const std::optional<double> amount = read_investment(value);
        if (!amount)
            return false; // the previous amount stays; the view marks the field
        _areas[size_t(i)]["investment"] = *amount;
    } else {
        _areas[size_t(i)][field.toStdString()] = from_variant(value);
    }
    const QModelIndex idx = index(i, 0);
    // The empty role list means that any role may have changed, as field can be any key.
    emit dataChanged(idx, idx, {});
    if (investment)
        emit investmentChanged();
    return true;
}

Json &AreaModel::specs_of(Json &area)
{
    // operator[] creates a missing key with a null value, which the check then turns into an
    // array. The reference points into _areas, so it must not be kept across an insertion or
    // removal of rows.
    Json &specs = area["specs"];
    if (!specs.is_array())
        specs = Json::array();
    return specs;
}

void AreaModel::specs_changed(int row)
{
    const QModelIndex idx = index(row, 0);
    emit dataChanged(idx, idx, {SpecsRole});
}

void AreaModel::addSpec(double area_id)
{
    const int i = find_row(area_id);
    if (i < 0)
        return;
    Json &specs = specs_of(_areas[size_t(i)]);
    Json line = Json::object();
    line["id"] = free_id(specs, now_seconds());
    line["category"] = "";
    line["details"] = "";
    specs.push_back(std::move(line));
    specs_changed(i);
}

void AreaModel::removeSpec(double area_id, double spec_id)
{
    const int i = find_row(area_id);
    if (i < 0)
        return;
    Json &specs = specs_of(_areas[size_t(i)]);
    for (size_t k = 0; k < specs.size(); ++k) {
        if (id_matches(specs[k], spec_id)) {
            specs.erase(specs.begin() + std::ptrdiff_t(k));
            break;
        }
    }
    // Sent even when no line matched, since specs_of may have replaced the value.
    specs_changed(i);
}

void AreaModel::updateSpec(double area_id, double spec_id, const QString &field, const QString &value)
{
    const int i = find_row(area_id);
    if (i < 0)
        return;
    for (Json &line : specs_of(_areas[size_t(i)])) {
        if (id_matches(line, spec_id)) {
            line[field.toStdString()] = value.toStdString();
            break;
        }
    }
    specs_changed(i);
}

void AreaModel::reset_rows(Json rows)
{
    beginResetModel();
    _areas = rows.is_array() ? std::move(rows) : Json::array();
    endResetModel();
}
