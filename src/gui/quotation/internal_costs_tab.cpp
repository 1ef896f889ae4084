#include "gui/quotation/internal_costs_tab.h"

#include <QLabel>
#include <QVBoxLayout>

InternalCostsTab::InternalCostsTab(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    section_a = new GridTableSection(this);
    section_b = new GridTableSection(this);
    section_c = new GridTableSection(this);
    layout->addWidget(new QLabel(QStringLiteral("Costos internos"), this), 0, Qt::AlignCenter);
}

void InternalCostsTab::load_data(QuotationEngine *quotation_engine, const PiezaList &)
{
    q_engine = quotation_engine;
    emit sig_budget_updated(0.0);
}

void InternalCostsTab::refresh_prices_from_catalog(const Json &)
{
    emit sig_budget_updated(0.0);
    emit sig_data_changed();
}
