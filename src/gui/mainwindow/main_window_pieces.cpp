// Adding, editing and deleting pieces: the window opens the editor, registers
// new edge-band codes and hands each change to the controller as a signal.
#include "gui/mainwindow/main_window.h"

#include "base/cutlist/pieza.h"
#include "base/cutlist/edge_palette.h"
#include "gui/editor/piece_editor_drawer.h"
#include "gui/mainwindow/prompts.h"
#include "gui/mainwindow/zq_table.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace {

// Tells whether an edge text stands for "no band". Spaces around it are ignored, so " - " is
// blank, but the comparison is otherwise exact: "0.5" and "none" count as real codes.
bool is_blank_code(const std::string &code)
{
    const QString trimmed = QString::fromStdString(code).trimmed();
    return trimmed.isEmpty() || trimmed == QStringLiteral("-") || trimmed == QStringLiteral("0")
        || trimmed == QStringLiteral("None");
}

// Repaints the grid again when it leaves scope, also when a receiver throws.
class UpdatesSuspended
{
public:
    explicit UpdatesSuspended(QWidget *widget) : m_widget(widget) { m_widget->setUpdatesEnabled(false); }
    // Turns painting on whatever the state was before, so two of these must not be nested on one
    // widget: the inner one would end the pause early. The widget has to outlive the object.
    ~UpdatesSuspended() { m_widget->setUpdatesEnabled(true); }
    // A copy would turn painting back on when it died, while the first object still meant it to be
    // off.
    UpdatesSuspended(const UpdatesSuspended &) = delete;
    UpdatesSuspended &operator=(const UpdatesSuspended &) = delete;

private:
    QWidget *m_widget;
};

} // namespace

// The callback is optional; without it the editor gets an empty list.
QStringList MainWindow::editor_materials() const
{
    return on_get_materials ? on_get_materials() : QStringList();
}

// Joins the codes from the callback with the keys of the settings catalogue, so a code known to
// only one of them is still offered.
QStringList MainWindow::editor_edgebands() const
{
    QStringList edges = on_get_edgebands ? on_get_edgebands() : QStringList();
    const auto catalogue = project_config.find("enchapes_config");
    if (catalogue != project_config.end() && catalogue->is_object()) {
        for (auto it = catalogue->begin(); it != catalogue->end(); ++it)
            edges.append(QString::fromStdString(it.key()));
    }
    // Sorting comes first because std::unique only drops equal neighbours: B, A, B becomes A, B, B
    // and then A, B.
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    return edges;
}

void MainWindow::_open_add_piece()
{
    // Forgets the piece of an earlier edit. Row -1 below marks a new piece, and _on_drawer_saved()
    // reads it back as an add.
    m_editing_piece.reset();
    m_editing_live_piece = false;
    editor_drawer->open_drawer(-1, std::nullopt, editor_materials(), editor_edgebands());
}

void MainWindow::_open_edit_drawer(int row)
{
    // A negative row means there is nothing to edit, so the editor is closed instead.
    if (row < 0) {
        editor_drawer->close_drawer();
        return;
    }
    QStringList piece_data;
    m_editing_piece.reset();
    m_editing_live_piece = false;
    if (active_pieces_ref && row < int(active_pieces_ref->size()) && (*active_pieces_ref)[size_t(row)]) {
        const std::shared_ptr<Pieza> &piece = (*active_pieces_ref)[size_t(row)];
        piece_data = editor_row_from_piece(*piece);
        // Held weakly, so the window does not keep a deleted piece alive; a save can then notice
        // that it is gone.
        m_editing_piece = piece;
        m_editing_live_piece = true;
    } else {
        // No live list to read from: the displayed texts, blanks as empty.
        for (int c = 1; c < table->columnCount(); ++c) {
            // Column 0 is left out of the piece's texts. A cell without an item still adds an
            // empty text, so the later values keep their positions.
            const QTableWidgetItem *cell = table->item(row, c);
            const QString text = cell ? cell->text() : QString();
            piece_data.append(text == QStringLiteral("-") ? QString() : text);
        }
    }
    // Compared with the row the editor sends back, to recognise the save as belonging to this
    // opening.
    m_editing_row = row;
    editor_drawer->open_drawer(row, piece_data, editor_materials(), editor_edgebands());
}

// Finds the piece by identity, not by its values, so two equal pieces are not confused. Gives -1
// when the piece no longer exists, has left the list, or there is no list.
int MainWindow::current_row_of(const std::weak_ptr<Pieza> &piece) const
{
    const std::shared_ptr<Pieza> target = piece.lock();
    if (!target || !active_pieces_ref)
        return -1;
    const auto it = std::find(active_pieces_ref->begin(), active_pieces_ref->end(), target);
    return it == active_pieces_ref->end() ? -1 : int(it - active_pieces_ref->begin());
}

// Settles which row the save belongs to, then registers unknown edge codes, then emits. A piece
// opened at row 4 that now stands at row 3, after one above it was deleted, is updated at row 3.
void MainWindow::_on_drawer_saved(int row_idx, const PieceEditData &data_dict)
{
    int target_row = row_idx;
    if (row_idx != -1 && m_editing_live_piece && row_idx == m_editing_row) {
        // The grid may have been rebuilt while the editor was open: the save
        // belongs to the piece that was opened, wherever it stands now.
        target_row = current_row_of(m_editing_piece);
        if (target_row < 0) {
            m_prompts->warning(this, QStringLiteral("Aviso"),
                               QStringLiteral("La pieza que estaba editando ya no existe."));
            // Leaves before the catalogue is touched, so an edit to a vanished piece adds no codes
            // and emits nothing.
            return;
        }
    }

    // Creates the catalogue on first use, and replaces a value that is not an object, as the codes
    // are stored by key.
    if (!project_config.contains("enchapes_config") || !project_config["enchapes_config"].is_object())
        project_config["enchapes_config"] = Json::object();
    Json &catalogue = project_config["enchapes_config"];
    bool added = false;
    for (const char *key : {"l1", "l2", "a1", "a2"}) {
        // Starts empty for each side, so a missing or non-string value is skipped like a blank
        // one.
        std::string code;
        if (data_dict.is_object() && data_dict.contains(key) && data_dict[key].is_string())
            code = data_dict[key].get<std::string>();
        // A known code keeps its thickness and colour. This also covers one new code on two sides:
        // the second finds the entry the first has just made.
        if (code.empty() || is_blank_code(code) || catalogue.contains(code))
            continue;
        // bounded(n) gives 0 to n - 1, so the index stays inside the palette as long as the
        // palette is not empty.
        const QLatin1String color = PALETA[size_t(QRandomGenerator::global()->bounded(int(PALETA.size())))];
        // A new code starts with a thickness of 1.0 and the drawn colour. The colour is copied
        // with its length, as a QLatin1String need not end in a null character.
        catalogue[code] = Json{{"espesor_real", 1.0}, {"color", std::string(color.data(), size_t(color.size()))}};
        added = true;
    }
    // One write covers up to four new codes, and it comes before the signals, so receivers find
    // the codes already registered.
    if (added)
        save_project_config_now();

    // Tests row_idx, the editor's own answer, because only that tells an add from an update.
    if (row_idx == -1)
        emit sig_add_pieza(data_dict);
    else
        emit sig_update_pieza(target_row, data_dict);
}

void MainWindow::_delete_selected_piece()
{
    // Works on the ticked rows, not on the highlighted one.
    const QList<int> rows = table->get_checked_rows();
    if (rows.isEmpty()) {
        m_prompts->information(this, QStringLiteral("Eliminar"),
                               QStringLiteral("Por favor, marque (✔) al menos una pieza para eliminar."));
        return;
    }
    const int answer = m_prompts->question(this, QStringLiteral("Eliminar Pieza"),
                                           QStringLiteral("¿Está seguro que desea eliminar ")
                                               + QString::number(rows.size()) + QStringLiteral(" pieza(s)?"),
                                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // No is the default button, and anything other than Yes leaves the pieces alone.
    if (answer != QMessageBox::Yes)
        return;
    const UpdatesSuspended suspended(table);
    // Goes from the last row to the first, because deleting a row moves up those below it. With 1,
    // 3 and 5 ticked, 5 goes first and leaves 1 and 3 valid; going forward, 3 would already name
    // another piece. This relies on get_checked_rows() listing rows in ascending order.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        emit sig_delete_pieza(*it);
}
