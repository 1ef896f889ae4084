#pragma once
// Phase 2 of the main window: internal cost estimate and commercial proposal.
// This build holds the page's navigation buttons and a proposal tab with its
// proposal model but no editor yet; the real tabs replace the inside, the
// interface stays.
#include "base/core/json.h"

#include <QWidget>

#include <memory>
#include <vector>

class Pieza;
class QuotationEngine;
class ProposalModel;

class CommercialProposalTab : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CommercialProposalTab)

public:
    explicit CommercialProposalTab(QWidget *parent = nullptr);

    // Copies "cliente", "correo", "celular" and "fecha" when present.
    void load_data(const Json &client_data);

    ~CommercialProposalTab() override;

    // The proposal model, owned by the tab; seeded with one area and, when
    // no account was stored, one bank account.
    ProposalModel *model = nullptr;
    Json client_fields = Json::object();
};

class QuotationPhase : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuotationPhase)

public:
    explicit QuotationPhase(QWidget *parent = nullptr);

    void load_data(QuotationEngine *quotation_engine, const std::vector<std::shared_ptr<Pieza>> &piezas,
                   const Json *client_data = nullptr);

    CommercialProposalTab *tab_externa = nullptr;
    QuotationEngine *quotation_engine() const { return m_engine; }
    size_t piece_count() const { return m_piece_count; }

signals:
    void sig_go_back();
    void sig_go_home();
    void sig_generate_pdf(const Json &propuesta);
    void sig_data_changed();

private:
    QuotationEngine *m_engine = nullptr;
    size_t m_piece_count = 0;
};
