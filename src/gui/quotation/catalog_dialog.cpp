// The catalogue window: layout, the change of region, the row filter and the
// row record.
#include "gui/quotation/catalog_dialog.h"

#include "base/core/numbers.h"
#include "base/pricing/price_manager.h"
#include "base/region/app_country.h"
#include "base/theme/theme.h"
#include "gui/mainwindow/prompts.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QStringList &filtros()
{
    static const QStringList pills = {QStringLiteral("Todo"), QString::fromLatin1(CATEGORY_TABLERO),
                                      QString::fromLatin1(CATEGORY_ENCHAPE), QString::fromLatin1(CATEGORY_ACCESORIO),
                                      QString::fromLatin1(CATEGORY_SERVICIO)};
    return pills;
}

// Style sheet lengths need a unit and the margin and height metrics are plain integers; the font
// size metrics go into the sheets as they are.
QString px(int value)
{
    return QString::number(value) + QStringLiteral("px");
}

// A format value as the format text writes it: a number as Python writes a
// float ("2.0"), a text as it is.
QString format_value(const QVariant &value)
{
    // Whole numbers go through double as well, so a side of 2 reads "2.0" whichever numeric type
    // the map holds. This keeps equal sizes equal as text, which is how rows are compared.
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return numbers::python_float_str(value.toDouble());
    default: return value.toString();
    }
}

// The placeholders are filled in one pass, in the order of the arg list and not of the parameters:
// pressed_bg comes before hover_text in the signature but fills %7. A null hover_text leaves %6
// empty, and the text then keeps its normal colour under the mouse.
QString action_button_style(const char *text, const char *border, const char *hover_bg, const char *hover_border,
                            const char *pressed_bg, const char *hover_text)
{
    return QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px dashed %2;"
                          " border-radius: 6px; padding: 0 16px; font-weight: bold; font-size: %3; }"
                          "QPushButton:hover { background: %4; border: 1px solid %5;%6 }"
                          "QPushButton:pressed { background: %7; }")
        .arg(QLatin1String(text), QLatin1String(border), METRICS.FONT_SIZE_SMALL, QLatin1String(hover_bg),
             QLatin1String(hover_border),
             hover_text ? QStringLiteral(" color: %1;").arg(QLatin1String(hover_text)) : QString(),
             QLatin1String(pressed_bg));
}

} // namespace

// The result is more than a label: is_duplicate compares it and save_and_close appends it to the
// key of rows that share a name. A change of wording here therefore changes the keys written at
// the next save.
QString formato_texto(const QString &tipo, const QVariantMap &format_data)
{
    // Both sides are required. A board with "largo" but no "ancho" matches no later case either
    // and ends at the dash.
    if (tipo == QLatin1String(CATEGORY_TABLERO) && format_data.contains(QStringLiteral("largo"))
        && format_data.contains(QStringLiteral("ancho")))
        return format_value(format_data.value(QStringLiteral("largo"))) + QStringLiteral(" x ")
            + format_value(format_data.value(QStringLiteral("ancho"))) + QStringLiteral(" m");
    if (tipo == QLatin1String(CATEGORY_ENCHAPE) && format_data.contains(QStringLiteral("ancho_e"))
        && format_data.contains(QStringLiteral("espesor")))
        return format_value(format_data.value(QStringLiteral("ancho_e"))) + QStringLiteral(" mm x ")
            + format_value(format_data.value(QStringLiteral("espesor"))) + QStringLiteral(" mm");
    if (tipo == QLatin1String(CATEGORY_ACCESORIO)) {
        // A missing subtype gives an empty text and so falls through to "Unidad"; a "largo"
        // accessory without its length reads "Largo: 0.0 mm".
        const QString subtipo = format_data.value(QStringLiteral("subtipo")).toString();
        if (subtipo == QLatin1String("largo"))
            return QStringLiteral("Largo: ") + format_value(format_data.value(QStringLiteral("largo_acc"), 0.0))
                + QStringLiteral(" mm");
        if (subtipo == QLatin1String("metro"))
            return QStringLiteral("Por Metro Lineal (m)");
        return QStringLiteral("Unidad");
    }
    if (tipo == QLatin1String(CATEGORY_SERVICIO))
        return QStringLiteral("Precio Único");
    // Reached by a board or edge band with an incomplete size and by a category that matches none
    // of the constants.
    return QStringLiteral("—");
}

CatalogDialog::CatalogDialog(PriceManager *price_manager_, QWidget *parent, Prompts *prompts)
    : QDialog(parent), price_manager(price_manager_), m_prompts(prompts ? prompts : &default_prompts())
{
    // The symbol is needed before init_ui, which writes it into the price header, and before
    // load_data, which writes it into each price cell.
    currency_sym = AppCountryManager::get_config_for(AppCountryManager::get_current_country()).currency;
    // The signal source is shared and can outlive the dialog; with `this` as receiver Qt drops the
    // connection when the dialog is destroyed.
    connect(&AppCountryManager::region_signals(), &GlobalRegionSignals::region_changed, this,
            &CatalogDialog::_on_global_region_changed);
    setWindowTitle(QStringLiteral("Catálogo de Materiales y Parámetros Globales"));
    setMinimumWidth(600);
    // Scoped to dialogs (this one, its form and boxes): a bare declaration would
    // restyle every child, and spin boxes drawn by a style sheet lose their arrows.
    setStyleSheet(QStringLiteral("QDialog { background-color: %1; color: %2; font-family: '%3'; }")
                      .arg(QString(C_SURFACE_ALT), QString(C_TEXT_PRIMARY), QString(APP_FONT_PRIMARY)));
    // The widgets must exist first, since load_data fills the table that init_ui creates.
    init_ui();
    load_data();
}

void CatalogDialog::init_ui()
{
    // Widgets are added from top to bottom: title, search and pills, then the table, the row
    // buttons and the save button.
    auto *main_layout = new QVBoxLayout(this);
    main_layout->setContentsMargins(METRICS.MARGIN_BASE, METRICS.MARGIN_BASE, METRICS.MARGIN_BASE, METRICS.MARGIN_BASE);
    main_layout->setSpacing(METRICS.SPACING_BASE);
    main_layout->addWidget(build_top());
    // build_table returns nothing and leaves its result in `table`, so it has to run before the
    // next line uses the pointer.
    build_table();
    main_layout->addWidget(table);
    main_layout->addLayout(build_buttons());
    main_layout->addSpacing(10);

    btn_save = new QPushButton(QStringLiteral("Guardar y Cerrar"), this);
    btn_save->setCursor(Qt::PointingHandCursor);
    btn_save->setMinimumHeight(METRICS.BUTTON_HEIGHT);
    btn_save->setStyleSheet(QStringLiteral("QPushButton { background-color: #111827; color: white; font-weight: bold;"
                                           " font-size: %1; padding: 0 12px; border-radius: 8px; border: none; }"
                                           "QPushButton:hover { background-color: #374151; }"
                                           "QPushButton:pressed { background-color: #000000; }")
                                .arg(METRICS.FONT_SIZE_BODY));
    connect(btn_save, &QPushButton::clicked, this, &CatalogDialog::save_and_close);
    main_layout->addWidget(btn_save);

    // A dialog makes its first auto-default button the default, so Enter in the
    // search field would press the "Todo" pill and drop the chosen category.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);
}

QWidget *CatalogDialog::build_top()
{
    auto *top = new QWidget(this);
    auto *top_layout = new QVBoxLayout(top);
    top_layout->setContentsMargins(0, 0, 0, 0);

    auto *title = new QLabel(QStringLiteral("Catálogo Global de Materiales"), top);
    title->setStyleSheet(
        QStringLiteral("font-weight: bold; font-size: %1; color: %2; margin-top: %3; font-family: '%4';")
            .arg(METRICS.FONT_SIZE_TITLE, QString(C_TEXT_PRIMARY), px(METRICS.MARGIN_BASE), QString(APP_FONT_PRIMARY)));
    top_layout->addWidget(title);

    auto *search_layout = new QHBoxLayout;
    search_bar = new QLineEdit(top);
    search_bar->setPlaceholderText(QStringLiteral("Buscar por nombre o material..."));
    search_bar->setMinimumHeight(METRICS.INPUT_HEIGHT);
    search_bar->setStyleSheet(
        QStringLiteral("QLineEdit { padding: 0 8px; border: 1px solid %1; border-radius: 6px;"
                       " font-size: %2; background-color: %3; font-family: '%4'; }")
            .arg(QString(C_BORDER_DARK), METRICS.FONT_SIZE_BODY, QString(C_SURFACE_BG), QString(APP_FONT_PRIMARY)));
    // Filtering runs at each change of the text, with no need for Enter. The field is still empty
    // here, so nothing fires before the table is built.
    connect(search_bar, &QLineEdit::textChanged, this, &CatalogDialog::apply_filters);
    search_layout->addWidget(search_bar);
    top_layout->addLayout(search_layout);

    auto *pill_layout = new QHBoxLayout;
    btn_grp_filters = new QButtonGroup(this);
    // Exclusive means that a click on the checked pill does not uncheck it, so one category choice
    // stays in force.
    btn_grp_filters->setExclusive(true);
    const QString pill_style =
        QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid %3; padding: 0 12px;"
                       " border-radius: 12px; font-size: %4; font-weight: bold; font-family: '%5'; }"
                       "QPushButton:checked { background-color: %6; color: %7; border: 1px solid %6; }")
            .arg(QString(C_SURFACE_HOVER), QString(C_TEXT_DARK), QString(C_BORDER), METRICS.FONT_SIZE_BODY,
                 QString(APP_FONT_PRIMARY), QString(C_TEXT_PRIMARY), QString(C_SURFACE_BG));
    for (int i = 0; i < filtros().size(); ++i) {
        auto *pill = new QPushButton(filtros().at(i), top);
        pill->setCheckable(true);
        pill->setCursor(Qt::PointingHandCursor);
        pill->setMinimumHeight(METRICS.BUTTON_HEIGHT);
        pill->setStyleSheet(pill_style);
        pill->setChecked(i == 0);
        btn_grp_filters->addButton(pill, i);
        // clicked comes once per press, whereas toggled would come twice for a change of pill: for
        // the one released and for the one checked.
        connect(pill, &QPushButton::clicked, this, &CatalogDialog::apply_filters);
        pill_layout->addWidget(pill);
    }
    pill_layout->addStretch();
    top_layout->addLayout(pill_layout);
    return top;
}

void CatalogDialog::build_table()
{
    // The column numbers are fixed across the class: 0 category, 1 name, 2 format, 3 price.
    // Loading, filtering, editing and saving address the cells by these indexes.
    table = new QTableWidget(0, 4, this);
    set_headers();
    // The name column takes the width that is left over; load_data measures the other three.
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Cells are not edited in place, because a changed text would no longer agree with the key and
    // the format map stored behind it. Changes go through edit_row.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setStyleSheet(
        QStringLiteral("QTableWidget { background-color: %1; border: 1px solid %2; border-radius: 8px;"
                       " gridline-color: %3; outline: none; font-family: '%4'; font-size: %5; }"
                       "QTableWidget::item { padding: 0 8px; color: %6; }"
                       "QTableWidget::item:selected { background-color: %2; color: %7; }"
                       "QHeaderView::section { background-color: %8; color: %9; font-weight: bold; font-size: %5;"
                       " padding: 0 10px; height: %10; border: none; border-bottom: 1px solid %2;"
                       " border-right: 1px solid %3; font-family: '%4'; }")
            .arg(QString(C_SURFACE_BG), QString(C_BORDER), QString(C_SURFACE_HOVER), QString(APP_FONT_PRIMARY),
                 METRICS.FONT_SIZE_BODY, QString(C_TEXT_DARK), QString(C_TEXT_PRIMARY), QString(C_SURFACE_ALT),
                 QString(C_TEXT_MUTED), px(METRICS.HEADER_HEIGHT)));
    // Style sheets know no letter spacing: the header font carries it.
    QFont header_font = table->horizontalHeader()->font();
    header_font.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    table->horizontalHeader()->setFont(header_font);
    // The row and column of the signal are ignored: the double click has already made its row
    // current, and edit_row works on the current row.
    connect(table, &QTableWidget::cellDoubleClicked, this, [this] { edit_row(); });
}

// The buttons belong to the dialog, while the returned layout has no parent until init_ui adds it
// to the main layout.
QLayout *CatalogDialog::build_buttons()
{
    auto *btn_layout = new QHBoxLayout;
    btn_add = new QPushButton(QStringLiteral("Añadir Material"), this);
    btn_edit = new QPushButton(QStringLiteral("Editar Seleccionado"), this);
    btn_del = new QPushButton(QStringLiteral("Eliminar Seleccionado"), this);
    // Only this button darkens its text under the mouse; the other two pass null and keep their
    // colour.
    btn_add->setStyleSheet(action_button_style("#4B5563", "#D1D5DB", "#F3F4F6", "#9CA3AF", "#E5E7EB", "#111827"));
    btn_edit->setStyleSheet(action_button_style("#3B82F6", "#93C5FD", "#EFF6FF", "#60A5FA", "#DBEAFE", nullptr));
    btn_del->setStyleSheet(action_button_style("#EF4444", "#FCA5A5", "#FEF2F2", "#F87171", "#FEE2E2", nullptr));
    for (QPushButton *b : {btn_add, btn_edit, btn_del}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(METRICS.BUTTON_HEIGHT);
        btn_layout->addWidget(b);
    }
    btn_layout->addStretch();
    connect(btn_add, &QPushButton::clicked, this, &CatalogDialog::add_row);
    connect(btn_edit, &QPushButton::clicked, this, &CatalogDialog::edit_row);
    connect(btn_del, &QPushButton::clicked, this, &CatalogDialog::del_row);
    return btn_layout;
}

void CatalogDialog::set_headers()
{
    table->setHorizontalHeaderLabels({QStringLiteral("CATEGORÍA"), QStringLiteral("MATERIAL / DESCRIPCIÓN"),
                                      QStringLiteral("FORMATO / DIMENSIÓN"),
                                      QStringLiteral("PRECIO UNITARIO (") + currency_sym + QLatin1Char(')')});
}

void CatalogDialog::_on_global_region_changed(const QString &country_code)
{
    // The symbol has to change before the headers and rows are rewritten, as both are built from
    // it.
    currency_sym = AppCountryManager::get_config_for(country_code).currency;
    if (!table)
        return;
    // The rows come back from the store: unsaved edits are gone and the filter
    // is not run again until the next search, pill, addition or edit.
    set_headers();
    // The cells must be rewritten together with the symbol, because price_of_row removes only the
    // current one: a cell left at "S/ 12.50" would not parse under another symbol and would count
    // as 0.0. The amounts are not converted.
    load_data();
}

// Filtering only hides rows. Hidden ones keep their data, still count as duplicates and are
// written by save_and_close like the rest.
void CatalogDialog::apply_filters()
{
    // An empty search matches each row, since every text contains the empty one.
    const QString search_text = search_bar->text().toLower();
    const QAbstractButton *pill = btn_grp_filters->checkedButton();
    const QString selected_filter = pill ? pill->text() : QStringLiteral("Todo");
    const bool all = selected_filter == QLatin1String("Todo");
    for (int r = 0; r < table->rowCount(); ++r) {
        const QTableWidgetItem *cat = table->item(r, 0);
        const QTableWidgetItem *name = table->item(r, 1);
        if (!cat || !name)
            continue;
        // The pill must equal the category exactly, while the search accepts a part of the name or
        // of the category in either letter case: "mel" finds "Melamina".
        const bool match_cat = all || cat->text() == selected_filter;
        const bool match_search =
            name->text().toLower().contains(search_text) || cat->text().toLower().contains(search_text);
        const bool hide = !(match_cat && match_search);
        // Rows already in the right state are left alone, which saves the table needless layout
        // work.
        if (table->isRowHidden(r) != hide)
            table->setRowHidden(r, hide);
    }
}

void CatalogDialog::_setup_row(int r, const QString &k, const Json &v, const QString &tipo,
                               const QVariantMap &format_data)
{
    // Without ItemIsEditable the cells can be selected but not typed into.
    const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    auto *cat = new QTableWidgetItem(tipo);
    cat->setTextAlignment(Qt::AlignCenter);
    auto *name = new QTableWidgetItem(k);
    // The key is kept apart from the visible name, so that a save can tell which store entry a
    // renamed row came from. edit_row puts the loaded key back after calling this method.
    name->setData(Qt::UserRole, k);
    auto *format = new QTableWidgetItem(formato_texto(tipo, format_data));
    // The map keeps the raw values, because the text is made for reading and is not parsed back.
    // Editing and saving take the dimensions from here.
    format->setData(Qt::UserRole, format_data);
    // A stored price that does not read shows as 0.00, so the dialog always opens.
    const double price = stored_number(v).value_or(0.0);
    // This text is the row's only record of its price: edit_row and save_and_close read it back
    // through price_of_row, so the price goes on with two decimals.
    auto *price_cell = new QTableWidgetItem(currency_sym + QLatin1Char(' ')
                                            + QString::fromStdString(numbers::fixed_decimals(price, 2)));
    price_cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    int column = 0;
    // The order of this list is the column order. setItem hands each item to the table, which
    // deletes the one it replaces, so pointers to the old cells are invalid afterwards.
    for (QTableWidgetItem *item : {cat, name, format, price_cell}) {
        item->setFlags(flags);
        table->setItem(r, column++, item);
    }
}

double CatalogDialog::price_of_row(int row) const
{
    const QTableWidgetItem *cell = table->item(row, 3);
    if (!cell)
        return 0.0;
    QString text = cell->text();
    // The symbol goes first and the space it leaves is trimmed after: "S/ 12.50" becomes " 12.50",
    // then "12.50".
    text.remove(currency_sym);
    const auto value = numbers::parse_float(text.trimmed());
    // A text that parses as infinity or not-a-number also counts as 0.0 and so never reaches the
    // store.
    return value && std::isfinite(*value) ? *value : 0.0;
}

QSize CatalogDialog::sizeHint() const
{
    // Room for the measured columns and a name column of a useful width, so the
    // dialog does not open squeezed at its minimum width.
    const QSize base = QDialog::sizeHint();
    // Sums what surrounds the cells (both margins, row numbers, frame, scroll bar) and 300 px for
    // the name column, whose own width depends on the dialog and cannot be measured.
    int width = 2 * METRICS.MARGIN_BASE + table->verticalHeader()->sizeHint().width() + 2 * table->frameWidth()
        + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 300;
    for (int c : {0, 2, 3})
        width += table->columnWidth(c);
    int height = base.height();
    if (const QScreen *s = screen()) {
        // On an available area of 1920 x 1080 the width is held to 1728 and the height is at least
        // 720.
        width = std::min(width, s->availableGeometry().width() * 9 / 10);
        height = std::max(height, s->availableGeometry().height() * 2 / 3);
    }
    // The layout's own width wins if it is larger, even over the screen limit above.
    return {std::max(base.width(), width), height};
}

int CatalogDialog::visible_current_row() const
{
    const int r = table->currentRow();
    // Hiding a row does not stop it from being the current one, so both conditions are tested. The
    // result is -1 too when the table has no current row.
    return r >= 0 && !table->isRowHidden(r) ? r : -1;
}
