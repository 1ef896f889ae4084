#pragma once
// Phase 1 of the main window, the drawings phase: an action bar (back to the
// piece table, on to the quotation, preview, export) above the drawings
// manager panel. The preview and export buttons are enabled exactly while a
// piece is ticked. The page holds no pieces of its own.
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class GestorPlanosWidget;
class Pieza;
class Prompts;
class QPushButton;
class QThreadPool;
namespace platform {
class Desktop;
}

class TechnicalDrawingsPhase : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TechnicalDrawingsPhase)

public:
    explicit TechnicalDrawingsPhase(QWidget *parent = nullptr);

    // What the application asks of the page (the controller, the scripted
    // run); the program reaches nothing else of it.
    // The window's prompts, the controller's desktop and thread pool; each
    // null restores the process default.
    void set_prompts(Prompts *prompts);
    void set_desktop(platform::Desktop *desktop);
    void set_thread_pool(QThreadPool *pool);
    // Hands the pieces (the engine's live list) and the report path to the panel.
    void load_data(const std::vector<std::shared_ptr<Pieza>> &piezas, const QString &current_filepath);
    // Whether any drawing is ticked for the export.
    bool has_selected_pieces() const;
    // The two buttons: the preview of the ticked drawings, and their export
    // (its end comes as sig_export_finished).
    void action_vista_previa();
    void action_generar_pdf();

    void _on_planos_state_changed(bool has_items);

    QPushButton *btn_back = nullptr;
    QPushButton *btn_quote = nullptr;
    QPushButton *btn_preview_planos = nullptr;
    QPushButton *btn_pdf = nullptr;
    GestorPlanosWidget *gestor_planos = nullptr;

signals:
    void sig_go_back();
    void sig_go_quote();
    // An export of the ticked drawings ended, `written` of `total`; its box follows.
    void sig_export_finished(int written, int total);

private:
    Prompts *m_prompts = nullptr;
};
