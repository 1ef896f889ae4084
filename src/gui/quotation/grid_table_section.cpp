// The section frame: header, column headers, footer, currency and the sums.
#include "gui/quotation/grid_table_section.h"

#include "base/theme/theme.h"
#include "gui/quotation/internal_costs_tab.h"
#include "gui/quotation/no_scroll_inputs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A null header marks the column whose text is built at run time from the currency symbol; an
// empty string is a real, blank header.
struct Column
{
    const char *header;
    int stretch;
};

// Column 4 is always the unit price, whose header carries the symbol.
const Column kLaborColumns[6] = {{"", 0},      {"Cantidad", 1}, {"Días", 1}, {"Descripción", 4},
                                 {nullptr, 1}, {"Subtotal", 1}};
// Both tables must keep six entries, with the check box first, the unit price at 4 and the
// subtotal at 5. Only columns 1 to 3 differ: the wide description is column 3 for labour and
// column 2 for materials.
const Column kMaterialColumns[6] = {{"", 0},     {"Cant.", 1}, {"Ítem / Descripción", 4},
                                    {"Und.", 1}, {nullptr, 1}, {"Subtotal", 1}};

QString price_header(const QString &symbol)
{
    return QStringLiteral("P. Unitario (") + symbol + QLatin1Char(')');
}

// Stands in the footer until real sums are written, both when the section is built and after a
// change of currency.
QString zero(const QString &symbol)
{
    return symbol + QStringLiteral(" 0.00");
}

} // namespace

// The cast gives null for a free line's text box as well as for a widget that is gone, so a
// non-null result also tells that this is a catalogue line.
NoScrollComboBox *RowWidgets::picker() const
{
    return qobject_cast<NoScrollComboBox *>(desc.data());
}

// Looks at the description cell only. The unit cell of a free materials line is a QLineEdit too,
// but it is never returned here.
QLineEdit *RowWidgets::name_edit() const
{
    return qobject_cast<QLineEdit *>(desc.data());
}

// Null on a materials line, whose unit cell is a QLabel or QLineEdit. Callers therefore test
// is_labor() before they treat null as a missing box.
NoScrollDoubleSpinBox *RowWidgets::days() const
{
    return qobject_cast<NoScrollDoubleSpinBox *>(und.data());
}

std::optional<double> RowWidgets::board_m2() const
{
    if (!metadata || !metadata->is_object())
        return std::nullopt;
    const auto type = metadata->find("type");
    const auto m2 = metadata->find("m2_teorico");
    // Each iterator is compared with end() before it is read, so this order must stay. A "Tablero"
    // with m2_teorico 5.2 gives 5.2, and the integer 5 gives 5.0, but the text "5.2" gives no
    // value.
    if (type == metadata->end() || *type != "Tablero" || m2 == metadata->end() || !m2->is_number())
        return std::nullopt;
    return m2->get<double>();
}

GridTableSection::GridTableSection(const QString &title, const QString &description_, const QString &btn_text,
                                   const QString &placeholder_text_, std::function<void()> add_callback_,
                                   const QString &currency_sym_, InternalCostsTab *main_tab_,
                                   const QString &section_type_)
    : QFrame(main_tab_), main_tab(main_tab_), currency_sym(currency_sym_), section_type(section_type_),
      description(description_), placeholder_text(placeholder_text_), add_callback(std::move(add_callback_))
{
    // Runs after the initializers because building reads the section type, the currency symbol and
    // the description. The title and the button text are not kept as members, only in the widgets
    // made from them.
    _build_ui(title, btn_text);
}

void GridTableSection::_build_ui(const QString &title, const QString &btn_text)
{
    // Scoped to the frame: as a declaration for everything inside, the bottom
    // margin would open a gap under every grid cell and footer line.
    setObjectName(QStringLiteral("GridTableSection"));
    setStyleSheet(QStringLiteral("QFrame#GridTableSection { background: transparent; margin-bottom: 10px; }"));
    main_layout = new QVBoxLayout(this);
    main_layout->setContentsMargins(0, int(METRICS.MARGIN_BASE * 0.5), 0, METRICS.MARGIN_BASE);
    main_layout->setSpacing(METRICS.SPACING_BASE);
    main_layout->addWidget(build_header(title, btn_text));

    // add_row creates its cells as children of this widget, so they take its style sheet and are
    // destroyed with it.
    grid_widget = new QWidget(this);
    grid_widget->setStyleSheet(grid_style_sheet());
    grid_layout = new QGridLayout(grid_widget);
    grid_layout->setContentsMargins(0, 0, 0, 0);
    // With no spacing the cells touch, so the bottom borders of the header labels join into one
    // continuous line.
    grid_layout->setSpacing(0);
    // The headers are chosen once, here, while add_row asks is_labor() for every new line.
    // Changing section_type afterwards would put lines of one kind under the headers of the other.
    const Column *columns = is_labor() ? kLaborColumns : kMaterialColumns;
    const QString header_style =
        QStringLiteral("QLabel { font-family: %1; font-size: %2; font-weight: bold; color: %3; background: %4;"
                       " padding: 0 10px; border-bottom: 1px solid %5; border-radius: 0; letter-spacing: 1px; }")
            .arg(APP_FONT_PRIMARY, METRICS.FONT_SIZE_BODY, C_TEXT_MUTED, C_BLANCO, C_BORDER);
    for (int col = 0; col < 6; ++col) {
        grid_layout->setColumnStretch(col, columns[col].stretch);
        // The table holds UTF-8 bytes with accented letters, as in "Días", hence fromUtf8.
        const QString text = columns[col].header ? QString::fromUtf8(columns[col].header) : price_header(currency_sym);
        auto *label = new QLabel(text.toUpper(), grid_widget);
        label->setAlignment(col == 0 ? Qt::AlignLeft : Qt::AlignCenter);
        label->setMinimumHeight(METRICS.HEADER_HEIGHT);
        label->setStyleSheet(header_style);
        // Headers fill row 0 and cost lines start at row 1. update_currency finds the price header
        // again by its position, row 0 and column 4.
        grid_layout->addWidget(label, 0, col);
    }
    main_layout->addWidget(grid_widget);
    main_layout->addWidget(build_footer());
}

QWidget *GridTableSection::build_header(const QString &title, const QString &btn_text)
{
    auto *header = new QWidget(this);
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *lbl_title = new QLabel(title, header);
    lbl_title->setStyleSheet(
        QStringLiteral("font-size: %1; font-weight: bold; color: %2;").arg(METRICS.FONT_SIZE_TITLE, C_GRIS_OSCURO));
    auto *lbl_desc = new QLabel(description, header);
    lbl_desc->setStyleSheet(
        QStringLiteral("font-size: %1; color: %2; margin-bottom: 5px;").arg(METRICS.FONT_SIZE_TITLE, C_VERDE_CLARO));
    titles->addWidget(lbl_title);
    titles->addWidget(lbl_desc);
    layout->addLayout(titles);
    layout->addStretch();

    m_btn_add = new QPushButton(btn_text, header);
    m_btn_add->setCursor(Qt::PointingHandCursor);
    m_btn_add->setMinimumHeight(METRICS.BUTTON_HEIGHT);
    m_btn_add->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px dashed %2; padding: 0 14px;"
                       " border-radius: 6px; font-weight: bold; font-family: %3; font-size: %4; }"
                       "QPushButton:hover { background: %5; border: 1px solid %6; color: %7; }"
                       "QPushButton:pressed { background: %8; }")
            .arg(C_TEXT_DARK, C_BORDER_DARK, APP_FONT_PRIMARY, METRICS.FONT_SIZE_BODY, C_SURFACE_ALT, C_TEXT_SECONDARY,
                 C_TEXT_PRIMARY, C_BORDER));
    // The callback is read at the moment of the click, so replacing add_callback later takes
    // effect without reconnecting. Calling an empty std::function would throw, which is why it is
    // tested first.
    connect(m_btn_add, &QPushButton::clicked, this, [this] {
        if (add_callback)
            add_callback();
    });
    layout->addWidget(m_btn_add);
    return header;
}

QWidget *GridTableSection::build_footer()
{
    auto *footer = new QFrame(this);
    // Scoped to the frame, so its border and margin do not box each line inside.
    footer->setObjectName(QStringLiteral("SectionFooter"));
    footer->setStyleSheet(QStringLiteral("QFrame#SectionFooter { background: %1; border: 1px solid %2;"
                                         " border-radius: 6px; margin-top: 4px; }")
                              .arg(C_SURFACE_HOVER, C_BORDER_LIGHT));
    auto *layout = new QVBoxLayout(footer);
    // The conversion drops the fraction: a base margin of 16, for example, would give 9.6 and so 9
    // pixels.
    const int vertical = int(METRICS.MARGIN_BASE * 0.6);
    layout->setContentsMargins(METRICS.MARGIN_BASE, vertical, METRICS.MARGIN_BASE, vertical);
    layout->setSpacing(METRICS.SPACING_BASE);

    lbl_subtotal = new QLabel(QStringLiteral("Subtotal Neto: ") + zero(currency_sym), footer);
    lbl_subtotal->setAlignment(Qt::AlignRight);
    lbl_subtotal->setStyleSheet(
        QStringLiteral("font-size: %1; font-weight: bold; color: %2;").arg(METRICS.FONT_SIZE_TITLE, C_GRIS_OSCURO));
    layout->addWidget(lbl_subtotal);

    const QString caption_style =
        QStringLiteral("font-size: %1; color: %2; font-weight: 500;").arg(METRICS.FONT_SIZE_BODY, C_GRIS_OSCURO);
    auto *line = new QHBoxLayout;
    line->addStretch();
    auto *caption = new QLabel(QStringLiteral("% Imprevistos/Merma:"), footer);
    caption->setStyleSheet(caption_style);
    line->addWidget(caption);
    spin_imprev = new NoScrollDoubleSpinBox(false, footer);
    // The value is a percentage as typed, not a fraction: "7.5%" reads back as 7.5, since the
    // suffix is display only. get_section_total_with_imprevistos passes it on in that form.
    spin_imprev->setRange(0.0, 100.0);
    spin_imprev->setSuffix(QStringLiteral("%"));
    spin_imprev->setDecimals(1);
    spin_imprev->setFixedWidth(70);
    spin_imprev->setMinimumHeight(METRICS.INPUT_HEIGHT);
    spin_imprev->setButtonSymbols(QAbstractSpinBox::NoButtons);
    spin_imprev->setStyleSheet(
        QStringLiteral("QDoubleSpinBox { border: 1px solid %1; border-radius: 4px; padding: 0 4px; background: %2;"
                       " color: %3; font-size: %4; font-family: %5; }")
            .arg(C_BORDER_MID, C_BLANCO, C_GRIS_OSCURO, METRICS.FONT_SIZE_BODY, APP_FONT_PRIMARY));
    line->addWidget(spin_imprev);
    lbl_imprev_cost = new QLabel(QLatin1Char('(') + zero(currency_sym) + QLatin1Char(')'), footer);
    lbl_imprev_cost->setStyleSheet(caption_style);
    line->addWidget(lbl_imprev_cost);
    layout->addLayout(line);

    lbl_total_seccion = new QLabel(QStringLiteral("Total Sección: ") + zero(currency_sym), footer);
    lbl_total_seccion->setAlignment(Qt::AlignRight);
    lbl_total_seccion->setStyleSheet(QStringLiteral("font-size: %1; font-weight: bold; color: %2; font-family: %3;")
                                         .arg(METRICS.FONT_SIZE_BODY, C_TEXT_PRIMARY, APP_FONT_PRIMARY));
    layout->addWidget(lbl_total_seccion);
    return footer;
}

// The three footer amounts go back to zero in the new symbol, even when the section has lines. The
// caller has to recalculate the totals afterwards to show real amounts again. The lines' own boxes
// and subtotal labels are not touched, and no price is converted.
void GridTableSection::update_currency(const QString &new_sym)
{
    currency_sym = new_sym;
    // The header label is not kept as a member, so it is looked up in the grid; an empty cell or a
    // widget of another type is skipped.
    if (QLayoutItem *item = grid_layout->itemAtPosition(0, 4)) {
        if (auto *header = qobject_cast<QLabel *>(item->widget()))
            header->setText(QStringLiteral("P. UNITARIO (") + new_sym + QLatin1Char(')'));
    }
    lbl_subtotal->setText(QStringLiteral("Subtotal Neto: ") + zero(new_sym));
    lbl_imprev_cost->setText(QLatin1Char('(') + zero(new_sym) + QLatin1Char(')'));
    lbl_total_seccion->setText(QStringLiteral("Total Sección: ") + zero(new_sym));
}

// Adds from the boxes and not from the subtotal labels, so the result does not depend on a label
// having been refreshed. Ticked and unticked lines count alike, and a section without lines passes
// nothing to the sum.
double GridTableSection::get_section_subtotal() const
{
    SectionSum sum(is_labor());
    for (const RowPtr &r : rows_data) {
        // The subtotal label is not required here, unlike in the line handlers: a line without it
        // still counts while its boxes exist.
        if (!r->cant || !r->p_unit)
            continue;
        const NoScrollDoubleSpinBox *days = is_labor() ? r->days() : nullptr;
        // A labour line that lost its days box is left out altogether; going on would count it as
        // one day through the fallback below, which is meant for materials.
        if (is_labor() && !days)
            continue;
        sum.add(r->cant->value(), days ? days->value() : 1.0, r->p_unit->value());
    }
    return sum.subtotal();
}

// Nothing is cached: each call reads all the lines and the percentage box again, so it can be
// called right after any edit.
double GridTableSection::get_section_total_with_imprevistos() const
{
    return section_totals(get_section_subtotal(), spin_imprev->value()).total;
}
