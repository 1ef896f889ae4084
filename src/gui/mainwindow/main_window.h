#pragma once
// The application's single top-level window: sidebar of project commands, the
// side-drawer slot, the three phase pages and the piece grid with its editor.
// It keeps no pieces: every command leaves as a signal and the controller calls
// the public methods back. It owns project_config, the window's settings map.
#include "base/core/json.h"
#include "gui/mainwindow/piece_row.h"

#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ActionBarFit;
class Pieza;
class PieceEditorDrawer;
class Prompts;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QParallelAnimationGroup;
class QPropertyAnimation;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QuotationPhase;
class TechnicalDrawingsPhase;
class UnifiedLeftDrawer;
class ZQTable;

class MainWindow : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    using PieceList = std::vector<std::shared_ptr<Pieza>>;

    // `prompts` answers every box and picker (tests script it); the process
    // default shows Qt's dialogs.
    explicit MainWindow(Prompts *prompts = nullptr);
    ~MainWindow() override;

    Prompts &prompts() const { return *m_prompts; }
    void set_prompts(Prompts *prompts);

    // --- controller-facing methods ---
    void set_modified_state(bool state);
    void set_project_title(const std::optional<QString> &project_name = std::nullopt);
    QString check_unsaved_changes(); // "save", "discard" or "cancel"
    void set_saving_state(bool is_saving);
    void switch_to_phase(int index);
    int current_phase() const; // 0 the table, 1 the drawings, 2 the quotation
    void set_watchdog_alert(bool has_error);
    void update_table(const std::vector<PieceRow> &rows);
    void _update_summary(const Json &summary);

    // Pickers and the prompts in front of them.
    void pre_load_project();
    void pre_import_files();
    void _open_files_dialog();
    void _load_project_dialog();
    void _save_as_project_dialog();
    void _export_excel_dialog();
    void _export_layout_dialog();
    void _export_pdf_dialog();

    // Pieces.
    void _open_add_piece();
    void _open_edit_drawer(int row);
    void _on_drawer_saved(int row_idx, const PieceEditData &data_dict);
    void _delete_selected_piece();
    void _on_btn_optimize_clicked();

    // Sidebar and side drawer.
    void _toggle_sidebar_animation();
    void _open_left_drawer(const QString &section);
    void _open_profile();
    void _close_left_drawer();

    void apply_styles();
    QIcon _get_icon(const QString &file_name) const;
    QString _get_image_path(const QString &file_name) const;

    // The editor's 19 texts for a piece, from its own values (not the rounded
    // display): empty values as empty texts, the special cut without its tag.
    static QStringList editor_row_from_piece(const Pieza &pieza);

    // --- state the controller reads and writes ---
    Json project_config = Json::object();
    std::function<QStringList()> on_get_materials;
    std::function<QStringList()> on_get_edgebands;
    const PieceList *active_pieces_ref = nullptr;

    bool is_modified = false;
    bool is_saving_in_progress = false;
    bool pending_close = false;
    bool pending_new = false;
    bool pending_import = false;
    QStringList pending_import_files;
    bool pending_open_load_dialog = false;
    bool pending_open_import_dialog = false;
    // The name the title shows for a job never saved nor named after its reports.
    static QString untitled_project_name() { return QStringLiteral("Sin Guardar"); }
    QString _current_project_name = untitled_project_name();

    bool sidebar_is_collapsed = false;
    int sidebar_base_width = 0;
    QList<QToolButton *> sidebar_buttons;
    QString logo_full_path;
    QString logo_iso_path;
    QIcon icon_profile_default;
    QIcon icon_profile_iso;
    QPropertyAnimation *anim_sidebar = nullptr;
    QParallelAnimationGroup *anim_group = nullptr;

    // --- widgets ---
    QFrame *sidebar = nullptr;
    QPushButton *btn_toggle_sidebar = nullptr;
    QLabel *logo_label = nullptr;
    QToolButton *btn_save = nullptr;
    QToolButton *btn_save_as = nullptr;
    QToolButton *btn_config = nullptr;
    QToolButton *btn_profile = nullptr;
    UnifiedLeftDrawer *left_drawer = nullptr;
    QStackedWidget *content_stack = nullptr;
    QWidget *page_phase1 = nullptr;
    QPushButton *btn_import = nullptr;
    QPushButton *btn_add = nullptr;
    QPushButton *btn_planos = nullptr;
    QPushButton *btn_quotation = nullptr;
    QPushButton *btn_export_mode = nullptr;
    QPushButton *btn_delete = nullptr;
    QPushButton *btn_export = nullptr;
    QPushButton *btn_send = nullptr;
    QWidget *action_bar_second_row = nullptr; // used only when the bar is too narrow for one row
    ActionBarFit *action_bar_fit = nullptr;
    QMenu *menu_export = nullptr;
    QAction *action_export_excel = nullptr;
    QAction *action_export_layout = nullptr;
    QAction *action_export_pdf = nullptr;
    ZQTable *table = nullptr;
    QLabel *lbl_summary = nullptr;
    PieceEditorDrawer *editor_drawer = nullptr;
    TechnicalDrawingsPhase *page_phase2 = nullptr;
    QuotationPhase *page_phase3 = nullptr;

signals:
    void sig_new_project();
    void sig_save_request(bool force_dialog);
    void sig_load_files(const QStringList &paths);
    void sig_save_project(const QString &path);
    void sig_load_project(const QString &path);
    void sig_export_excel(const QString &path);
    void sig_export_layout(const QString &folder);
    void sig_export_pdf(const QString &folder);
    void sig_add_pieza(const PieceEditData &data);
    void sig_update_pieza(int row, const PieceEditData &data);
    void sig_delete_pieza(int row);
    void sig_planos();
    void sig_quote();
    void sig_send_provider();
    void sig_restore_folder();
    void sig_open_folder();
    void sig_edges_updated(const EdgeRenames &renames);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void init_ui();
    QWidget *build_sidebar();
    QToolButton *_create_sidebar_btn(const QString &text, const QIcon &icon, const QString &object_name);
    QWidget *build_page_phase1();
    QWidget *build_action_bar();
    void connect_page_signals();
    void apply_sidebar_state();
    void slide_drawer_out_alone();
    void save_project_config_now();
    QStringList editor_materials() const;
    QStringList editor_edgebands() const;
    int current_row_of(const std::weak_ptr<Pieza> &piece) const;

    Prompts *m_prompts = nullptr;
    int m_editing_row = -1;
    std::weak_ptr<Pieza> m_editing_piece;
    bool m_editing_live_piece = false;
};

// get_resource_path of `relative_path` with every backslash turned into "/".
QString get_safe_resource_path(const QString &relative_path);
