#include "gui/drawings/technical_drawings_phase.h"

#include "base/cutlist/pieza.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TechnicalDrawingsPhase::TechnicalDrawingsPhase(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    auto *back = new QPushButton(QStringLiteral("❮  Volver a Tabla"), this);
    auto *quote = new QPushButton(QStringLiteral("Ir a Cotización  ❯"), this);
    back->setObjectName(QStringLiteral("BtnSecondary"));
    quote->setObjectName(QStringLiteral("BtnPrimary"));
    back->setCursor(Qt::PointingHandCursor);
    quote->setCursor(Qt::PointingHandCursor);
    m_badge = new QLabel(QStringLiteral("0 Piezas detectadas"), this);
    bar->addWidget(back);
    bar->addStretch();
    bar->addWidget(m_badge);
    bar->addStretch();
    bar->addWidget(quote);
    layout->addLayout(bar);
    layout->addStretch();
    connect(back, &QPushButton::clicked, this, &TechnicalDrawingsPhase::sig_go_back);
    connect(quote, &QPushButton::clicked, this, &TechnicalDrawingsPhase::sig_go_quote);
}

void TechnicalDrawingsPhase::load_data(const std::vector<std::shared_ptr<Pieza>> &piezas,
                                       const QString &current_filepath)
{
    m_base_path = current_filepath;
    m_piezas.clear();
    for (const std::shared_ptr<Pieza> &p : piezas) {
        if (p && p->requiere_plano)
            m_piezas.push_back(p);
    }
    m_badge->setText(QString::number(m_piezas.size()) + QStringLiteral(" Piezas detectadas"));
}

QString TechnicalDrawingsPhase::badge_text() const
{
    return m_badge->text();
}
