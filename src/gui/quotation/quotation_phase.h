#pragma once
// Phase 2 of the main window: an action bar over two tabs, the internal cost
// estimate and the commercial proposal. The screen wires the internal cost
// into the proposal, opens the supplies catalogue and the import of saved
// modules, and passes the tabs' PDF request and changes on under its own
// name (never while load_data fills the tabs).
#include "base/core/json.h"
#include "base/cutlist/despiece_engine.h"
#include "base/pricing/cost_record.h"

#include <QMetaObject>
#include <QWidget>

#include <functional>
#include <optional>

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
    // The tabs go silent first: what their views do as they go away (a
    // focused field of the proposal committing its text) is no change to
    // report, and whoever listens may be going away too.
    ~QuotationPhase() override;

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
    // Counts the proposal's number as issued: its project is being saved.
    void issue_proposal_number();

    // What the application asks of the page: the two records the project
    // file keeps and their restore, and the proposal view's own controls for
    // the scripted run.
    // The proposal; a restored one keeps its first area's amount until the
    // pieces change (release_restored_amount).
    Json proposal_record() const;
    void restore_proposal(const Json &record);
    void release_restored_amount();
    // The estimate: nothing before the first fill or restore, and after
    // forget_estimate, which makes the next load_data fill every line afresh.
    std::optional<CostRecord> estimate_record() const;
    void restore_estimate(QuotationEngine *quotation_engine, const CostRecord &record);
    void forget_estimate();
    // The proposal view's controls by their objectName, worked as a user
    // does (CommercialProposalTab); no view in a build without QML.
    bool has_proposal_view() const;
    bool press_proposal_button(const QString &object_name);
    bool type_into_proposal_field(const QString &object_name, const QString &text);
    std::optional<QString> proposal_field_text(const QString &object_name) const;
    int bank_account_count() const;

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
