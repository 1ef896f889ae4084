#pragma once
// Stand-in of the internal production-cost tab until the cost estimate
// lands: the interface the quotation page uses, with no grids. It publishes
// a final cost of 0.0 at the end of each fill.
#include "base/core/json.h"
#include "base/cutlist/despiece_engine.h"

#include <QFrame>
#include <QWidget>

class QuotationEngine;

class GridTableSection : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GridTableSection)

public:
    explicit GridTableSection(QWidget *parent = nullptr) : QFrame(parent) {}
    void remove_selected_rows() {}
};

class InternalCostsTab : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InternalCostsTab)

public:
    explicit InternalCostsTab(QWidget *parent = nullptr);

    void load_data(QuotationEngine *quotation_engine, const PiezaList &piezas);
    void refresh_prices_from_catalog(const Json &rename_map = Json::object());

    QuotationEngine *q_engine = nullptr;
    GridTableSection *section_a = nullptr;
    GridTableSection *section_b = nullptr;
    GridTableSection *section_c = nullptr;

signals:
    void sig_budget_updated(double cost);
    void sig_data_changed();
};
