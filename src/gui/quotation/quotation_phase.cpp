#include "gui/quotation/quotation_phase.h"

#include "base/proposal/proposal_model.h"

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
    tab_externa = new CommercialProposalTab(this);
    layout->addLayout(bar);
    layout->addWidget(tab_externa, 1);
    connect(back, &QPushButton::clicked, this, &QuotationPhase::sig_go_back);
    connect(home, &QPushButton::clicked, this, &QuotationPhase::sig_go_home);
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
