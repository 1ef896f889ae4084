#pragma once
// The supplies catalogue: one table row per item of the price store, with a
// search field and category pills; add, edit and delete touch only the rows,
// and "Guardar y Cerrar" rebuilds the whole store from them (keeping the
// `_global_` entries) and reports the keys that changed in `rename_map`.
//
// Split: catalog_dialog.cpp (window, filters, rows), catalog_dialog_edit.cpp
// (loading, adding, editing, deleting, saving).
#include "base/core/json.h"
#include "gui/quotation/insumo_form_dialog.h"

#include <QDialog>
#include <QString>
#include <QVariantMap>

#include <optional>

class PriceManager;
class Prompts;
class QButtonGroup;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The format text of a row: "2.44 x 2.14 m", "22.0 mm x 0.45 mm", "Largo: 600.0 mm",
// "Por Metro Lineal (m)", "Unidad", "Precio Único", or "—".
QString formato_texto(const QString &tipo, const QVariantMap &format_data);

class CatalogDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CatalogDialog)

public:
    // `price_manager` is listed now and replaced on save (not owned);
    // `prompts` answers the boxes (the process default when null).
    explicit CatalogDialog(PriceManager *price_manager, QWidget *parent = nullptr, Prompts *prompts = nullptr);

    PriceManager *const price_manager;
    QString currency_sym;
    QLineEdit *search_bar = nullptr;
    QButtonGroup *btn_grp_filters = nullptr;
    QTableWidget *table = nullptr;
    QPushButton *btn_add = nullptr;
    QPushButton *btn_edit = nullptr;
    QPushButton *btn_del = nullptr;
    QPushButton *btn_save = nullptr;

    // {store key a row carried: key it was saved under}, for the rows whose key
    // changed at the save; none before a save.
    std::optional<Json> rename_map;

    // How the supply form runs (exec); tests fill it in and answer instead.
    InsumoFormRunner run_form = exec_insumo_form;

    QSize sizeHint() const override;

    // The price of a row's text ("S/ 12.50" -> 12.5), 0.0 when it does not read.
    double price_of_row(int row) const;

public slots:
    void _on_global_region_changed(const QString &country_code);
    void apply_filters();
    void load_data();
    void add_row();
    void edit_row();
    void del_row();
    void save_and_close();

public:
    void init_ui();
    // Writes the four cells of row `r` (which exists).
    void _setup_row(int r, const QString &k, const Json &v, const QString &tipo, const QVariantMap &format_data);

private:
    QWidget *build_top();
    void build_table();
    QLayout *build_buttons();
    void set_headers();
    int visible_current_row() const;
    // The name a form gave, or an empty text after the box that refuses it.
    QString accepted_name(const Json &data);
    bool is_duplicate(const QString &name, const QString &formato, int skip_row) const;

    Prompts *m_prompts;
};
