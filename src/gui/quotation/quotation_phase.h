#pragma once
// Phase 2 of the main window: an action bar over two tabs, the internal cost
// estimate and the commercial proposal. The screen wires the internal cost
// into the proposal, opens the supplies catalogue and the import of saved
// modules, and passes the tabs' PDF request and changes on under its own
// name (never while load_data fills the tabs).
#include "base/core/json.h"
#include "base/cutlist/despiece_engine.h"

#include <QMetaObject>
#include <QWidget>

#include <functional>

class CatalogDialog;
class CommercialProposalTab;
class ImportModuleDialog;
class InternalCostsTab;
class Prompts;
class QPushButton;
class QTabWidget;
class QuotationEngine;

class QuotationPhase : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuotationPhase)

public:
    explicit QuotationPhase(QWidget *parent = nullptr);

    // Refills both tabs: the internal one from the engine and the pieces, the
    // proposal from `client_data` (the controller hands project_config).
    void load_data(QuotationEngine *quotation_engine, const PiezaList &piezas, const Json *client_data = nullptr);

    // The page's two tabs, as their headers open them.
    void show_internal_costs();
    void show_proposal();
    bool showing_proposal() const;
    // The proposal's "Generar PDF": the proposal leaves as sig_generate_pdf.
    void request_proposal_pdf();

    // A new job's proposal, as at a start of the program (reports no change).
    void start_new_proposal();

    // "Gestionar Catálogo" (nothing before the first load_data).
    void open_catalog() { _open_catalog(); }

    // Boxes of the page and of its dialogs (the process default when null).
    void set_prompts(Prompts *prompts);

    QuotationEngine *q_engine = nullptr;
    QPushButton *btn_home = nullptr;
    QPushButton *btn_back = nullptr;
    QPushButton *btn_catalog = nullptr;
    QPushButton *btn_del_sel = nullptr;
    QTabWidget *tabs = nullptr;
    InternalCostsTab *tab_interna = nullptr;
    CommercialProposalTab *tab_externa = nullptr;

    QuotationEngine *quotation_engine() const { return q_engine; }
    size_t piece_count() const { return m_piece_count; }
    // The rename map of the last catalogue opening.
    const Json &last_rename_map() const { return m_last_rename_map; }

    // How the two dialogs run (exec); tests answer them instead.
    std::function<int(CatalogDialog &)> run_catalog;
    std::function<int(ImportModuleDialog &)> run_import;

signals:
    void sig_go_back();
    void sig_go_home();
    void sig_generate_pdf(const Json &propuesta);
    void sig_data_changed();

private slots:
    void _on_tab_changed(int index);
    void _eliminar_seleccionados();
    void _open_catalog();
    void _open_import_dialog();

private:
    void init_ui();

    Prompts *m_prompts = nullptr;
    size_t m_piece_count = 0;
    Json m_last_rename_map = Json::object();
    bool m_refreshing_unchanged_catalog = false;
    QMetaObject::Connection m_import_connection;
};
