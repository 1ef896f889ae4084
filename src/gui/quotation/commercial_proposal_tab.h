#pragma once
// The commercial proposal tab of the quotation page: owns the proposal model
// and hosts the QML editor "qrc:/src/qml/MainView.qml" in a QQuickWidget,
// with the model, an AppContextQML, the palette texts and "ThemeMetrics" as
// context properties. Every change of the model leaves as sig_data_changed,
// except while the tab fills the model itself (construction, load_data).
// GUI thread only.
#include "base/core/json.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <memory>
#include <optional>

class ProposalModel;
class Prompts;
class QQuickItem;
class QQuickWidget;

// What the view gets besides the model: the shipped assets folder, the
// amount and rate texts of the PDF, so the editor words its totals alike, and
// the logo picker, the window's own file picker (Prompts), modal on `window`.
class AppContextQML : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppContextQML)
    Q_PROPERTY(QString assetsPath READ assetsPath CONSTANT)

public:
    explicit AppContextQML(QWidget *window = nullptr) : m_window(window) {}
    QString assetsPath() const; // get_resource_path("assets"), forward slashes
    Q_INVOKABLE QString formatCurrency(double value, const QString &symbol) const;
    Q_INVOKABLE QString rateText(double rate) const;
    // "Seleccionar logo" through the prompts: the chosen image as a file URL
    // ("file:///..."), empty when cancelled.
    Q_INVOKABLE QString chooseLogo() const;

    void set_prompts(Prompts *prompts) { m_prompts = prompts; } // null: the process default

private:
    QWidget *m_window;
    Prompts *m_prompts = nullptr;
};

class CommercialProposalTab : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CommercialProposalTab)

public:
    explicit CommercialProposalTab(QWidget *parent = nullptr);
    ~CommercialProposalTab() override;

    // Copies "cliente", "correo", "celular" and "fecha" into the model and
    // takes the currency and tax of "country" (else "pais"), reporting nothing.
    void load_data(const Json &client_data);

    // A new job: the proposal as the tab shows it at a start of the program
    // (ProposalModel::start_afresh, then one empty area and, without a saved
    // account, one empty account), reporting nothing.
    void start_new_proposal();

    // Who answers the logo picker (the process default when null).
    void set_prompts(Prompts *prompts);

    // The proposal as the project file keeps it.
    Json proposal_record() const;
    // A saved proposal shown as it was, its first area's amount held
    // (hold_restored_amount).
    void restore_proposal(const Json &record);
    // The bank accounts the proposal lists.
    int bank_account_count() const;

    // The view's metrics map for the current tier, and its keys in order.
    static QVariantMap theme_metrics();
    static QStringList theme_metrics_keys();

    ProposalModel *model = nullptr; // owned by the tab
    bool _is_loading = false;
    QQuickWidget *quick_widget = nullptr;
    AppContextQML *app_context = nullptr; // owned by the tab

    // An amount of the first area restored from a project outlives the totals
    // that the estimate works out while it merely loads: the project file
    // keeps no services, labour or contingencies, so that estimate is not the
    // saved one. Held when the first area's investment reads as an amount
    // other than 0; a total of the user's change, or the release (the pieces
    // changed), ends it.
    void hold_restored_amount();
    void release_restored_amount() { m_restored_amount_held = false; }

    // The view's own controls, named by their objectName, worked from the
    // keyboard as a user does (the scripted run drives the view this way).
    // No view in a build without QML: every control is then missing.
    bool has_view() const;
    QQuickItem *view_item(const QString &object_name) const;
    // Focuses the button and presses Space. False when no such button.
    bool press_view_button(const QString &object_name);
    // Focuses the text field, selects its text and types `text` over it key
    // by key, so the field's own edit handlers run. False when no such field
    // or it does not take the focus.
    bool type_into_view_field(const QString &object_name, const QString &text);
    // The text a view field shows; nothing when no such field.
    std::optional<QString> view_field_text(const QString &object_name) const;

public slots:
    // The estimate's total after a change: the first area takes it.
    void update_internal_cost(double cost);
    // A total worked out while the estimate loads: taken unless an amount is held.
    void update_loaded_internal_cost(double cost);

signals:
    void sig_generate_pdf(const Json &propuesta);
    void sig_data_changed();

private:
    void _connect_model_signals();
    void _on_model_changed();
    void _build_ui();
    // One empty area when there is none, one empty account when there is none.
    void seed_empty_lists();

    std::unique_ptr<ProposalModel> m_model;
    std::unique_ptr<AppContextQML> m_app_context;
    bool m_restored_amount_held = false;
};
