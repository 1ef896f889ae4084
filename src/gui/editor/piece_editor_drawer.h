#pragma once
// The slide-in piece editor on the right of the piece grid. It holds no piece:
// a PieceRow's texts come in through open_drawer, one PieceEditData leaves
// through `saved`. Edge bands, the groove and the hinges are set by clicking the
// sides of the preview with the active tool.
//
// Split: piece_editor_drawer.cpp (state, loading, saving, slide),
// piece_editor_tools.cpp (tools and input handlers), piece_editor_layout.cpp
// (controls, builders and styles).
#include "base/core/json.h"
#include "gui/mainwindow/piece_row.h"

#include <QFrame>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <tuple>

class InteractivePieceView;
class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPropertyAnimation;
class QPushButton;
class QScrollArea;
class QStackedWidget;

class PieceEditorDrawer : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PieceEditorDrawer)

public:
    static constexpr int OPEN_WIDTH = 420;

    explicit PieceEditorDrawer(QWidget *parent = nullptr);

    // Where the drawer reads the edge-band catalogue at every use: a function
    // giving the current `enchapes_config` map, or null for none. The drawer
    // keeps no pointer it returns and never writes through it.
    void set_catalogue_source(std::function<const Json *()> source);

    // Loads `piece_data` (the 19 PieceRow texts; none or empty: a new piece)
    // for table row `row_idx` (-1: new) and slides the drawer in.
    void open_drawer(int row_idx = -1, const std::optional<QStringList> &piece_data = std::nullopt,
                     const std::optional<QStringList> &mats = std::nullopt,
                     const std::optional<QStringList> &edges = std::nullopt);
    void close_drawer();
    // Emits `saved` with the controls' PieceEditData, then closes.
    void save_data();

    // After the catalogue was saved: renamed codes follow (band picker, sides),
    // the colour square and the preview are drawn again.
    void on_catalogue_changed(const EdgeRenames &renames);

    bool is_open() const { return m_is_open; }
    // The width the drawer opens to: OPEN_WIDTH, or what its controls need
    // when that is more.
    int open_width();
    int row_idx() const { return m_row_idx; }

    // The 17 keys of PieceEditData, in order.
    static const std::array<const char *, 17> &edit_data_keys();

    // ---- state ----
    QStringList mats;
    QStringList edges;
    QString current_tool = QStringLiteral("CANTO");
    Json cantos; // PieceSide -> 0 or 1
    Json canto_mats; // PieceSide -> band code, empty for none
    Json ranura; // "side" (null: none), "dist", "prof", "esp"
    Json bisagra; // "side" (null: none), "cant"
    QPropertyAnimation *anim = nullptr;

    static Json default_ranura();
    static Json default_bisagra();

    // ---- controls ----
    QLabel *lbl_title = nullptr;
    QLineEdit *inp_etiq = nullptr;
    QLineEdit *inp_cant = nullptr;
    QComboBox *cb_mat = nullptr;
    QLineEdit *inp_largo = nullptr;
    QLineEdit *inp_ancho = nullptr;
    QWidget *w_veta = nullptr;
    QPushButton *btn_veta = nullptr;
    QWidget *w_corte = nullptr;
    QPushButton *btn_corte = nullptr;
    QLineEdit *inp_corte_desc = nullptr;
    QPushButton *btn_t_canto = nullptr;
    QPushButton *btn_t_ranura = nullptr;
    QPushButton *btn_t_bisagra = nullptr;
    QButtonGroup *tools_bg = nullptr;
    InteractivePieceView *viewer = nullptr;
    QStackedWidget *stack = nullptr;
    QWidget *panel_canto = nullptr;
    QLabel *lbl_color_box = nullptr;
    QComboBox *cb_canto_mat = nullptr;
    QWidget *panel_ranura = nullptr;
    QLabel *lbl_ran_side = nullptr;
    QLineEdit *inp_ran_dist = nullptr;
    QLineEdit *inp_ran_prof = nullptr;
    QLineEdit *inp_ran_esp = nullptr;
    QWidget *panel_bisagra = nullptr;
    QLabel *lbl_bis_side = nullptr;
    QLineEdit *inp_bis_cant = nullptr;
    QWidget *w_imprimir_bisagra = nullptr;
    QPushButton *btn_imprimir_bisagra = nullptr;
    QPushButton *btn_close = nullptr;
    QPushButton *btn_cancel = nullptr;
    QPushButton *btn_save = nullptr;

    // ---- tools (also driven by tests) ----
    void _tool_changed(QAbstractButton *button);
    void _handle_edge_click(const QString &side);
    void _update_ranura_vals();
    void _update_bisagra_vals();
    void _recalc_hinges(const QString &side);
    void _on_dim_changed();
    void _activar_impresion_bisagra(bool checked);
    void _update_color_box(const QString &text);
    void _refresh_viewer();
    void _update_btn_veta(bool checked);
    void _update_btn_corte(bool checked);
    void _update_toolbar_styles();

    // The editor's hinge count for a side `length` mm long.
    static int hinge_count_for(double length);

    static QString _input_style();
    static QString _combo_style();

signals:
    void saved(int row_idx, const PieceEditData &data);
    void closed();

private:
    void init_ui();
    QWidget *build_header();
    QWidget *build_card_piece();
    QWidget *build_card_size();
    QWidget *build_toolbar();
    QWidget *build_tool_stack();
    QWidget *build_footer();
    QLineEdit *_create_input(QLayout *layout, const QString &label_text, const QString &text = QString(),
                             std::optional<int> width = std::nullopt);
    std::tuple<QWidget *, QPushButton *, QLabel *> _create_switch(const QString &label_text, bool initial = false,
                                                                  const QString &font_size = QString());

    void load_row(const QStringList &row);
    void load_special_cut(const QString &text);
    void show_side(QLabel *label, const Json &block);
    const Json *catalogue() const;
    double side_length(const QString &side) const;

    void keep_tools_in_view();
    bool eventFilter(QObject *watched, QEvent *event) override;

    QScrollArea *m_scroll = nullptr;
    QWidget *m_tool_bar = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_footer = nullptr;
    std::function<const Json *()> m_catalogue_source;
    bool m_is_open = false;
    int m_row_idx = -1;
};
