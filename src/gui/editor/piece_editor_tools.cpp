// The three tools of the piece editor (edge bands, groove, hinges), the
// handlers of their inputs, the hinge-print switch and the preview refresh.
#include "gui/editor/piece_editor_drawer.h"

#include "base/core/numbers.h"
#include "base/cutlist/pieza.h"
#include "gui/editor/interactive_piece_view.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>

namespace {

// A missing key, a null and a value that isn't a string all come back as an empty QString, so
// callers can test for "no side chosen" with isEmpty() alone.
QString side_text(const Json &block)
{
    const auto it = block.find("side");
    return it != block.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Clearing stores a JSON null instead of erasing the key, and side_text reads that null back as
// empty.
void set_side(Json &block, const QString &side)
{
    block["side"] = side.isEmpty() ? Json(nullptr) : Json(side.toStdString());
}

} // namespace

// The tool string and the stack page are set together: _handle_edge_click branches on the string
// while the page shows the matching inputs. A button that is none of the three leaves both as they
// were.
void PieceEditorDrawer::_tool_changed(QAbstractButton *button)
{
    if (button == btn_t_canto) {
        current_tool = QStringLiteral("CANTO");
        stack->setCurrentIndex(0);
    } else if (button == btn_t_ranura) {
        current_tool = QStringLiteral("RANURA");
        stack->setCurrentIndex(1);
    } else if (button == btn_t_bisagra) {
        current_tool = QStringLiteral("BISAGRA");
        stack->setCurrentIndex(2);
    }
    _update_toolbar_styles();
}

// Each click toggles the active tool on one side. Bands are kept per side, so several can be on at
// once, while ranura and bisagra each hold a single side: clicking another side moves them there,
// and clicking the same side again clears them.
void PieceEditorDrawer::_handle_edge_click(const QString &side)
{
    const std::string key = side.toStdString();
    if (current_tool == QLatin1String("CANTO")) {
        // A side without an entry in cantos only redraws; this check also stops the indexing below
        // from adding one.
        if (!cantos.contains(key)) {
            _refresh_viewer();
            return;
        }
        if (cantos[key] != 0) {
            // A banded side always loses its band, whatever the picker shows.
            cantos[key] = 0;
            canto_mats[key] = "";
        } else {
            const QString code = cb_canto_mat->currentText().trimmed();
            cantos[key] = 1;
            canto_mats[key] = code.isEmpty() ? std::string("Canto Genérico") : code.toStdString();
        }
    } else if (current_tool == QLatin1String("RANURA")) {
        if (side_text(ranura) == side) {
            set_side(ranura, QString());
        } else {
            set_side(ranura, side);
            // What the inputs show is what will be saved: the preview draws the same.
            ranura["dist"] = inp_ran_dist->text().toStdString();
            ranura["prof"] = inp_ran_prof->text().toStdString();
            ranura["esp"] = inp_ran_esp->text().toStdString();
        }
        lbl_ran_side->setText(QStringLiteral("Lado Activo: ")
                              + (side_text(ranura).isEmpty() ? QStringLiteral("Ninguno") : side_text(ranura)));
    } else if (current_tool == QLatin1String("BISAGRA")) {
        if (side_text(bisagra) == side) {
            set_side(bisagra, QString());
            bisagra["cant"] = 0;
            // The blocker lasts until the end of this branch and keeps this write from being
            // reported as a change of the field.
            const QSignalBlocker blocker(inp_bis_cant);
            inp_bis_cant->setText(QStringLiteral("0"));
        } else {
            set_side(bisagra, side);
            _recalc_hinges(side);
        }
        lbl_bis_side->setText(QStringLiteral("Lado Activo: ")
                              + (side_text(bisagra).isEmpty() ? QStringLiteral("Ninguno") : side_text(bisagra)));
    }
    _refresh_viewer();
}

// The limits are exclusive: 899 gives 2, 900 gives 3, 1600 gives 4 and 2000 gives 5. A length of 0
// also gives 2.
int PieceEditorDrawer::hinge_count_for(double d)
{
    if (d < 900)
        return 2;
    if (d < 1600)
        return 3;
    if (d < 2000)
        return 4;
    return 5;
}

// Any side other than L1 or L2 is measured by inp_ancho. Unreadable text counts as 0, which
// hinge_count_for turns into 2 hinges.
double PieceEditorDrawer::side_length(const QString &side) const
{
    const bool along_length = side == QLatin1String("L1") || side == QLatin1String("L2");
    // Read as the engine reads a size: a decimal comma is a decimal point.
    return read_dimension((along_length ? inp_largo : inp_ancho)->text()).value_or(0.0);
}

// Replaces whatever count was there, including one typed by hand, and keeps the block and its
// field in step.
void PieceEditorDrawer::_recalc_hinges(const QString &side)
{
    const int count = hinge_count_for(side_length(side));
    bisagra["cant"] = count;
    const QSignalBlocker blocker(inp_bis_cant);
    inp_bis_cant->setText(QString::number(count));
}

void PieceEditorDrawer::_on_dim_changed()
{
    // A hinged side is recounted on every size change: with L1 active, a largo going from 850 to
    // 1700 takes the count from 2 to 4.
    const QString side = side_text(bisagra);
    if (!side.isEmpty())
        _recalc_hinges(side);
    _refresh_viewer();
}

void PieceEditorDrawer::_update_bisagra_vals()
{
    if (side_text(bisagra).isEmpty())
        return;
    // Text that isn't an integer stores 2 in the block, while the field keeps what was typed.
    bisagra["cant"] = numbers::parse_int(inp_bis_cant->text()).value_or(2);
    _refresh_viewer();
}

void PieceEditorDrawer::_update_ranura_vals()
{
    // Values typed while no side is active aren't stored here; _handle_edge_click copies all three
    // fields when a side is chosen.
    if (side_text(ranura).isEmpty())
        return;
    ranura["dist"] = inp_ran_dist->text().toStdString();
    ranura["prof"] = inp_ran_prof->text().toStdString();
    ranura["esp"] = inp_ran_esp->text().toStdString();
    _refresh_viewer();
}

void PieceEditorDrawer::_activar_impresion_bisagra(bool checked)
{
    const QString mark = QStringLiteral("Bisagrado");
    QString text = inp_corte_desc->text().trimmed();
    // This is the filler text that _update_btn_corte writes, so it counts as no description: the
    // result is "Bisagrado", not "Corte Especial + Bisagrado".
    if (text == QLatin1String("Corte Especial"))
        text.clear();
    if (checked) {
        if (text.contains(mark))
            return;
        // The description first, so the switch finds it and adds no text of its own.
        inp_corte_desc->setText(text.isEmpty() ? mark : text + QStringLiteral(" + ") + mark);
        btn_corte->setChecked(true);
        return;
    }
    if (!text.contains(mark))
        return;
    // The forms with a separator go first, or a stray " + " would stay behind: "Ranura +
    // Bisagrado" leaves "Ranura", and "Bisagrado + Ranura" leaves the same. The bare mark is
    // removed last, for when it stood alone.
    text.remove(QStringLiteral(" + Bisagrado"));
    text.remove(QStringLiteral("Bisagrado + "));
    text.remove(mark);
    text = text.trimmed();
    if (!text.isEmpty()) {
        inp_corte_desc->setText(text);
    } else {
        btn_corte->setChecked(false);
        inp_corte_desc->setText(QString());
    }
}

void PieceEditorDrawer::_update_color_box(const QString &text)
{
    const QString color = get_material_color(text, catalogue());
    lbl_color_box->setStyleSheet(QStringLiteral("background-color: ") + color
                                 + QStringLiteral("; border-radius: 4px; border: 1px solid #D1D5DB;"));
}

void PieceEditorDrawer::_refresh_viewer()
{
    // An empty field is a readable 0, whereas text that read_dimension can't read gives no value.
    auto read = [](const QString &text) -> std::optional<double> {
        if (text.isEmpty())
            return 0.0;
        return read_dimension(text);
    };
    const std::optional<double> largo = read(inp_largo->text());
    const std::optional<double> ancho = read(inp_ancho->text());
    // One unreadable size zeroes both: "abc" by 600 is drawn as 0 by 0, not as 0 by 600.
    const bool readable = largo && ancho;
    viewer->refresh_scene(readable ? *largo : 0.0, readable ? *ancho : 0.0, btn_veta->isChecked(), cantos, canto_mats,
                          ranura, bisagra, catalogue());
}

void PieceEditorDrawer::_update_btn_veta(bool)
{
    if (viewer)
        _refresh_viewer();
}

void PieceEditorDrawer::_update_btn_corte(bool checked)
{
    if (!inp_corte_desc)
        return;
    if (checked) {
        inp_corte_desc->show();
        // Only a blank description gets the filler, so one written beforehand, as
        // _activar_impresion_bisagra does, is kept.
        if (inp_corte_desc->text().trimmed().isEmpty())
            inp_corte_desc->setText(QStringLiteral("Corte Especial"));
        return;
    }
    // Hiding leaves the text in place, so it shows again when the cut is switched back on.
    inp_corte_desc->hide();
    // Without a special cut there is nothing to print: the print switch follows.
    if (btn_imprimir_bisagra && btn_imprimir_bisagra->isChecked()) {
        // With its signals blocked the switch tells no slot that it changed, so its "NO" label has
        // to be written here.
        const QSignalBlocker blocker(btn_imprimir_bisagra);
        btn_imprimir_bisagra->setChecked(false);
        btn_imprimir_bisagra->setText(QStringLiteral("NO"));
    }
}
