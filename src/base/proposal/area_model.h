#pragma once
// The priced areas of a proposal, each with its detail lines ("specs"), as a
// list model for the QML view. Rows are ProposalArea maps:
// {"id", "name", "description", "investment", "specs": [{"id", "category", "details"}]};
// an id is a creation time in seconds and finds its row by exact equality.
// GUI thread only.
#include "base/core/json.h"

#include <QAbstractListModel>

class AreaModel : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AreaModel)

public:
    enum Roles {
        IdRole = Qt::UserRole + 1,
        NameRole,
        DescriptionRole,
        InvestmentRole,
        SpecsRole,
    };

    explicit AreaModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Sum of the rows' investments read as amounts (a missing or unreadable one counts 0).
    double get_total_investment() const;

    Q_INVOKABLE void addArea();
    Q_INVOKABLE void addArea(const QString &name, double investment);
    Q_INVOKABLE void removeArea(double area_id);
    // "investment" is read as an amount typed by the user; any other field
    // is stored as given (a new key is added to the row). False, with the row
    // unchanged, for an unknown id or an investment that reads as no amount.
    Q_INVOKABLE bool updateArea(double area_id, const QString &field, const QVariant &value);
    Q_INVOKABLE void addSpec(double area_id);
    Q_INVOKABLE void removeSpec(double area_id, double spec_id);
    Q_INVOKABLE void updateSpec(double area_id, double spec_id, const QString &field, const QString &value);

    // The owner's access: the rows themselves, and their whole replacement
    // inside one model reset.
    const Json &rows() const { return _areas; }
    void reset_rows(Json rows);

signals:
    void investmentChanged();

private:
    int find_row(double area_id) const;
    Json &specs_of(Json &area);
    void specs_changed(int row);

    Json _areas = Json::array();
};
