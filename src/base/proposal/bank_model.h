#pragma once
// The bank accounts printed for payment, as a list model for the QML view.
// Rows are BankAccount maps {"id", "bankName", "accountType", "accountNumber", "cci"}.
// GUI thread only.
#include "base/core/json.h"

#include <QAbstractListModel>

class BankModel : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BankModel)

public:
    enum Roles {
        IdRole = Qt::UserRole + 1,
        BankNameRole,
        AccountTypeRole,
        AccountNumberRole,
        CciRole,
    };

    explicit BankModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void addBank();
    Q_INVOKABLE void removeBank(double bank_id);
    Q_INVOKABLE void updateBank(double bank_id, const QString &field, const QString &value);

    const Json &rows() const { return _banks; }
    // One row at the end, between insert notifications.
    void append_row(Json row);
    void reset_rows(Json rows);

private:
    int find_row(double bank_id) const;

    Json _banks = Json::array();
};
