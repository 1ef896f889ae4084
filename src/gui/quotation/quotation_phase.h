#pragma once
// Phase 2 of the main window: internal cost estimate and commercial proposal.
// This build holds the page's navigation buttons, the catalogue command,
// "Eliminar Seleccionados", the internal cost tab and an empty proposal tab
// without a proposal model (so a saved project's quotation record is {}) that
// only keeps the last internal cost; the real proposal tab replaces it, the
// interface stays.
#include "base/core/json.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CatalogDialog;
class InternalCostsTab;
class Pieza;
class Prompts;
class QPushButton;
class QTabWidget;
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

    // None in this build: the proposal model comes with the proposal tab.
    ProposalModel *model = nullptr;
    Json client_fields = Json::object();
    // The last final cost of the internal estimate.
    std::optional<double> internal_cost;

public slots:
    void update_internal_cost(double cost);
};

class QuotationPhase : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuotationPhase)

public:
    explicit QuotationPhase(QWidget *parent = nullptr);

    void load_data(QuotationEngine *quotation_engine, const std::vector<std::shared_ptr<Pieza>> &piezas,
                   const Json *client_data = nullptr);

    // "Gestionar Catálogo": the catalogue on the engine's price store, run
    // modally; then the cost tab follows the store with the catalogue's
    // rename map ({} without a save). Nothing happens before the page holds
    // an engine.
    void open_catalog();

    // "Eliminar Seleccionados": the ticked lines of the three cost sections.
    void _eliminar_seleccionados();

    // Boxes of the page and of its dialogs (the process default when null).
    void set_prompts(Prompts *prompts);

    QTabWidget *tabs = nullptr;
    InternalCostsTab *tab_interna = nullptr;
    CommercialProposalTab *tab_externa = nullptr;
    QPushButton *btn_catalog = nullptr;
    QPushButton *btn_del_sel = nullptr;
    QuotationEngine *quotation_engine() const { return m_engine; }
    size_t piece_count() const { return m_piece_count; }
    // The rename map of the last catalogue opening.
    const Json &last_rename_map() const { return m_last_rename_map; }

    // How the catalogue runs (exec); tests answer it instead.
    std::function<int(CatalogDialog &)> run_catalog;

signals:
    void sig_go_back();
    void sig_go_home();
    void sig_generate_pdf(const Json &propuesta);
    void sig_data_changed();

private:
    QuotationEngine *m_engine = nullptr;
    Prompts *m_prompts = nullptr;
    size_t m_piece_count = 0;
    Json m_last_rename_map = Json::object();
};
