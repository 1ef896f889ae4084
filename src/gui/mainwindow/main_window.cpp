/*
 * Assembles the main window and wires its parts together. The constructor loads the settings map
 * first, since the sidebar is built from it, then builds the widgets and hands the prompts object
 * to the two later pages. The sidebar, the side drawer and the stack of phase pages share one
 * horizontal row, so the drawer can slide into the sidebar's room. Buttons lead to dialogs, to the
 * editor or straight to signals, and those connections are made last because they need the widgets
 * to exist. Settings changes stay in memory in project_config until save_project_config_now()
 * writes them.
 */
#include "gui/mainwindow/main_window.h"

#include "base/paths/paths.h"
#include "base/settings/settings_store.h"
#include "gui/drawer/unified_left_drawer.h"
#include "gui/mainwindow/action_bar_fit.h"
#include "gui/drawings/technical_drawings_phase.h"
#include "gui/editor/piece_editor_drawer.h"
#include "gui/mainwindow/prompts.h"
#include "gui/mainwindow/theme_access.h"
#include "gui/mainwindow/zq_table.h"
#include "gui/quotation/quotation_phase.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The two faces of the export toggle. They are shared because the button shows one at a time while
// ActionBarFit is given both.
const QString kExportNetas = QStringLiteral("Exportar: NETAS");
const QString kExportTotales = QStringLiteral("Exportar: TOTALES");

} // namespace

// A null `prompts` falls back to the process default, so m_prompts can be dereferenced without a
// check from here on. The pointer is borrowed: the object behind it has to live as long as the
// window uses it.
MainWindow::MainWindow(Prompts *prompts) : QMainWindow(nullptr), m_prompts(prompts ? prompts : &default_prompts())
{
    // Must come before init_ui(): build_sidebar() reads "sidebar_collapsed" from this map to
    // choose its first width, icons and button style.
    project_config = load_local_data();
    // The settings are read and written by key, which only works on a JSON object. An array, a
    // number or null loaded here is replaced by an empty map.
    if (!project_config.is_object())
        project_config = Json::object();
    // Creates page_phase2 and page_phase3, so the set_prompts() calls on them cannot move above
    // this line.
    init_ui();
    page_phase2->set_prompts(m_prompts);
    page_phase3->set_prompts(m_prompts);
    apply_styles();
    set_project_title();
    resize(1200, 800);
    setMinimumSize(800, 550);
}

MainWindow::~MainWindow()
{
    // The pages outlive this destructor (Qt deletes them after it): nothing
    // they emit as they go may reach the window's members, gone by then.
    page_phase3->blockSignals(true);
}

void MainWindow::set_prompts(Prompts *prompts)
{
    // The same fallback as in the constructor: null brings back the default and m_prompts stays
    // non-null.
    m_prompts = prompts ? prompts : &default_prompts();
    // Both pages were given the earlier object when the window was built, so a change must be
    // passed on or they would go on using the old one.
    page_phase2->set_prompts(m_prompts);
    page_phase3->set_prompts(m_prompts);
}

// Builds from left to right: sidebar, drawer, then the page stack. Adding a widget to the layout
// places it in `central`, whatever parent it was created with.
void MainWindow::init_ui()
{
    auto *central = new QWidget(this);
    auto *central_layout = new QHBoxLayout(central);
    central_layout->setContentsMargins(0, 0, 0, 0);
    central_layout->setSpacing(0);
    setCentralWidget(central);

    central_layout->addWidget(build_sidebar());

    left_drawer = new UnifiedLeftDrawer(this);
    // The drawer's closing is what starts the slide back; the next two connections only pass the
    // drawer's signals on as the window's own.
    connect(left_drawer, &UnifiedLeftDrawer::closed, this, &MainWindow::_close_left_drawer);
    connect(left_drawer, &UnifiedLeftDrawer::sig_open_folder, this, &MainWindow::sig_open_folder);
    connect(left_drawer, &UnifiedLeftDrawer::sig_restore_folder, this, &MainWindow::sig_restore_folder);
    central_layout->addWidget(left_drawer);

    content_stack = new QStackedWidget(central);
    content_stack->setObjectName(QStringLiteral("ContentArea"));
    // The order of insertion fixes the stack's indexes: 0 is the piece table, 1 the drawings and 2
    // the quotation, the same numbers current_phase() is documented to return. Inserting a page in
    // between would shift them.
    content_stack->addWidget(build_page_phase1());
    page_phase2 = new TechnicalDrawingsPhase(this);
    page_phase3 = new QuotationPhase(this);
    content_stack->addWidget(page_phase2);
    content_stack->addWidget(page_phase3);
    central_layout->addWidget(content_stack);

    // Stays last: it dereferences the action bar's buttons, the table and both later pages.
    connect_page_signals();
}

// Lays out the first page as two columns, the action bar with the table and summary on the left
// and the piece editor on the right.
QWidget *MainWindow::build_page_phase1()
{
    page_phase1 = new QWidget;
    auto *page_layout = new QHBoxLayout(page_phase1);
    page_layout->setContentsMargins(0, 0, 0, 0);
    page_layout->setSpacing(0);

    auto *left_container = new QWidget(page_phase1);
    auto *left_layout = new QVBoxLayout(left_container);
    // The cast drops the fraction: a base of 12 would give 19, not 19.2.
    const int margin = int(METRICS.MARGIN_BASE * 1.6);
    left_layout->setContentsMargins(margin, margin, margin, margin);
    left_layout->setSpacing(METRICS.SPACING_BASE);
    // This call also creates action_bar_second_row, so it has to run before the next line adds
    // that row under the bar.
    left_layout->addWidget(build_action_bar());
    left_layout->addWidget(action_bar_second_row);

    table = new ZQTable();
    left_layout->addWidget(table);
    lbl_summary = new QLabel(QStringLiteral("Lienzo vacío. Importe CSV(s) o un Proyecto para comenzar."));
    lbl_summary->setObjectName(QStringLiteral("SummaryLabel"));
    lbl_summary->setWordWrap(true); // a narrow page (the editor open) wraps it instead of cutting it
    left_layout->addWidget(lbl_summary);

    page_layout->addWidget(left_container);
    editor_drawer = new PieceEditorDrawer(this);
    connect(editor_drawer, &PieceEditorDrawer::saved, this, &MainWindow::_on_drawer_saved);
    // The editor reads the catalogue at each use and keeps nothing of it.
    editor_drawer->set_catalogue_source([this]() -> const Json * {
        // Looked up at each call because the entry may be missing at first and is created later by
        // _on_drawer_saved(). The result points into project_config, so it holds only until that
        // map is changed. A missing or non-object entry gives null.
        const auto it = project_config.find("enchapes_config");
        return it != project_config.end() && it->is_object() ? &*it : nullptr;
    });
    connect(this, &MainWindow::sig_edges_updated, editor_drawer, &PieceEditorDrawer::on_catalogue_changed);
    page_layout->addWidget(editor_drawer);
    return page_phase1;
}

// Fills the bar in the order primary buttons, stretch, export toggle, stretch, secondary box. It
// returns only the first row; the second is left in action_bar_second_row for the caller to place.
QWidget *MainWindow::build_action_bar()
{
    auto *action_bar = new QFrame;
    action_bar->setObjectName(QStringLiteral("ActionBar"));
    auto *bar = new QHBoxLayout(action_bar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(METRICS.SPACING_BASE);

    const int primary_icon = int(METRICS.ICON_SIZE_BASE * 0.8);
    // Captures the local layout and icon size by reference, which is sound only because the lambda
    // is used within this function.
    auto make_primary = [&](const QString &text, const QString &icon, const QString &name) {
        auto *b = new QPushButton(text, action_bar);
        b->setIcon(_get_icon(icon));
        b->setObjectName(name);
        b->setMinimumHeight(METRICS.BUTTON_HEIGHT);
        b->setIconSize(QSize(primary_icon, primary_icon));
        b->setCursor(Qt::PointingHandCursor);
        bar->addWidget(b);
        return b;
    };
    btn_import =
        make_primary(QStringLiteral(" Importar"), QStringLiteral("icon_importar.svg"), QStringLiteral("BtnPrimary"));
    btn_add = make_primary(QStringLiteral(" Añadir Pieza"), QStringLiteral("icon_anadir_pieza.svg"),
                           QStringLiteral("BtnPrimary"));
    btn_planos =
        make_primary(QStringLiteral(" Planos"), QStringLiteral("icon_optimizar.svg"), QStringLiteral("BtnOptimize"));
    btn_quotation = make_primary(QStringLiteral(" Cotización"), QStringLiteral("icon_cotizacion.svg"),
                                 QStringLiteral("BtnOptimize"));
    bar->addStretch();

    // The text and the checked state are set by hand to agree, since the toggled connection is
    // made further down and does not see this first setChecked().
    btn_export_mode = new QPushButton(kExportNetas, action_bar);
    btn_export_mode->setCheckable(true);
    btn_export_mode->setChecked(true);
    btn_export_mode->setCursor(Qt::PointingHandCursor);
    btn_export_mode->setMinimumHeight(METRICS.BUTTON_HEIGHT);
    const QString toggle_rule =
        QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid %3; border-radius: 6px;"
                       " font-weight: bold; padding: 0px 12px; font-size: %4; }"
                       "QPushButton:checked { background-color: %5; color: %2; border: 1px solid %6; }");
    // All the values go in with a single arg() call, so the text of one is not searched again for
    // markers. %2, the text colour, serves both states; %1 and %3 style the unchecked button, %5
    // and %6 the checked one.
    btn_export_mode->setStyleSheet(toggle_rule.arg(theme_text(C_GRIS_OSCURO), theme_text(C_BLANCO),
                                                   theme_text(C_TEXT_SECONDARY), theme_text(METRICS.FONT_SIZE_BODY),
                                                   theme_text(C_VERDE_CLARO), theme_text(C_VERDE_OSCURO)));
    connect(btn_export_mode, &QPushButton::toggled, this,
            [this](bool checked) { btn_export_mode->setText(checked ? kExportNetas : kExportTotales); });
    bar->addWidget(btn_export_mode);
    bar->addStretch();

    auto *secondary_box = new QFrame(action_bar);
    secondary_box->setObjectName(QStringLiteral("SecondaryActionBox"));
    auto *box = new QHBoxLayout(secondary_box);
    // Truncated as well: a base of 4 gives 0.8 and so no margin at all.
    const int box_margin = int(METRICS.MARGIN_BASE * 0.2);
    box->setContentsMargins(box_margin, box_margin, box_margin, box_margin);
    box->setSpacing(METRICS.SPACING_BASE / 3);
    const int secondary_icon = int(METRICS.ICON_SIZE_BASE * 0.85);
    auto make_secondary = [&](const QString &icon, const QString &tooltip) {
        auto *b = new QPushButton(secondary_box);
        b->setIcon(_get_icon(icon));
        b->setToolTip(tooltip);
        b->setObjectName(QStringLiteral("BtnSecondary"));
        b->setIconSize(QSize(secondary_icon, secondary_icon));
        b->setMinimumHeight(METRICS.BUTTON_HEIGHT);
        b->setCursor(Qt::PointingHandCursor);
        box->addWidget(b);
        return b;
    };
    btn_delete = make_secondary(QStringLiteral("icon_eliminar.svg"), QStringLiteral("Eliminar Piezas"));
    btn_export = make_secondary(QStringLiteral("icon_exportar.svg"), QStringLiteral("Exportar a Excel / PDF"));
    btn_send = make_secondary(QStringLiteral("icon_enviar.svg"), QStringLiteral("Enviar a Proveedor (WhatsApp)"));
    bar->addWidget(secondary_box);

    // Where the toggle and the secondary box go when even the icons alone do
    // not fit beside them.
    action_bar_second_row = new QWidget;
    auto *second = new QHBoxLayout(action_bar_second_row);
    second->setContentsMargins(0, 0, 0, 0);
    second->setSpacing(METRICS.SPACING_BASE);
    second->addStretch();
    second->addStretch();
    // Takes both toggle texts and not just the current one, because the button's text changes
    // while the program runs.
    action_bar_fit =
        new ActionBarFit(action_bar, bar, action_bar_second_row, {btn_import, btn_add, btn_planos, btn_quotation},
                         btn_export_mode, {kExportNetas, kExportTotales}, secondary_box);
    return action_bar;
}

void MainWindow::connect_page_signals()
{
    // Goes through the unsaved-changes question, not directly to the file picker.
    connect(btn_import, &QPushButton::clicked, this, &MainWindow::pre_import_files);
    connect(btn_add, &QPushButton::clicked, this, &MainWindow::_open_add_piece);
    connect(btn_planos, &QPushButton::clicked, this, &MainWindow::_on_btn_optimize_clicked);
    connect(btn_quotation, &QPushButton::clicked, this, [this] { emit sig_quote(); });
    connect(btn_delete, &QPushButton::clicked, this, &MainWindow::_delete_selected_piece);
    // The signal carries an item, so a double click on a cell that has none does nothing. The
    // column is ignored: only the row chooses the piece.
    connect(table, &QTableWidget::itemDoubleClicked, this,
            [this](QTableWidgetItem *item) { _open_edit_drawer(item->row()); });

    menu_export = new QMenu(this);
    action_export_excel = menu_export->addAction(QStringLiteral("A Excel (.xlsx)"));
    action_export_layout = menu_export->addAction(QStringLiteral("Exportar Layout"));
    action_export_pdf = menu_export->addAction(QStringLiteral("A PDF (.pdf)"));
    // With a menu set, pressing the button opens it. That is why btn_export has no clicked
    // connection of its own.
    btn_export->setMenu(menu_export);
    connect(action_export_excel, &QAction::triggered, this, &MainWindow::_export_excel_dialog);
    connect(action_export_layout, &QAction::triggered, this, &MainWindow::_export_layout_dialog);
    connect(action_export_pdf, &QAction::triggered, this, &MainWindow::_export_pdf_dialog);
    connect(btn_send, &QPushButton::clicked, this, [this] { emit sig_send_provider(); });

    connect(page_phase2, &TechnicalDrawingsPhase::sig_go_back, this, [this] { switch_to_phase(0); });
    // Joins the same sig_quote that btn_quotation emits, so whoever listens handles both ways into
    // the quotation alike.
    connect(page_phase2, &TechnicalDrawingsPhase::sig_go_quote, this, &MainWindow::sig_quote);
    // Back from the quotation goes one step, to the drawings, while home jumps to the table.
    connect(page_phase3, &QuotationPhase::sig_go_back, this, [this] { switch_to_phase(1); });
    connect(page_phase3, &QuotationPhase::sig_go_home, this, [this] { switch_to_phase(0); });
}

QString MainWindow::_get_image_path(const QString &file_name) const
{
    return resolve_qt_resource(QStringLiteral("assets/") + file_name);
}

// A missing file gives an empty icon, so the button is still created and keeps its text or
// tooltip.
QIcon MainWindow::_get_icon(const QString &file_name) const
{
    const QString path = _get_image_path(file_name);
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

// Writes the whole map, not one key. Change project_config first, then call this.
void MainWindow::save_project_config_now()
{
    save_project_config(project_config);
}

QString get_safe_resource_path(const QString &relative_path)
{
    QString path = get_resource_path(relative_path);
    // Works on the resolved path, so the separators of the base folder change too: "C:\app\assets"
    // becomes "C:/app/assets".
    path.replace(u'\\', u'/');
    return path;
}
