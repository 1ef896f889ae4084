/*
 * Lets the user edit the catalogue of edge bands in a table and writes it back to the settings map
 * in a single step. The constructor repairs the map's shape, builds the widgets and fills the
 * table from the catalogue. From then on, adding, deleting, purging and recolouring touch the
 * table alone. Saving reads each row back, checks it, replaces the catalogue's contents, reports
 * the renamed codes through the callback and then accepts the dialog. Row numbers shift as rows
 * go, so handlers find their row by its button or by its serial.
 */
#include "gui/editor/edge_manager_ui.h"

#include "base/core/numbers.h"
#include "base/cutlist/edge_palette.h"
#include "base/cutlist/pieza.h"
#include "gui/mainwindow/prompts.h"
#include "gui/mainwindow/theme_access.h"
#include "gui/theme/emoji_button.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSet>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cctype>
#include <cmath>

namespace {

// The code a row was created with, kept beside the editable text. Saving compares the two to tell
// a renamed code from an untouched one, so an edit must leave this role alone.
constexpr int kPreviousCodeRole = Qt::UserRole;
// A number given to each row when it is made, so a deferred action finds its row again.
constexpr int kSerialRole = Qt::UserRole + 1;

// The rows' delete buttons look alike. Measuring their emoji is costly (the
// colour font decodes a bitmap for each measurement), so they share one.
class RowDeleteButton : public QPushButton
{
public:
    // The shared hint must not be null, since sizeHint() dereferences it unchecked.
    RowDeleteButton(const QString &text, std::shared_ptr<QSize> shared_hint)
        : QPushButton(text), m_hint(std::move(shared_hint))
    {
    }
    QSize sizeHint() const override
    {
        // A default QSize is invalid (-1 by -1), so the first button asked does the measuring and
        // the others reuse its answer. This holds only while the buttons keep the same text, font
        // and style; one that differs would get the wrong size.
        if (!m_hint->isValid())
            *m_hint = QPushButton::sizeHint();
        return *m_hint;
    }

private:
    std::shared_ptr<QSize> m_hint;
};

// The argument goes straight into the style text, so it must be a colour written as a style sheet
// accepts it.
QString tool_button_style(const QString &background)
{
    return QStringLiteral("background-color: ") + background
        + QStringLiteral("; color: white; padding: 0 15px; border-radius: 4px; font-weight: bold;");
}

} // namespace

// The settings map and the piece list are kept by reference and pointer, so both must outlive the
// dialog. The table is filled last because populate_table() needs both the repaired map and the
// widgets that init_ui() creates.
EdgeManagerUI::EdgeManagerUI(Json &project_config, SaveCallback save_callback, QWidget *parent,
                             const PieceList *active_pieces, Prompts *prompts)
    : QDialog(parent), m_project_config(project_config), m_save_callback(std::move(save_callback)),
      m_active_pieces(active_pieces), m_prompts(prompts ? prompts : &default_prompts())
{
    // Both seams are called through the member at the moment of the click, so a replacement set
    // after construction takes effect.
    pick_color = [](const QColor &initial, QWidget *owner, const QString &title) {
        return QColorDialog::getColor(initial, owner, title);
    };
    // bounded() gives 0 up to bound - 1, which suits an index; the bound has to be above zero.
    random_index = [](int bound) { return int(QRandomGenerator::global()->bounded(bound)); };

    // Indexing an array, text or number by key throws, so a map of another type is replaced by an
    // empty object, and its old value is dropped.
    if (!m_project_config.is_object())
        m_project_config = Json::object();
    if (!m_project_config.contains("enchapes_config"))
        m_project_config["enchapes_config"] = Json::object();

    setWindowTitle(QStringLiteral("🎨 Administrador Global de Enchapes"));
    const double modal = METRICS.MODAL_WIDTH_LARGE;
    setMinimumSize(int(modal * 0.7), int(modal * 0.5));
    init_ui();
    populate_table();
}

// Looks the entry up anew and makes it an empty object if it is missing or of another type, so
// callers can iterate, clear and index without checks. Even a read through here can therefore
// change the settings map. The reference points into the map and lasts only as long as the entry
// does.
Json &EdgeManagerUI::catalogue()
{
    Json &entry = m_project_config["enchapes_config"];
    if (!entry.is_object())
        entry = Json::object();
    return entry;
}

void EdgeManagerUI::init_ui()
{
    auto *column = new QVBoxLayout(this);
    const int m = METRICS.MARGIN_BASE;
    column->setContentsMargins(m, m, m, m);
    column->setSpacing(METRICS.SPACING_BASE);

    auto *intro = new QLabel(QStringLiteral("Define el espesor matemático y el color con el que se dibujarán los "
                                            "cantos en los planos técnicos.\nLos nuevos cantos que ingreses en la "
                                            "tabla aparecerán aquí automáticamente."),
                             this);
    intro->setWordWrap(true);
    intro->setStyleSheet(QStringLiteral("color: #64748B; font-size: ") + METRICS.FONT_SIZE_BODY + QStringLiteral(";"));
    column->addWidget(intro);

    auto *tools = new QHBoxLayout;
    btn_add = new EmojiButton(QStringLiteral("➕ Nuevo Enchape Manual"), this);
    btn_add->setStyleSheet(tool_button_style(theme_text(C_VERDE_CLARO)));
    btn_purge = new EmojiButton(QStringLiteral("🧹 Limpiar No Usados"), this);
    btn_purge->setStyleSheet(tool_button_style(QStringLiteral("#EF4444")));
    for (QPushButton *button : {btn_add, btn_purge}) {
        button->setMinimumHeight(METRICS.BUTTON_HEIGHT);
        // Enter that ends a cell edit must not reach a button: it would add a row.
        button->setAutoDefault(false);
        tools->addWidget(button);
    }
    tools->addStretch();
    column->addLayout(tools);
    connect(btn_add, &QPushButton::clicked, this, &EdgeManagerUI::add_new_row);
    connect(btn_purge, &QPushButton::clicked, this, &EdgeManagerUI::purge_unused);

    table = new QTableWidget(0, 4, this);
    table->setHorizontalHeaderLabels({QStringLiteral("Código/Nombre"), QStringLiteral("Espesor (mm)"),
                                      QStringLiteral("Color Visual"), QStringLiteral("Acción")});
    QHeaderView *header = table->horizontalHeader();
    // The code column takes the spare width. The other three follow their contents, which makes
    // the header ask the cell widgets for their size hints; the shared hint of the delete buttons
    // pays off here.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 4; ++c)
        header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    header->setMinimumHeight(METRICS.HEADER_HEIGHT);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->setDefaultSectionSize(METRICS.TABLE_ROW_HEIGHT);
    const QString body = METRICS.FONT_SIZE_BODY;
    table->setStyleSheet(QStringLiteral("QTableWidget { border: 1px solid #E2E8F0; border-radius: 4px; "
                                        "gridline-color: #E2E8F0; font-size: ")
                         + body
                         + QStringLiteral("; } QHeaderView::section { background-color: #F8FAFC; padding: 0 5px; "
                                          "border: none; border-bottom: 1px solid #CBD5E1; font-weight: bold; "
                                          "font-size: ")
                         + body + QStringLiteral("; }"));
    column->addWidget(table);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    btn_cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    btn_save = new EmojiButton(QStringLiteral("💾 Guardar Cambios"), this);
    btn_save->setStyleSheet(tool_button_style(theme_text(C_VERDE_OSCURO)));
    for (QPushButton *button : {btn_cancel, btn_save}) {
        button->setMinimumHeight(METRICS.BUTTON_HEIGHT);
        button->setAutoDefault(false);
        bottom->addWidget(button);
    }
    column->addLayout(bottom);
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn_save, &QPushButton::clicked, this, &EdgeManagerUI::save_and_close);
}

// A null thickness shows as 1.0, the same default populate_table() uses for an entry with no
// thickness at all.
QString EdgeManagerUI::thickness_text(const Json &value)
{
    if (value.is_null())
        return QStringLiteral("1.0");
    return piece_value_text(value);
}

// Rebuilds all rows from the stored catalogue, so edits not yet saved are lost. Serials go on
// counting across a refill, so a deferred edit meant for an old row cannot land on a new one.
void EdgeManagerUI::populate_table()
{
    table->setRowCount(0);
    const Json &entries = catalogue();
    // Repainting is held back while rows are added, and must be switched on again after the loop
    // or the table stays frozen.
    table->setUpdatesEnabled(false);
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const Json &entry = *it;
        // Each entry starts from the defaults and overrides what it can. {"espesor_real": 0.45}
        // gives 0.45 with the grey #94A3B8; a bare 2 gives "2" with the same grey; a list or null
        // keeps 1.0 and grey. A colour that is not a text, or is empty, also ends as grey.
        Json thickness = 1.0;
        QString color;
        if (entry.is_object()) {
            if (const auto t = entry.find("espesor_real"); t != entry.end())
                thickness = *t;
            if (const auto c = entry.find("color"); c != entry.end() && c->is_string())
                color = QString::fromStdString(c->get<std::string>());
        } else if (entry.is_number() || entry.is_string()) {
            thickness = entry; // a bare thickness, as a report import may leave it
        }
        if (color.isEmpty())
            color = QStringLiteral("#94A3B8");
        _add_row_ui(QString::fromStdString(it.key()), thickness_text(thickness), color);
    }
    table->setUpdatesEnabled(true);
}

// Appends one row at the bottom and does not check whether the code is already there. Both the
// catalogue load and add_new_row() build their rows here, so the item roles and cell widgets that
// saving relies on are set up in one place.
void EdgeManagerUI::_add_row_ui(const QString &code, const QString &espesor, const QString &color_hex)
{
    const int row = table->rowCount();
    table->insertRow(row);
    auto *code_item = new QTableWidgetItem(code);
    code_item->setData(kPreviousCodeRole, code);
    // Incremented before use, so serials start at 1. An item without this role reads as 0 and
    // never matches a real row.
    code_item->setData(kSerialRole, ++m_next_serial);
    table->setItem(row, 0, code_item);
    auto *thickness_item = new QTableWidgetItem(espesor);
    thickness_item->setTextAlignment(Qt::AlignCenter);
    table->setItem(row, 1, thickness_item);

    // The container exists to give the button margins inside the cell. color_button() expects the
    // button to be the first item of this layout, so anything added before it would break saving.
    auto *container = new QWidget;
    auto *layout = new QHBoxLayout(container);
    const int side = int(METRICS.MARGIN_BASE * 0.25);
    const int top = int(METRICS.MARGIN_BASE * 0.1);
    layout->setContentsMargins(side, top, side, top);
    auto *color_button = new QPushButton(container);
    set_button_color(color_button, color_hex);
    color_button->setAutoDefault(false);
    // The handler captures the button, not the row number, which would be stale as soon as a row
    // above is deleted.
    connect(color_button, &QPushButton::clicked, this, [this, color_button] { _choose_color(color_button); });
    layout->addWidget(color_button);
    table->setCellWidget(row, 2, container);

    auto *delete_button = new RowDeleteButton(QStringLiteral("🗑"), m_delete_hint);
    delete_button->setStyleSheet(QStringLiteral("color: #EF4444; font-weight: bold; border: none; font-size: ")
                                 + METRICS.FONT_SIZE_H2 + QStringLiteral(";"));
    delete_button->setCursor(Qt::PointingHandCursor);
    delete_button->setAutoDefault(false);
    connect(delete_button, &QPushButton::clicked, this, [this, delete_button] { _delete_row_safely(delete_button); });
    table->setCellWidget(row, 3, delete_button);
}

// The property hex_val is the row's real colour value; _choose_color() and save_and_close() read
// it, never the padded caption. Colour changes must go through here so that property, caption and
// style stay in step.
void EdgeManagerUI::set_button_color(QPushButton *button, const QString &hex)
{
    button->setProperty("hex_val", hex);
    button->setText(QStringLiteral("  ") + hex + QStringLiteral("  "));
    button->setStyleSheet(QStringLiteral("background-color: ") + hex + QStringLiteral("; color: ")
                          + (_is_light(hex) ? QStringLiteral("#000000") : QStringLiteral("#FFFFFF"))
                          + QStringLiteral("; border: 1px solid #CBD5E1; border-radius: 4px; font-weight: bold;"));
}

// Gives null instead of failing when the cell, its layout or the button is absent;
// save_and_close() then skips the row.
QPushButton *EdgeManagerUI::color_button(int row) const
{
    QWidget *container = table->cellWidget(row, 2);
    if (!container || !container->layout() || !container->layout()->itemAt(0))
        return nullptr;
    return qobject_cast<QPushButton *>(container->layout()->itemAt(0)->widget());
}

// Decides between black and white caption text by weighted brightness, with green counting most.
// #94A3B8 gives (44.3 + 95.7 + 21.0) / 255 = 0.63, so it is light and gets black text; #3B82F6
// gives 0.48 and gets white. Anything but six hexadecimal digits, such as #FFF or a colour name,
// counts as dark.
bool EdgeManagerUI::_is_light(const QString &hex_color)
{
    QString hex = hex_color;
    while (hex.startsWith(u'#'))
        hex.remove(0, 1);
    if (hex.size() != 6)
        return false;
    int channel[3];
    for (int i = 0; i < 3; ++i) {
        const QString pair = hex.mid(i * 2, 2);
        // toInt would take a sign or blanks; a pair must be two hexadecimal digits.
        for (QChar c : pair) {
            if (c.unicode() >= 128 || !std::isxdigit(int(c.unicode())))
                return false;
        }
        channel[i] = pair.toInt(nullptr, 16);
    }
    return (0.299 * channel[0] + 0.587 * channel[1] + 0.114 * channel[2]) / 255.0 > 0.5;
}

// Returns -1 when the row has been removed since its serial was handed out, so callers must test
// the result before using it.
int EdgeManagerUI::row_of_serial(qint64 serial) const
{
    for (int r = 0; r < table->rowCount(); ++r) {
        const QTableWidgetItem *item = table->item(r, 0);
        if (item && item->data(kSerialRole).toLongLong() == serial)
            return r;
    }
    return -1;
}

// Adds a row under the placeholder code with a random palette colour, then opens its code cell for
// typing. The placeholder is also what lets save_and_close() tell that a new row was not renamed
// from a real code.
void EdgeManagerUI::add_new_row()
{
    const QLatin1String color = PALETA[size_t(random_index(int(PALETA.size())))];
    _add_row_ui(QLatin1String(NUEVO_CANTO), QStringLiteral("1.0"), QString(color));
    const int row = table->rowCount() - 1;
    table->scrollToBottom();
    table->setCurrentItem(table->item(row, 0));
    table->setFocus();
    // _add_row_ui() has just advanced the counter, so it equals the new row's serial. It is copied
    // because further rows may be added before the timer fires.
    const qint64 serial = m_next_serial;
    // With the dialog as context object, the timer's call is dropped if the dialog is destroyed
    // first.
    QTimer::singleShot(50, this, [this, serial] {
        // The row may have been deleted meanwhile: look for it again.
        const int now = row_of_serial(serial);
        if (now >= 0)
            table->editItem(table->item(now, 0));
    });
}

void EdgeManagerUI::_delete_row_safely(QPushButton *button)
{
    for (int r = 0; r < table->rowCount(); ++r) {
        // The button itself identifies the row, whatever its present index. The loop ends at the
        // removal, because the indexes have shifted and the button goes with its row.
        if (table->cellWidget(r, 3) == button) {
            table->removeRow(r);
            return;
        }
    }
}

// Removes the rows whose code no piece uses on any of its four sides. Codes are compared trimmed
// but case-sensitively, and against the text now in the cell, so a row renamed in this session
// counts as unused until pieces carry the new name. With no pieces, every row that has a code
// goes. Cancelling still brings everything back, as the catalogue is not touched.
void EdgeManagerUI::purge_unused()
{
    QSet<QString> used;
    if (m_active_pieces) {
        for (const auto &piece : *m_active_pieces) {
            if (!piece)
                continue;
            for (const QString *code : {&piece->l1, &piece->l2, &piece->a1, &piece->a2}) {
                const QString trimmed = code->trimmed();
                if (!trimmed.isEmpty())
                    used.insert(trimmed);
            }
        }
    }
    table->setUpdatesEnabled(false);
    // Goes from the bottom up: removing row 2 moves row 3 into its place, and that one has already
    // been examined. Going down would skip it.
    for (int r = table->rowCount() - 1; r >= 0; --r) {
        const QTableWidgetItem *item = table->item(r, 0);
        if (!item)
            continue;
        const QString code = item->text().trimmed();
        // Rows with a blank code stay, so one still being filled in is not swept away; saving
        // ignores them.
        if (!code.isEmpty() && !used.contains(code))
            table->removeRow(r);
    }
    table->setUpdatesEnabled(true);
}

void EdgeManagerUI::_choose_color(QPushButton *button)
{
    const QColor chosen =
        pick_color(QColor(button->property("hex_val").toString()), this, QStringLiteral("Seleccionar Color del Canto"));
    // An invalid colour means the user cancelled, and the button keeps its old one.
    if (!chosen.isValid())
        return;
    // HexRgb drops any transparency and yields # with six digits, the form _is_light() can judge.
    set_button_color(button, chosen.name(QColor::HexRgb).toUpper());
}

// Collects all rows into a separate object first, so a refused thickness returns with both
// catalogue and dialog unchanged. Only when each row has passed does it replace the stored
// entries, call back and close.
void EdgeManagerUI::save_and_close()
{
    Json fresh = Json::object();
    Json renames = Json::object();
    for (int r = 0; r < table->rowCount(); ++r) {
        const QTableWidgetItem *code_item = table->item(r, 0);
        const QTableWidgetItem *thickness_item = table->item(r, 1);
        const QPushButton *button = color_button(r);
        if (!code_item || !thickness_item || !button)
            continue;
        const QString code = code_item->text().trimmed();
        if (code.isEmpty())
            continue;
        // Text that is no number, infinities and NaN are refused here, and negatives just below;
        // zero passes.
        const std::optional<double> thickness = numbers::parse_float(thickness_item->text().trimmed());
        if (!thickness || !std::isfinite(*thickness)) {
            m_prompts->warning(this, QStringLiteral("Error de Validación"),
                               QStringLiteral("El espesor para '") + code
                                   + QStringLiteral("' debe ser numérico (ej: 1.5)."));
            return;
        }
        if (*thickness < 0) {
            m_prompts->warning(this, QStringLiteral("Error de Validación"),
                               QStringLiteral("El espesor para '") + code + QStringLiteral("' no puede ser negativo."));
            return;
        }
        // Records old code to new code, so a row loaded as "A" and saved as "B" adds {"A": "B"}.
        // Rows born from the placeholder are left out, as no stored entry stood behind them.
        const QString previous = code_item->data(kPreviousCodeRole).toString();
        if (!previous.isEmpty() && previous != QLatin1String(NUEVO_CANTO) && previous != code)
            renames[previous.toStdString()] = code.toStdString();
        // An entry is written anew with just these two keys. If two rows carry the same code, the
        // lower one wins.
        fresh[code.toStdString()] =
            Json{{"espesor_real", *thickness}, {"color", button->property("hex_val").toString().toStdString()}};
    }
    // The object is emptied and refilled in place, so a reference held elsewhere to the catalogue
    // object itself still sees the new contents.
    Json &target = catalogue();
    target.clear();
    for (auto it = fresh.begin(); it != fresh.end(); ++it)
        target[it.key()] = std::move(it.value());

    // The callback runs after the catalogue is updated and before the dialog closes, so it can
    // read the new entries. An empty std::function would throw when called, hence the inner tests;
    // the monostate case matches neither branch.
    if (const auto *with_renames = std::get_if<std::function<void(const EdgeRenames &)>>(&m_save_callback)) {
        if (*with_renames)
            (*with_renames)(renames);
    } else if (const auto *plain = std::get_if<std::function<void()>>(&m_save_callback)) {
        if (*plain)
            (*plain)();
    }
    accept();
}
