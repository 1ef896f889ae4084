/*
 * Builds a one-supply form in which the selected category decides which page of the stack shows
 * and which fields count. The constructor creates all pages once, and on_category_changed only
 * switches between them, so values on a hidden page stay there but are left out of get_data. Data
 * enters by two ways, autofill_data from the store when the typed name is a stored one, and
 * load_data_to_edit from a JSON object, and it leaves through get_data. All three branch on the
 * category text, so a new category needs a branch in each of them and a page in the stack.
 */
#include "gui/quotation/insumo_form_dialog.h"

#include "base/pricing/price_manager.h"
#include "base/theme/theme.h"
#include "gui/quotation/decimal_spin_box.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStringListModel>
#include <QVBoxLayout>

namespace {

// Decimals are set before the range and the value, because a double spin box rounds both to the
// decimals it has at that moment. A later setValue outside 0 to maximum ends at the nearer bound.
DecimalSpinBox *number_field(QWidget *parent, double maximum, int decimals)
{
    auto *spin = new DecimalSpinBox(parent);
    spin->setDecimals(decimals);
    spin->setRange(0.0, maximum);
    spin->setSingleStep(1.0);
    spin->setValue(0.0);
    return spin;
}

// The store keeps a supply's category and format beside its price, under prefix plus name:
// "_type_" and "Tornillo" give "_type_Tornillo".
std::string item_key(std::string_view prefix, const std::string &name)
{
    std::string key(prefix);
    key += name;
    return key;
}

// The type check comes first because get<std::string> throws on a number or null; such values give
// the fallback instead.
QString text_of(const Json &value, const QString &fallback)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : fallback;
}

// An edit input's number: a number, or a text holding one; 0 otherwise.
double edit_number(const Json &map, const char *key)
{
    // A format_data of null or of another type therefore reads as 0 for each field.
    if (!map.is_object())
        return 0.0;
    const auto it = map.find(key);
    return it == map.end() ? 0.0 : stored_number(*it).value_or(0.0);
}

} // namespace

// The runner for normal use: it blocks in the dialog's own event loop until the user accepts or
// cancels.
int exec_insumo_form(InsumoFormDialog &form)
{
    return form.exec();
}

// The three const members are set in the initializer list because init_ui already reads them for
// the price label, the completer and the selector's items.
InsumoFormDialog::InsumoFormDialog(const QString &currency_sym_, QWidget *parent, const PriceManager *catalog_db_,
                                   const QStringList &allowed_categories_)
    : QDialog(parent), currency_sym(currency_sym_), catalog_db(catalog_db_), allowed_categories(allowed_categories_)
{
    setWindowTitle(QStringLiteral("Registrar/Buscar Material"));
    setMinimumWidth(400);
    init_ui();
}

QStringList InsumoFormDialog::valid_categories() const
{
    return allowed_categories.isEmpty() ? supply_categories() : allowed_categories;
}

// Order matters here: build_completer needs txt_desc, and on_category_changed needs both the
// selector and the filled stack.
void InsumoFormDialog::init_ui()
{
    auto *layout = new QVBoxLayout(this);

    layout->addWidget(new QLabel(QStringLiteral("Categoría:"), this));
    combo_categoria = new QComboBox(this);
    combo_categoria->addItems(valid_categories());
    layout->addWidget(combo_categoria);

    layout->addWidget(new QLabel(QStringLiteral("Descripción / Nombre del Material:"), this));
    txt_desc = new QLineEdit(this);
    txt_desc->setPlaceholderText(QStringLiteral("Escribe para buscar o añadir nuevo..."));
    if (catalog_db)
        build_completer();
    layout->addWidget(txt_desc);

    // The order of these four calls fixes the page numbers that on_category_changed uses: 0 board,
    // 1 band, 2 accessory, 3 service.
    stack = new QStackedWidget(this);
    stack->addWidget(build_board_page());
    stack->addWidget(build_band_page());
    stack->addWidget(build_accessory_page());
    stack->addWidget(build_service_page());
    layout->addWidget(stack);

    layout->addWidget(new QLabel(QStringLiteral("Precio Unitario (%1):").arg(currency_sym), this));
    spin_precio = number_field(this, MAX_UNIT_PRICE, 2);
    layout->addWidget(spin_precio);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(combo_categoria, &QComboBox::currentIndexChanged, this, &InsumoFormDialog::on_category_changed);
    // The selector got its items before the connection existed, so its first selection reached no
    // slot. Without this call a form limited to services would open on page 0, the board fields.
    on_category_changed();
    // The connection uses textChanged, so a name set by code or taken from the popup fills the
    // form just as a typed one does.
    if (catalog_db)
        connect(txt_desc, &QLineEdit::textChanged, this, &InsumoFormDialog::autofill_data);
    // The name is what the user types first (the category has its default).
    txt_desc->setFocus(Qt::OtherFocusReason);
}

QWidget *InsumoFormDialog::build_board_page()
{
    auto *page = new QFrame(this);
    auto *form = new QFormLayout(page);
    // Board sides are in metres and end at 10: a side of 2.44 is kept, while 2440 set by code
    // would end at 10.00.
    spin_largo_t = number_field(page, 10.0, 2);
    spin_ancho_t = number_field(page, 10.0, 2);
    form->addRow(QStringLiteral("Largo (m):"), spin_largo_t);
    form->addRow(QStringLiteral("Ancho (m):"), spin_ancho_t);
    return page;
}

QWidget *InsumoFormDialog::build_band_page()
{
    auto *page = new QFrame(this);
    auto *form = new QFormLayout(page);
    spin_ancho_e = number_field(page, 100.0, 1);
    spin_espesor_e = number_field(page, 10.0, 2); // two decimals: a 0.45 mm band keeps its thickness
    form->addRow(QStringLiteral("Ancho (mm):"), spin_ancho_e);
    form->addRow(QStringLiteral("Espesor (mm):"), spin_espesor_e);
    return page;
}

QWidget *InsumoFormDialog::build_accessory_page()
{
    auto *page = new QFrame(this);
    auto *layout = new QVBoxLayout(page);
    radio_unidad = new QRadioButton(QStringLiteral("Unidad"), page);
    radio_largo = new QRadioButton(QStringLiteral("Por Largo"), page);
    radio_metro = new QRadioButton(QStringLiteral("Por Metro Lineal"), page);
    // The group keeps exactly one choice active once radio_unidad is checked below; get_data
    // relies on that when it reads "neither length nor metre" as the unit.
    subtype_group = new QButtonGroup(this);
    subtype_group->setExclusive(true);
    for (QRadioButton *radio : {radio_unidad, radio_largo, radio_metro}) {
        subtype_group->addButton(radio);
        layout->addWidget(radio);
    }
    radio_unidad->setChecked(true);

    frame_largo_acc = new QFrame(page);
    auto *form = new QFormLayout(frame_largo_acc);
    spin_largo_acc = number_field(frame_largo_acc, 10000.0, 2);
    form->addRow(QStringLiteral("Largo (mm):"), spin_largo_acc);
    // The connection below reacts only to later changes, so the starting state, unit checked and
    // length hidden, is set by hand.
    frame_largo_acc->setVisible(false);
    layout->addWidget(frame_largo_acc);
    // toggled carries the new state, so the length field shows when this choice is checked and
    // hides when another takes over, also when autofill_data or load_data_to_edit makes the
    // change.
    connect(radio_largo, &QRadioButton::toggled, frame_largo_acc, &QWidget::setVisible);
    return page;
}

// This page has no input, so a service yields only the three common keys in get_data.
QWidget *InsumoFormDialog::build_service_page()
{
    auto *page = new QFrame(this);
    auto *layout = new QVBoxLayout(page);
    auto *note = new QLabel(QStringLiteral("Precio Único / Global (No requiere dimensiones)"), page);
    note->setStyleSheet(QStringLiteral("color: %1; font-style: italic; font-family: '%2';")
                            .arg(QString(C_TEXT_MUTED), QString(APP_FONT_PRIMARY)));
    layout->addWidget(note);
    return page;
}

// The names are read once, so the popup does not follow store changes made while the form is open.
// Matching is loose, "mdf" finds "Tablero MDF 18", but picking an entry inserts the stored
// spelling, which autofill_data needs for its exact lookup.
void InsumoFormDialog::build_completer()
{
    auto *model = new QStringListModel(completion_names(), this);
    completer = new QCompleter(model, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    txt_desc->setCompleter(completer);
    completer->popup()->setFont(txt_desc->font()); // a separate window: it would not follow the form
}

QStringList InsumoFormDialog::completion_names() const
{
    QStringList names;
    if (!catalog_db)
        return names;
    const QStringList valid = valid_categories();
    for (const auto &[key, value] : catalog_db->prices().items()) {
        if (is_reserved_key(key))
            continue;
        // A name without a stored category is not proposed.
        const Json *tipo = catalog_db->find(item_key(PREFIX_TYPE, key));
        // Only names of a category the form offers are proposed: a form limited to services lists
        // no boards.
        if (tipo && tipo->is_string() && valid.contains(QString::fromStdString(tipo->get<std::string>())))
            names << QString::fromStdString(key);
    }
    return names;
}

void InsumoFormDialog::on_category_changed()
{
    const QString tipo = combo_categoria->currentText();
    // The service page is the default, so a category without a branch below shows no dimension
    // fields.
    int page = 3;
    if (tipo == QLatin1String(CATEGORY_TABLERO))
        page = 0;
    else if (tipo == QLatin1String(CATEGORY_ENCHAPE))
        page = 1;
    else if (tipo == QLatin1String(CATEGORY_ACCESORIO))
        page = 2;
    stack->setCurrentIndex(page);
}

void InsumoFormDialog::autofill_data(const QString &text)
{
    if (!catalog_db)
        return;
    const std::string name = text.toStdString();
    // This runs at each change of the text and does nothing until the whole text is a store key.
    // The underscore test is needed because reserved keys such as "_type_..." are entries of the
    // same store.
    if (!catalog_db->contains(name) || text.startsWith(QLatin1Char('_')))
        return;
    const Json *stored_type = catalog_db->find(item_key(PREFIX_TYPE, name));
    const QString tipo = stored_type ? text_of(*stored_type, QString()) : QString();
    if (tipo.isEmpty())
        return;
    const int index = combo_categoria->findText(tipo);
    if (index >= 0)
        combo_categoria->setCurrentIndex(index);

    // Stored numbers read as the store reads them; the fields hold them within their ranges.
    spin_precio->setValue(catalog_db->get_price(name, 0.0));
    if (tipo == QLatin1String(CATEGORY_TABLERO)) {
        spin_largo_t->setValue(catalog_db->get_price(item_key(PREFIX_FORMAT_L, name), 0.0));
        spin_ancho_t->setValue(catalog_db->get_price(item_key(PREFIX_FORMAT_A, name), 0.0));
    } else if (tipo == QLatin1String(CATEGORY_ENCHAPE)) {
        // A band reuses the two format keys of a board with another meaning: the first holds its
        // width and the second its thickness, both in millimetres.
        spin_ancho_e->setValue(catalog_db->get_price(item_key(PREFIX_FORMAT_L, name), 0.0));
        spin_espesor_e->setValue(catalog_db->get_price(item_key(PREFIX_FORMAT_A, name), 0.0));
    } else if (tipo == QLatin1String(CATEGORY_ACCESORIO)) {
        const Json *mode = catalog_db->find(item_key(PREFIX_FORMAT_SUB, name));
        // A missing mode counts as "unidad"; a mode that is not text becomes empty and reaches the
        // same choice through the last branch.
        const QString subtipo = mode ? text_of(*mode, QString()) : QStringLiteral("unidad");
        if (subtipo == QLatin1String("largo")) {
            radio_largo->setChecked(true);
            spin_largo_acc->setValue(catalog_db->get_price(item_key(PREFIX_FORMAT_LARGO, name), 0.0));
        } else if (subtipo == QLatin1String("metro")) {
            radio_metro->setChecked(true);
        } else {
            radio_unidad->setChecked(true);
        }
    }
}

// Accepting the form checks nothing, so the name can be empty here and the caller has to test it.
Json InsumoFormDialog::get_data() const
{
    const QString tipo = combo_categoria->currentText();
    Json data = Json::object();
    data["tipo"] = tipo.toStdString();
    data["nombre"] = txt_desc->text().trimmed().toStdString();
    data["precio"] = spin_precio->value();
    if (tipo == QLatin1String(CATEGORY_TABLERO)) {
        data["largo"] = spin_largo_t->value();
        data["ancho"] = spin_ancho_t->value();
    } else if (tipo == QLatin1String(CATEGORY_ENCHAPE)) {
        data["ancho_e"] = spin_ancho_e->value();
        data["espesor"] = spin_espesor_e->value();
    } else if (tipo == QLatin1String(CATEGORY_ACCESORIO)) {
        if (radio_largo->isChecked()) {
            data["subtipo"] = "largo";
            data["largo_acc"] = spin_largo_acc->value();
        } else {
            data["subtipo"] = radio_metro->isChecked() ? "metro" : "unidad";
        }
    }
    return data;
}

void InsumoFormDialog::load_data_to_edit(const Json &data)
{
    // value() throws on anything but an object, so other input is replaced by an empty one and
    // loads as a service with no name and price 0.
    const Json input = data.is_object() ? data : Json::object();
    const QString tipo = text_of(input.value("tipo", Json()), QString::fromLatin1(CATEGORY_SERVICIO));
    const int index = combo_categoria->findText(tipo);
    if (index >= 0)
        combo_categoria->setCurrentIndex(index);
    // The name goes in before the numbers: with a store its change runs autofill_data, and the
    // values set afterwards replace the stored ones.
    txt_desc->setText(text_of(input.value("nombre", Json()), QString()));
    spin_precio->setValue(edit_number(input, "precio"));

    const Json format = input.value("format_data", Json::object());
    if (tipo == QLatin1String(CATEGORY_TABLERO)) {
        spin_largo_t->setValue(edit_number(format, "largo"));
        spin_ancho_t->setValue(edit_number(format, "ancho"));
    } else if (tipo == QLatin1String(CATEGORY_ENCHAPE)) {
        spin_ancho_e->setValue(edit_number(format, "ancho_e"));
        spin_espesor_e->setValue(edit_number(format, "espesor"));
    } else if (tipo == QLatin1String(CATEGORY_ACCESORIO)) {
        // The object test guards value() again, since format_data may be present with another
        // type.
        const QString subtipo = format.is_object() ? text_of(format.value("subtipo", Json()), QStringLiteral("unidad"))
                                                   : QStringLiteral("unidad");
        if (subtipo == QLatin1String("largo")) {
            radio_largo->setChecked(true);
            spin_largo_acc->setValue(edit_number(format, "largo_acc"));
        } else if (subtipo == QLatin1String("metro")) {
            radio_metro->setChecked(true);
        } else {
            radio_unidad->setChecked(true);
        }
    }
}
