#pragma once
// The modal form of one supply: category, name, the format fields of the
// category and the unit price. Given the price store, the name field proposes
// stored names and, on an exact stored name, copies that supply into the form.
// It stores and validates nothing; the caller reads get_data after exec.
#include "base/core/json.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class DecimalSpinBox;
class PriceManager;
class QButtonGroup;
class QComboBox;
class QCompleter;
class QFrame;
class QLineEdit;
class QRadioButton;
class QStackedWidget;

class InsumoFormDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InsumoFormDialog)

public:
    // `catalog_db`: the store the name field searches (read only, not owned);
    // none for a plain name field. `allowed_categories`: the selector's items
    // when not empty, else the four categories.
    explicit InsumoFormDialog(const QString &currency_sym = QStringLiteral("S/."), QWidget *parent = nullptr,
                              const PriceManager *catalog_db = nullptr, const QStringList &allowed_categories = {});

    // {"tipo", "nombre" (trimmed), "precio"} and the current category's format
    // keys: "largo", "ancho" (Tablero); "ancho_e", "espesor" (Enchape);
    // "subtipo" and, for "largo", "largo_acc" (Accesorio).
    Json get_data() const;

    // Fills the form from {"tipo", "nombre", "precio", "format_data"}; any key may be missing.
    void load_data_to_edit(const Json &data);

    // The names the completer proposes, in store order.
    QStringList completion_names() const;

    const QString currency_sym;
    const PriceManager *const catalog_db;
    const QStringList allowed_categories;

    QComboBox *combo_categoria = nullptr;
    QLineEdit *txt_desc = nullptr;
    QStackedWidget *stack = nullptr;
    DecimalSpinBox *spin_largo_t = nullptr;
    DecimalSpinBox *spin_ancho_t = nullptr;
    DecimalSpinBox *spin_ancho_e = nullptr;
    DecimalSpinBox *spin_espesor_e = nullptr;
    DecimalSpinBox *spin_largo_acc = nullptr;
    DecimalSpinBox *spin_precio = nullptr;
    QRadioButton *radio_unidad = nullptr;
    QRadioButton *radio_largo = nullptr;
    QRadioButton *radio_metro = nullptr;
    QButtonGroup *subtype_group = nullptr;
    QFrame *frame_largo_acc = nullptr;
    QCompleter *completer = nullptr;

public slots:
    void on_category_changed();
    void autofill_data(const QString &text);

private:
    void init_ui();
    QWidget *build_board_page();
    QWidget *build_band_page();
    QWidget *build_accessory_page();
    QWidget *build_service_page();
    void build_completer();
    QStringList valid_categories() const;
};

// What the callers of the form say, in an "Atención" box, when the name
// begins like a reserved store key: such a name would write over another
// supply's category or format.
inline constexpr char RESERVED_NAME_WARNING[] = "El nombre no puede empezar con _type_, _format_ ni _global_.";

// How a caller runs a form: QDialog::Accepted or Rejected. The callers hold
// one, so tests can fill the form and answer in place of the user.
using InsumoFormRunner = std::function<int(InsumoFormDialog &form)>;
int exec_insumo_form(InsumoFormDialog &form);
