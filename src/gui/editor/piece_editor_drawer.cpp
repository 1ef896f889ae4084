/*
 * Turns one table row of texts into the editor's controls and JSON maps, and turns them back into
 * one keyed record on save. Opening fills the pickers, loads the row, selects the band tool,
 * redraws the preview and then starts the slide; saving reads the controls and maps, emits `saved`
 * and closes. The band, groove and hinge maps are the state shared with the click handlers and the
 * preview, so they are filled before the preview is drawn. One animation serves both slides and is
 * stopped and set up anew for each run.
 */
#include "gui/editor/piece_editor_drawer.h"

#include "base/core/numbers.h"
#include "gui/editor/interactive_piece_view.h"

#include <QComboBox>
#include <QEasingCurve>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// The order carries meaning: load_row reads side i from row position P_L1 + i, and save_data
// treats indexes 0 and 1, and 2 and 3, as the pairs of opposite sides.
const char *const kBandSides[] = {"L1", "L2", "A1", "A2"};

// PieceRow positions read by the loader.
enum RowPos {
    P_MAT = 0,
    P_CANT = 1,
    P_L = 2,
    P_A = 3,
    P_V = 6,
    P_L1 = 7,
    // P_L1 starts a run of four band codes, positions 7 to 10, reached as P_L1 + i; P_RD, P_RP and
    // P_RE must stay adjacent too, since the groove loop reads P_RD + i.
    P_BL = 11,
    P_BC = 12,
    P_RL = 13,
    P_RD = 14,
    P_RP = 15,
    P_RE = 16,
    P_CORTE = 17,
    P_ETIQ = 18
};

// A PieceRow text that names something: neither empty nor the table's "-".
bool names_something(const QString &text)
{
    return !text.isEmpty() && text != QLatin1String("-");
}

// Builds 19 fields so that the last position, P_ETIQ = 18, exists. The groove side stays empty, so
// load_row takes the groove measures from default_ranura() and not from this row.
QStringList new_piece_row()
{
    QStringList row;
    for (int i = 0; i < 19; ++i)
        row << QString();
    row[P_CANT] = QStringLiteral("1");
    row[P_V] = QStringLiteral("LARGO");
    row[P_RD] = QStringLiteral("18");
    row[P_RP] = QStringLiteral("8");
    row[P_RE] = QStringLiteral("4");
    return row;
}

std::string to_std(const QString &s)
{
    return s.toStdString();
}

// A missing key, a null or a number gives an empty text, which is how a null "side" comes to mean
// no side.
QString text_of(const Json &map, const char *key)
{
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string())
        return QString();
    return QString::fromStdString(it->get<std::string>());
}

// Sets the text without running the textChanged handlers, which would otherwise act on a row that
// is only partly loaded.
void set_blocked(QLineEdit *input, const QString &text)
{
    const QSignalBlocker blocker(input);
    input->setText(text);
}

// Stored hinge and groove sides: L1 as L2, A1 as A2.
QString stored_side(const QString &side)
{
    if (side == QLatin1String("L1"))
        return QStringLiteral("L2");
    if (side == QLatin1String("A1"))
        return QStringLiteral("A2");
    // L2, A2 and the empty text for no side pass through unchanged.
    return side;
}

} // namespace

PieceEditorDrawer::PieceEditorDrawer(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("EditorDrawer"));
    // Fixing the width sets minimum and maximum to 0, so the drawer starts closed and takes no
    // room beside the table.
    setFixedWidth(0);
    setMaximumWidth(0);
    cantos = Json{{"L1", 0}, {"L2", 0}, {"A1", 0}, {"A2", 0}};
    canto_mats = Json{{"L1", ""}, {"L2", ""}, {"A1", ""}, {"A2", ""}};
    ranura = default_ranura();
    bisagra = default_bisagra();
    anim = new QPropertyAnimation(this, "maximumWidth", this);
    // The minimum follows the slide, so the drawer gets the width it is given
    // and the table beside it gives way (it would keep its own width otherwise).
    // Only while it runs: setting up the next run moves the value too.
    connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (anim->state() == QAbstractAnimation::Running)
            setMinimumWidth(value.toInt());
    });
    init_ui();
}

Json PieceEditorDrawer::default_ranura()
{
    // The measures are texts because text_of() reads nothing else and they go straight into line
    // edits.
    return Json{{"side", nullptr}, {"dist", "18"}, {"prof", "8"}, {"esp", "4"}};
}

Json PieceEditorDrawer::default_bisagra()
{
    return Json{{"side", nullptr}, {"cant", 0}};
}

const std::array<const char *, 17> &PieceEditorDrawer::edit_data_keys()
{
    // The order must match the `values` array in save_data, which is paired with it by index. Row
    // positions 4 and 5 have no key, hence 17 keys for 19 positions.
    static const std::array<const char *, 17> keys = {"mat", "cant", "l",  "a",  "v",  "l1", "l2",    "a1",  "a2",
                                                      "bl",  "bc",   "rl", "rd", "rp", "re", "corte", "etiq"};
    return keys;
}

void PieceEditorDrawer::set_catalogue_source(std::function<const Json *()> source)
{
    m_catalogue_source = std::move(source);
}

const Json *PieceEditorDrawer::catalogue() const
{
    // Calling an empty std::function throws, so an unset source is answered with null, meaning no
    // catalogue.
    return m_catalogue_source ? m_catalogue_source() : nullptr;
}

// ---- loading ---------------------------------------------------------------

void PieceEditorDrawer::open_drawer(int row_idx, const std::optional<QStringList> &piece_data,
                                    const std::optional<QStringList> &new_mats,
                                    const std::optional<QStringList> &new_edges)
{
    m_row_idx = row_idx;
    mats = new_mats.value_or(QStringList());
    edges = new_edges.value_or(QStringList());
    cb_mat->clear();
    cb_mat->addItems(mats);
    cb_canto_mat->clear();
    cb_canto_mat->addItems(edges);
    if (!edges.isEmpty())
        cb_canto_mat->setCurrentIndex(0);

    // A missing row and an empty one both mean a new piece, whatever `row_idx` says; the index is
    // just kept and handed back by `saved`.
    const bool editing = piece_data && !piece_data->isEmpty();
    lbl_title->setText(editing ? QStringLiteral("Editar Pieza") : QStringLiteral("Añadir Nueva Pieza"));
    load_row(editing ? *piece_data : new_piece_row());

    // setChecked() does not emit the group's buttonClicked, so the tool change is run by hand on
    // the next line.
    btn_t_canto->setChecked(true);
    _tool_changed(btn_t_canto);
    _refresh_viewer();

    // An open drawer only swaps its contents; sliding again would serve nothing.
    if (m_is_open)
        return;
    anim->stop();
    // Drops the handler close_drawer() attached. Reopening during the closing slide would
    // otherwise end with that handler folding the drawer to 0.
    QObject::disconnect(anim, &QPropertyAnimation::finished, nullptr, nullptr);
    anim->setDuration(300);
    // Starts from the present width, so a reversal in mid-slide does not jump.
    anim->setStartValue(width());
    anim->setEndValue(open_width());
    anim->setEasingCurve(QEasingCurve::OutCubic);
    setMinimumWidth(0);
    anim->start();
    m_is_open = true;
}

void PieceEditorDrawer::load_row(const QStringList &row)
{
    // value() gives an empty text past the end, so a row shorter than 19 fields loads as if the
    // rest were blank.
    const QString mat = row.value(P_MAT);
    cb_mat->setCurrentText(mat == QLatin1String("-") ? QString() : mat);
    inp_cant->setText(row.value(P_CANT));
    set_blocked(inp_largo, row.value(P_L));
    set_blocked(inp_ancho, row.value(P_A));
    const QString grain = row.value(P_V).toUpper();
    btn_veta->setChecked(grain == QLatin1String("LARGO") || grain == QLatin1String("ANCHO")
                         || grain == QLatin1String("SI"));

    for (int i = 0; i < 4; ++i) {
        const QString code = row.value(P_L1 + i);
        const bool banded = names_something(code);
        cantos[kBandSides[i]] = banded ? 1 : 0;
        canto_mats[kBandSides[i]] = banded ? to_std(code) : std::string();
    }

    const QString hinge_side = row.value(P_BL);
    // Reset first, so a row without hinges does not keep those of the row loaded before.
    bisagra = default_bisagra();
    if (names_something(hinge_side)) {
        const QString count = row.value(P_BC);
        bisagra["side"] = to_std(hinge_side);
        // A count that is not a whole number (the table's "-" included) opens as 2.
        bisagra["cant"] = numbers::parse_int(count).value_or(2);
    }
    set_blocked(inp_bis_cant, QString::number(bisagra["cant"].get<long long>()));
    show_side(lbl_bis_side, bisagra);

    const QString groove_side = row.value(P_RL);
    ranura = default_ranura();
    if (names_something(groove_side)) {
        ranura["side"] = to_std(groove_side);
        const char *keys[] = {"dist", "prof", "esp"};
        for (int i = 0; i < 3; ++i) {
            const QString value = row.value(P_RD + i);
            // An empty measure keeps its default: "20" followed by two empty fields loads as 20, 8
            // and 4.
            if (!value.isEmpty())
                ranura[keys[i]] = to_std(value);
        }
    }
    set_blocked(inp_ran_dist, text_of(ranura, "dist"));
    set_blocked(inp_ran_prof, text_of(ranura, "prof"));
    set_blocked(inp_ran_esp, text_of(ranura, "esp"));
    show_side(lbl_ran_side, ranura);

    load_special_cut(row.value(P_CORTE));
    inp_etiq->setText(row.value(P_ETIQ));
}

void PieceEditorDrawer::load_special_cut(const QString &text)
{
    // Matches a run of tags at the start only: "[MEC-3] [MEC-12] Bisagrado" becomes "Bisagrado",
    // while a tag further on stays in the text.
    static const QRegularExpression tags(QStringLiteral("^\\[MEC-\\d+\\]\\s*(?:\\[MEC-\\d+\\]\\s*)*"));
    QString rest;
    const bool special = names_something(text);
    if (special) {
        rest = text;
        rest.remove(tags);
        rest = rest.trimmed();
    }
    // The switch first: turning it on may fill in its automatic text, which the
    // row's own description then replaces.
    btn_corte->setChecked(special);
    inp_corte_desc->setText(rest);
    const bool printed = special && rest.contains(QLatin1String("Bisagrado"));
    // Loading must not trigger _activar_impresion_bisagra. The block also silences the switch's
    // own SI/NO handler, so the text is set by hand below.
    const QSignalBlocker blocker(btn_imprimir_bisagra);
    btn_imprimir_bisagra->setChecked(printed);
    btn_imprimir_bisagra->setText(printed ? QStringLiteral("SI") : QStringLiteral("NO"));
}

void PieceEditorDrawer::show_side(QLabel *label, const Json &block)
{
    const QString side = text_of(block, "side");
    label->setText(QStringLiteral("Lado Activo: ") + (side.isEmpty() ? QStringLiteral("Ninguno") : side));
}

// ---- saving ----------------------------------------------------------------

void PieceEditorDrawer::save_data()
{
    // A side gives a code only if it is switched on in `cantos`; the swaps below work on this copy
    // and leave the maps alone.
    QString band[4];
    for (int i = 0; i < 4; ++i)
        band[i] = cantos[kBandSides[i]] != 0 ? text_of(canto_mats, kBandSides[i]) : QString();
    // A single band on a side pair is stored on L1 (A1).
    for (int first : {0, 2}) {
        // With L1 empty and "X" on L2, the pair leaves as "X" and empty. Two bands, or one already
        // on the first side, stay put.
        if (!band[first + 1].isEmpty() && band[first].isEmpty())
            std::swap(band[first], band[first + 1]);
    }
    const QString hinge_side = stored_side(text_of(bisagra, "side"));
    const QString groove_side = stored_side(text_of(ranura, "side"));
    const bool grooved = !groove_side.isEmpty();
    const Json &count = bisagra["cant"];
    const QString hinge_count =
        count.is_number_integer() ? QString::number(count.get<long long>()) : QString::fromStdString(count.dump());

    // Listed in the order of edit_data_keys(). Without a side, the hinge count and groove measures
    // leave empty even though their inputs still show numbers.
    const QString values[] = {cb_mat->currentText(),
                              inp_cant->text(),
                              inp_largo->text(),
                              inp_ancho->text(),
                              btn_veta->isChecked() ? QStringLiteral("LARGO") : QString(),
                              band[0],
                              band[1],
                              band[2],
                              band[3],
                              hinge_side,
                              hinge_side.isEmpty() ? QString() : hinge_count,
                              groove_side,
                              grooved ? inp_ran_dist->text() : QString(),
                              grooved ? inp_ran_prof->text() : QString(),
                              grooved ? inp_ran_esp->text() : QString(),
                              btn_corte->isChecked() ? inp_corte_desc->text() : QString(),
                              inp_etiq->text()};
    PieceEditData data = Json::object();
    for (size_t k = 0; k < edit_data_keys().size(); ++k)
        data[edit_data_keys()[k]] = to_std(values[k]);
    // Emitted before closing, so directly connected receivers run before `closed` is emitted.
    emit saved(m_row_idx, data);
    close_drawer();
}

// ---- slide -------------------------------------------------------------------

int PieceEditorDrawer::open_width()
{
    // 420, or more where the controls of this density tier need more: every
    // control whole, since the scroll area never scrolls sideways.
    ensurePolished();
    // Takes the widest of the scrolled content, header and footer. Content needing 400 with a 14
    // pixel bar and no frame or margins makes 414, so 420 wins; content needing 450 gives 464.
    QWidget *content = m_scroll->widget();
    // The scroll bar is counted even while hidden, because it appears as soon as the content is
    // too tall and would then take width from the controls.
    const int scrolled = content->minimumSizeHint().width() + m_scroll->verticalScrollBar()->sizeHint().width()
        + 2 * m_scroll->frameWidth();
    int needed = std::max(scrolled, m_header->minimumSizeHint().width());
    needed = std::max(needed, m_footer->minimumSizeHint().width());
    const QMargins margins = contentsMargins();
    return std::max(OPEN_WIDTH, needed + margins.left() + margins.right());
}

void PieceEditorDrawer::close_drawer()
{
    // A second call does nothing, so `closed` is emitted once per opening.
    if (!m_is_open)
        return;
    anim->stop();
    QObject::disconnect(anim, &QPropertyAnimation::finished, nullptr, nullptr);
    anim->setDuration(250);
    anim->setStartValue(width());
    anim->setEndValue(0);
    anim->setEasingCurve(QEasingCurve::InCubic);
    // Attached anew on each close, after the disconnect above, so handlers do not pile up.
    connect(anim, &QPropertyAnimation::finished, this, [this] { setFixedWidth(0); });
    anim->start();
    m_is_open = false;
    // Sent as the slide starts, with is_open() already false, not when the drawer has reached
    // width 0.
    emit closed();
}

// ---- catalogue changes -------------------------------------------------------

void PieceEditorDrawer::on_catalogue_changed(const EdgeRenames &renames)
{
    // A code with no entry, or whose entry is not a text, keeps its name.
    auto renamed = [&renames](const QString &code) {
        if (!renames.is_object())
            return code;
        const auto it = renames.find(to_std(code));
        return it != renames.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : code;
    };
    for (const char *side : kBandSides)
        canto_mats[side] = to_std(renamed(text_of(canto_mats, side)));

    // Two codes that now share a name are listed once, at the first one's place: A, B, C with B
    // renamed to C gives A, C.
    QStringList new_edges;
    for (const QString &code : std::as_const(edges)) {
        const QString name = renamed(code);
        if (!new_edges.contains(name))
            new_edges << name;
    }
    // Read before the list is cleared, since clear() also empties the text.
    const QString current = renamed(cb_canto_mat->currentText());
    edges = new_edges;
    {
        // Holds back the colour handler while the list is emptied and refilled; it is called once
        // below with the final text.
        const QSignalBlocker blocker(cb_canto_mat);
        cb_canto_mat->clear();
        cb_canto_mat->addItems(edges);
        cb_canto_mat->setCurrentText(current);
    }
    _update_color_box(cb_canto_mat->currentText());
    _refresh_viewer();
}
