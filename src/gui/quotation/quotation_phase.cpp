#include "gui/quotation/quotation_phase.h"

#include "base/proposal/proposal_model.h"
#include "base/pricing/quotation_engine.h"
#include "gui/mainwindow/prompts.h"
#include "gui/quotation/catalog_dialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

CommercialProposalTab::CommercialProposalTab(QWidget *parent)
    : QWidget(parent), model(new ProposalModel)
{
    if (model->area_model()->rowCount() == 0)
        model->area_model()->addArea();
    if (model->bank_model()->rowCount() == 0)
        model->bank_model()->addBank();
}

CommercialProposalTab::~CommercialProposalTab()
{
    delete model;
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
    btn_catalog = new QPushButton(QStringLiteral("Gestionar Catálogo"), this);
    btn_catalog->setObjectName(QStringLiteral("BtnSecondary"));
    btn_catalog->setCursor(Qt::PointingHandCursor);
    bar->addWidget(btn_catalog);
    tab_externa = new CommercialProposalTab(this);
    layout->addLayout(bar);
    layout->addWidget(tab_externa, 1);
    connect(back, &QPushButton::clicked, this, &QuotationPhase::sig_go_back);
    connect(home, &QPushButton::clicked, this, &QuotationPhase::sig_go_home);
    connect(btn_catalog, &QPushButton::clicked, this, &QuotationPhase::open_catalog);
}

void QuotationPhase::set_prompts(Prompts *prompts)
{
    m_prompts = prompts ? prompts : &default_prompts();
}

void QuotationPhase::open_catalog()
{
    if (!m_engine)
        return;
    auto *dialog = new CatalogDialog(&m_engine->price_manager, this, m_prompts);
    run_catalog(*dialog);
    m_last_rename_map = dialog->rename_map.value_or(Json::object());
    dialog->deleteLater();
}

void QuotationPhase::load_data(QuotationEngine *quotation_engine, const std::vector<std::shared_ptr<Pieza>> &piezas,
                               const Json *client_data)
{
    const QSignalBlocker blocker(this);
    m_engine = quotation_engine;
    m_piece_count = piezas.size();
    if (client_data)
        tab_externa->load_data(*client_data);
}
