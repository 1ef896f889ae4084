#include "gui/quotation/quotation_phase.h"

#include "base/pricing/quotation_engine.h"
#include "gui/mainwindow/prompts.h"
#include "gui/quotation/catalog_dialog.h"
#include "gui/quotation/grid_table_section.h"
#include "gui/quotation/internal_costs_tab.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

CommercialProposalTab::CommercialProposalTab(QWidget *parent)
    : QWidget(parent)
{
}

void CommercialProposalTab::update_internal_cost(double cost)
{
    internal_cost = cost;
}

void CommercialProposalTab::load_data(const Json &client_data)
{
    if (!client_data.is_object())
        return;
    for (const char *key : {"cliente", "correo", "celular", "fecha"}) {
        if (client_data.contains(key))
            client_fields[key] = client_data[key];
    }
}

QuotationPhase::QuotationPhase(QWidget *parent)
    : QWidget(parent)
    , run_catalog([](CatalogDialog &dialog) { return dialog.exec(); })
    , m_prompts(&default_prompts())
{
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    auto *home = new QPushButton(QStringLiteral("❮❮  Volver a Tabla"), this);
    auto *back = new QPushButton(QStringLiteral("❮  Volver a Planos"), this);
    for (QPushButton *b : {home, back}) {
        b->setObjectName(QStringLiteral("BtnSecondary"));
        b->setCursor(Qt::PointingHandCursor);
        bar->addWidget(b);
    }
    bar->addStretch();
    btn_del_sel = new QPushButton(QStringLiteral("Eliminar Seleccionados"), this);
    btn_del_sel->setObjectName(QStringLiteral("BtnSecondary"));
    btn_del_sel->setCursor(Qt::PointingHandCursor);
    bar->addWidget(btn_del_sel);
    bar->addSpacing(10);
    btn_catalog = new QPushButton(QStringLiteral("Gestionar Catálogo"), this);
    btn_catalog->setObjectName(QStringLiteral("BtnSecondary"));
    btn_catalog->setCursor(Qt::PointingHandCursor);
    bar->addWidget(btn_catalog);

    tabs = new QTabWidget(this);
    tab_interna = new InternalCostsTab;
    tab_externa = new CommercialProposalTab;
    connect(tab_interna, &InternalCostsTab::sig_budget_updated, tab_externa, &CommercialProposalTab::update_internal_cost);
    connect(tab_interna, &InternalCostsTab::sig_data_changed, this, &QuotationPhase::sig_data_changed);
    tabs->addTab(tab_interna, QStringLiteral("Costos Internos (Producción)"));
    tabs->addTab(tab_externa, QStringLiteral("Propuesta Comercial (Cliente)"));
    layout->addLayout(bar);
    layout->addWidget(tabs, 1);
    connect(back, &QPushButton::clicked, this, &QuotationPhase::sig_go_back);
    connect(home, &QPushButton::clicked, this, &QuotationPhase::sig_go_home);
    connect(btn_catalog, &QPushButton::clicked, this, &QuotationPhase::open_catalog);
    connect(btn_del_sel, &QPushButton::clicked, this, &QuotationPhase::_eliminar_seleccionados);
}

void QuotationPhase::_eliminar_seleccionados()
{
    for (GridTableSection *section : {tab_interna->section_a, tab_interna->section_b, tab_interna->section_c})
        section->remove_selected_rows();
}

void QuotationPhase::set_prompts(Prompts *prompts)
{
    m_prompts = prompts ? prompts : &default_prompts();
    tab_interna->set_prompts(m_prompts);
}

void QuotationPhase::open_catalog()
{
    if (!m_engine)
        return;
    auto *dialog = new CatalogDialog(&m_engine->price_manager, this, m_prompts);
    run_catalog(*dialog);
    m_last_rename_map = dialog->rename_map.value_or(Json::object());
    tab_interna->refresh_prices_from_catalog(m_last_rename_map);
    dialog->deleteLater();
}

void QuotationPhase::load_data(QuotationEngine *quotation_engine, const std::vector<std::shared_ptr<Pieza>> &piezas,
                               const Json *client_data)
{
    const QSignalBlocker blocker(this);
    m_engine = quotation_engine;
    m_piece_count = piezas.size();
    tab_interna->load_data(quotation_engine, piezas);
    if (client_data)
        tab_externa->load_data(*client_data);
}
