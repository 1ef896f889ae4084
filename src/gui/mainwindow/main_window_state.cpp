// The controller-facing state of the window: title, modified flag, the
// unsaved-changes prompt, close request, saving state, page switch, the
// watched-folder alert and the two calls that fill the grid and its summary.
#include "gui/mainwindow/main_window.h"

#include "gui/drawer/unified_left_drawer.h"
#include "gui/mainwindow/prompts.h"
#include "gui/mainwindow/theme_access.h"
#include "gui/mainwindow/zq_table.h"

#include <QCloseEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>

// Rebuilds the whole title from the stored name and the modified flag. Without a name the previous
// one stays, which lets set_modified_state refresh only the star.
void MainWindow::set_project_title(const std::optional<QString> &project_name)
{
    if (project_name)
        _current_project_name = *project_name;
    const QString prefix = is_modified ? QStringLiteral("* ") : QString();
    setWindowTitle(prefix + QStringLiteral("VA Dovada v") + theme_text(APP_VERSION) + QStringLiteral(" - Proyecto: [ ")
                   + _current_project_name + QStringLiteral(" ]"));
}

// An unchanged flag returns early, so repeated edits do not rewrite the title.
void MainWindow::set_modified_state(bool state)
{
    if (is_modified == state)
        return;
    is_modified = state;
    set_project_title();
}

// Answers "save", "discard" or "cancel". An unmodified project gives "discard" without a prompt,
// so callers can treat it as leave to go on.
QString MainWindow::check_unsaved_changes()
{
    if (!is_modified)
        return QStringLiteral("discard");
    MessageSpec spec;
    spec.icon = QMessageBox::Warning;
    spec.title = QStringLiteral("Cambios sin guardar");
    spec.text = QStringLiteral("El proyecto actual tiene cambios sin guardar.\n¿Deseas guardar antes de continuar?");
    spec.buttons = {{QStringLiteral("Sí"), QMessageBox::AcceptRole},
                    {QStringLiteral("No"), QMessageBox::DestructiveRole},
                    {QStringLiteral("Cancelar"), QMessageBox::RejectRole}};
    spec.default_button = 0;
    const int answer = m_prompts->message(this, spec);
    // The answer is an index into spec.buttons, so these tests depend on the order above: 0 is Sí,
    // 1 is No. Cancelar (2) and a box closed without a choice (-1) both end as "cancel".
    if (answer == 0)
        return QStringLiteral("save");
    if (answer == 1)
        return QStringLiteral("discard");
    return QStringLiteral("cancel");
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // While a save runs the close is refused without a question.
    if (is_saving_in_progress) {
        event->ignore();
        return;
    }
    const QString answer = check_unsaved_changes();
    if (answer == QStringLiteral("discard")) {
        event->accept();
        return;
    }
    // Both "save" and "cancel" keep the window open for now; only "save" leaves a close pending.
    event->ignore();
    if (answer == QStringLiteral("save")) {
        // Set before the signal, because a directly connected slot runs inside the emit and must
        // already see the pending close.
        pending_close = true;
        emit sig_save_request(false);
    }
}

void MainWindow::set_saving_state(bool is_saving)
{
    // The flag is stored before the button check, so closeEvent honours it even when there is no
    // button.
    is_saving_in_progress = is_saving;
    if (!btn_save)
        return;
    btn_save->setText(is_saving ? QStringLiteral("⏳ Guardando...") : QStringLiteral("Guardar"));
    btn_save->setEnabled(!is_saving);
}

void MainWindow::switch_to_phase(int index)
{
    // An index outside the stack is ignored and the current page stays: with 3 pages only 0 to 2
    // switch.
    if (index >= 0 && index < content_stack->count())
        content_stack->setCurrentIndex(index);
}

int MainWindow::current_phase() const
{
    // Gives -1 while the stack has no page.
    return content_stack->currentIndex();
}

void MainWindow::set_watchdog_alert(bool has_error)
{
    if (has_error) {
        const QString error = theme_text(C_ERROR);
        btn_config->setStyleSheet(QStringLiteral("color: ") + error
                                  + QStringLiteral("; font-weight: bold; border-left: 3px solid ") + error
                                  + QStringLiteral(";"));
        btn_config->setText(QStringLiteral("⚠️ Configuración"));
    } else {
        // An empty sheet drops the button's own alert rules, so the style it inherits applies
        // again.
        btn_config->setStyleSheet(QString());
        btn_config->setText(QStringLiteral("Configuración"));
    }
    if (left_drawer && left_drawer->lbl_watchdog_alert)
        left_drawer->lbl_watchdog_alert->setVisible(has_error);
}

void MainWindow::update_table(const std::vector<PieceRow> &rows)
{
    table->update_table(rows);
}

void MainWindow::_update_summary(const Json &summary)
{
    auto value_text = [&summary](const char *key) {
        // The const operator[] of the JSON value must not be used on a missing key, hence the test
        // first. With only total_piezas = 12 the label reads "Total: 12 piezas | 0 con mecanizados
        // aplicados".
        if (!summary.is_object() || !summary.contains(key))
            return QStringLiteral("0");
        return piece_value_text(summary[key]);
    };
    lbl_summary->setText(QStringLiteral("Total: ") + value_text("total_piezas") + QStringLiteral(" piezas | ")
                         + value_text("enriquecidas") + QStringLiteral(" con mecanizados aplicados"));
}

void MainWindow::_on_btn_optimize_clicked()
{
    emit sig_planos();
}
