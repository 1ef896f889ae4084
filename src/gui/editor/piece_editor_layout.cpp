// The piece editor's controls: built once, with their texts, sizes and styles.
#include "gui/editor/piece_editor_drawer.h"

#include "gui/editor/interactive_piece_view.h"
#include "gui/mainwindow/theme_access.h"
#include "gui/theme/emoji_button.h"

#include <QButtonGroup>
#include <QEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// QLabel is a QFrame, so this selector also reaches labels inside a card. That is why the label
// styles here set their own border or remove it.
const QString kCardStyle =
    QStringLiteral("QFrame { background-color: #FFFFFF; border-radius: 8px; border: 1px solid #E5E7EB; }");

// The arrow's invisible sides. Qt draws an edge over a neighbour whose colour is
// exactly "transparent" without the mitred corner, which turns the border
// triangle into a bar; a clear white keeps the corners mitred.
const QString kClearSide = QStringLiteral("rgba(255, 255, 255, 0)");

// `size` is pasted into the sheet as it is, so it must be a complete style sheet length, unit
// included.
QString caption_style(const QString &size, const QString &color = QStringLiteral("#6B7280"))
{
    return QStringLiteral("font-size: ") + size + QStringLiteral("; font-weight: bold; color: ") + color
        + QStringLiteral("; border: none;");
}

// Returns the frame together with its column, so the caller can fill the column and then hand the
// frame on. The frame is not yet in any layout; init_ui adds it to the scrolled body, which also
// makes it a child of that body.
std::pair<QFrame *, QVBoxLayout *> card(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setStyleSheet(kCardStyle);
    auto *column = new QVBoxLayout(frame);
    const int m = METRICS.MARGIN_BASE;
    column->setContentsMargins(m, m, m, m);
    return {frame, column};
}

} // namespace

// Stacks a header, a scrolling middle and a footer, so the title and the save buttons stay visible
// however short the window is. It also sets the pointers that open_width() and
// keep_tools_in_view() use without a null check, so it has to run before either of them.
void PieceEditorDrawer::init_ui()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_header = build_header();
    column->addWidget(m_header);

    auto *scroll = new QScrollArea(this);
    m_scroll = scroll;
    // The content is resized to the width of the view, so the cards grow with the drawer during
    // the slide instead of keeping their own width.
    scroll->setWidgetResizable(true);
    // With no sideways scrolling, anything wider than the view would be cut off; open_width()
    // therefore measures the content's minimum width.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { border: none; background: transparent; }"));
    auto *content = new QWidget(scroll);
    // A sheet without a selector applies to the descendants as well, so widgets in here that need
    // a background set one in their own sheet, as the cards do.
    content->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *body = new QVBoxLayout(content);
    const int m = METRICS.MARGIN_BASE;
    body->setContentsMargins(m, m, m, m);
    body->setSpacing(METRICS.SPACING_BASE);
    body->addWidget(build_card_piece());
    body->addWidget(build_card_size());
    body->addWidget(build_toolbar());
    viewer = new InteractivePieceView(content);
    connect(viewer, &InteractivePieceView::edge_clicked, this, &PieceEditorDrawer::_handle_edge_click);
    // A graphics view receives its mouse events through its viewport, so the filter is installed
    // there; on the view itself it would miss the presses.
    viewer->viewport()->installEventFilter(this);
    body->addWidget(viewer);
    body->addWidget(build_tool_stack());
    // Takes up the spare height in a tall window, so that the cards and panels stay together at
    // the top.
    body->addStretch();
    scroll->setWidget(content);
    column->addWidget(scroll);

    m_footer = build_footer();
    column->addWidget(m_footer);
    // Needs the three tool buttons and the checked state that build_toolbar sets, so it runs after
    // the building is done.
    _update_toolbar_styles();
}

// In a short window the cards, the tools, the preview and the tool's panel do
// not all fit: while the user works on the preview, the tool bar, the preview
// and the panel under it (the band code being applied, the hinge count) are
// scrolled into view together, as far as the view's height allows.
void PieceEditorDrawer::keep_tools_in_view()
{
    // The tool bar and the stack are laid out directly in the scrolled content, so their geometry
    // is in the same pixels as the scroll bar's value and can be compared with it.
    QScrollBar *bar = m_scroll->verticalScrollBar();
    const int top = m_tool_bar->geometry().top();
    const int bottom = stack->geometry().bottom();
    const int height = m_scroll->viewport()->height();
    int value = bar->value();
    // bottom() is the last pixel row inside the widget, while value + height is the first row
    // below the view, hence the >= here and the + 1 in the next line. With bottom 600, height 300
    // and value 0 the new value is 301, which shows rows 301 to 600.
    if (bottom >= value + height)
        value = bottom - height + 1;
    // The top of the tool bar wins when the whole group does not fit. With top 350, bottom 700 and
    // height 300, the step above gives 401 and this one brings it back to 350, leaving the end of
    // the panel below the view. It also scrolls up when the tool bar lies above the view.
    value = std::min(value, top);
    // The scroll bar limits the value to its own range, so no check is needed for content that
    // fits completely.
    bar->setValue(value);
}

bool PieceEditorDrawer::eventFilter(QObject *watched, QEvent *event)
{
    // After the press is handled: the click lands where the user aimed.
    if (watched == viewer->viewport() && event->type() == QEvent::MouseButtonPress)
        QTimer::singleShot(0, this, &PieceEditorDrawer::keep_tools_in_view);
    // The base class does not consume the event, so the preview still receives the press and can
    // report the clicked side.
    return QFrame::eventFilter(watched, event);
}

// The title is a placeholder until open_drawer() sets it according to whether a piece is edited or
// added.
QWidget *PieceEditorDrawer::build_header()
{
    auto *header = new QFrame(this);
    // Without a selector the bottom border would also appear on the title and the button, so both
    // remove it in their own sheets.
    header->setStyleSheet(QStringLiteral("background-color: #FFFFFF; border-bottom: 1px solid #E5E7EB;"));
    auto *row = new QHBoxLayout(header);
    const int m = METRICS.MARGIN_BASE;
    row->setContentsMargins(m, m, m, m);
    lbl_title = new QLabel(QStringLiteral("Pieza: ..."), header);
    lbl_title->setStyleSheet(caption_style(METRICS.FONT_SIZE_H2, theme_text(C_VERDE_OSCURO)));
    btn_close = new QPushButton(QStringLiteral("×"), header);
    btn_close->setCursor(Qt::PointingHandCursor);
    btn_close->setStyleSheet(
        QStringLiteral("font-size: ") + METRICS.FONT_SIZE_H1
        + QStringLiteral("; font-weight: bold; color: #9CA3AF; border: none; background: transparent;"));
    // Closes without emitting `saved`, so the edits are dropped, just as with the cancel button.
    connect(btn_close, &QPushButton::clicked, this, &PieceEditorDrawer::close_drawer);
    row->addWidget(lbl_title);
    row->addStretch();
    row->addWidget(btn_close);
    return header;
}

// Builds the card with reference, quantity and material. The texts given to the inputs are real
// contents, not placeholders, and load_row replaces them when the drawer opens.
QWidget *PieceEditorDrawer::build_card_piece()
{
    const auto [frame, column] = card(this);
    auto *first = new QHBoxLayout;
    column->addLayout(first);
    inp_etiq = _create_input(first, QStringLiteral("Etiqueta / Referencia"), QStringLiteral("Ej: Lateral Derecho"));
    // The fixed width of 60 keeps the quantity narrow and leaves the rest of the row to the
    // reference.
    inp_cant = _create_input(first, QStringLiteral("Cant."), QStringLiteral("1"), 60);

    auto *second = new QHBoxLayout;
    column->addLayout(second);
    auto *material = new QVBoxLayout;
    second->addLayout(material);
    material->setContentsMargins(0, 0, 0, 0);
    auto *caption = new QLabel(QStringLiteral("Material y Espesor"), frame);
    caption->setStyleSheet(caption_style(METRICS.FONT_SIZE_SMALL));
    cb_mat = new QComboBox(frame);
    // Being editable lets load_row show a material that is not in the list; setCurrentText() on a
    // fixed list would ignore an unknown name.
    cb_mat->setEditable(true);
    cb_mat->setMinimumHeight(METRICS.INPUT_HEIGHT);
    cb_mat->setStyleSheet(_combo_style());
    material->addWidget(caption);
    material->addWidget(cb_mat);
    return frame;
}

// Builds the card with the two sizes and the grain and special cut switches. Handlers are
// connected after the starting values are set, so none of them runs during the build.
QWidget *PieceEditorDrawer::build_card_size()
{
    const auto [frame, column] = card(this);
    auto *sizes = new QHBoxLayout;
    column->addLayout(sizes);
    inp_largo = _create_input(sizes, QStringLiteral("Largo"), QStringLiteral("700"));
    auto *times = new QLabel(QStringLiteral("X"), frame);
    // The padding moves the X down towards the inputs, which sit below their captions.
    times->setStyleSheet(QStringLiteral("font-weight: bold; color: #9CA3AF; padding-top: 15px; border: none;"));
    sizes->addWidget(times);
    inp_ancho = _create_input(sizes, QStringLiteral("Ancho"), QStringLiteral("400"));
    // At this point `viewer` is still null, because init_ui creates it after the cards. Text set
    // after this line runs _on_dim_changed, which is why load_row uses set_blocked() for both
    // sizes.
    connect(inp_largo, &QLineEdit::textChanged, this, &PieceEditorDrawer::_on_dim_changed);
    connect(inp_ancho, &QLineEdit::textChanged, this, &PieceEditorDrawer::_on_dim_changed);

    auto *switches = new QHBoxLayout;
    column->addLayout(switches);
    switches->setSpacing(METRICS.SPACING_BASE);
    // The switch comes back unplaced; it becomes visible in the card through the addWidget calls
    // below. The label is not needed here and is ignored.
    std::tie(w_veta, btn_veta, std::ignore) = _create_switch(QStringLiteral("Tiene Veta"), true);
    connect(btn_veta, &QPushButton::toggled, this, &PieceEditorDrawer::_update_btn_veta);
    std::tie(w_corte, btn_corte, std::ignore) = _create_switch(QStringLiteral("Corte Especial"), false);
    connect(btn_corte, &QPushButton::toggled, this, &PieceEditorDrawer::_update_btn_corte);
    switches->addWidget(w_veta);
    switches->addWidget(w_corte);
    switches->addStretch();

    inp_corte_desc = new QLineEdit(frame);
    inp_corte_desc->setPlaceholderText(QStringLiteral("Descripción del corte..."));
    inp_corte_desc->setStyleSheet(_input_style());
    // Starts hidden to agree with the special cut switch, which starts off.
    inp_corte_desc->hide();
    column->addWidget(inp_corte_desc);
    return frame;
}

// Builds the three tool buttons as an exclusive group, so checking one unchecks the others. Their
// ids 0, 1 and 2 follow the order in which build_tool_stack adds the matching panels, and the two
// must be kept in step.
QWidget *PieceEditorDrawer::build_toolbar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    tools_bg = new QButtonGroup(this);
    tools_bg->setExclusive(true);
    // Creates a button, registers it in the group under its id and places it in the row. It
    // captures locals by reference, so it must not outlive this method.
    auto tool = [&](const QString &text, int id) {
        auto *button = new EmojiButton(text, bar);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        tools_bg->addButton(button, id);
        row->addWidget(button);
        return button;
    };
    btn_t_canto = tool(QStringLiteral("🟫 Cantos"), 0);
    btn_t_ranura = tool(QStringLiteral("➖ Ranura"), 1);
    btn_t_bisagra = tool(QStringLiteral("⏺ Bisagras"), 2);
    btn_t_canto->setChecked(true);
    connect(tools_bg, &QButtonGroup::buttonClicked, this, &PieceEditorDrawer::_tool_changed);
    // Connected after _tool_changed because slots run in the order of connection: the tool has
    // been switched by the time the scroll position is worked out.
    connect(tools_bg, &QButtonGroup::buttonClicked, this, &PieceEditorDrawer::keep_tools_in_view);
    m_tool_bar = bar;
    return bar;
}

// Builds one settings panel per tool in a stack that shows a single panel at a time. The inputs'
// change handlers keep the groove and hinge maps up to date while the user types, so save_data can
// read the sides and the count from there.
QWidget *PieceEditorDrawer::build_tool_stack()
{
    stack = new QStackedWidget(this);
    stack->setStyleSheet(QStringLiteral("background: transparent;"));

    auto *canto = new QFrame(stack);
    canto->setStyleSheet(
        QStringLiteral("QFrame { background-color: #FFFFFF; border: 1px solid #E5E7EB; border-radius: 8px; }"));
    auto *canto_column = new QVBoxLayout(canto);
    auto *hint = new QLabel(QStringLiteral("Enchape a aplicar al hacer clic en un borde:"), canto);
    hint->setStyleSheet(caption_style(METRICS.FONT_SIZE_BODY));
    canto_column->addWidget(hint);
    auto *picker = new QHBoxLayout;
    canto_column->addLayout(picker);
    lbl_color_box = new QLabel(canto);
    lbl_color_box->setFixedSize(METRICS.ICON_SIZE_BASE, METRICS.ICON_SIZE_BASE);
    // The same grey that the preview uses for an empty band name, so the square and the preview
    // agree before a code is chosen.
    lbl_color_box->setStyleSheet(
        QStringLiteral("background-color: #9CA3AF; border-radius: 4px; border: 1px solid #D1D5DB;"));
    cb_canto_mat = new QComboBox(canto);
    // Editable, so a code outside the list can be typed, and on_catalogue_changed can put back a
    // text that the new list does not hold.
    cb_canto_mat->setEditable(true);
    cb_canto_mat->setMinimumHeight(METRICS.INPUT_HEIGHT);
    cb_canto_mat->setStyleSheet(_combo_style());
    // Fires for typed text as well as for a picked entry, so the colour square follows both.
    connect(cb_canto_mat, &QComboBox::currentTextChanged, this, &PieceEditorDrawer::_update_color_box);
    picker->addWidget(lbl_color_box);
    picker->addWidget(cb_canto_mat);
    panel_canto = canto;

    auto *groove = new QFrame(stack);
    groove->setStyleSheet(QStringLiteral("QFrame { background-color: #FEF3C7; border: 1px solid ")
                          + theme_text(C_DORADO) + QStringLiteral("; border-radius: 8px; }"));
    auto *groove_column = new QVBoxLayout(groove);
    lbl_ran_side = new QLabel(QStringLiteral("Lado Activo: Ninguno"), groove);
    lbl_ran_side->setStyleSheet(QStringLiteral("font-weight: bold; color: ") + theme_text(C_DORADO)
                                + QStringLiteral("; border: none;"));
    groove_column->addWidget(lbl_ran_side);
    auto *groove_inputs = new QHBoxLayout;
    groove_column->addLayout(groove_inputs);
    inp_ran_dist = _create_input(groove_inputs, QStringLiteral("Dist."), QStringLiteral("18"));
    inp_ran_prof = _create_input(groove_inputs, QStringLiteral("Prof."), QStringLiteral("8"));
    inp_ran_esp = _create_input(groove_inputs, QStringLiteral("Esp."), QStringLiteral("4"));
    // Connected after the starting texts are in place, so building does not trigger it. One
    // handler serves the three inputs, whichever of them changed.
    for (QLineEdit *input : {inp_ran_dist, inp_ran_prof, inp_ran_esp})
        connect(input, &QLineEdit::textChanged, this, &PieceEditorDrawer::_update_ranura_vals);
    panel_ranura = groove;

    auto *hinge = new QFrame(stack);
    hinge->setStyleSheet(
        QStringLiteral("QFrame { background-color: #EFF6FF; border: 1px solid #3B82F6; border-radius: 8px; }"));
    auto *hinge_column = new QVBoxLayout(hinge);
    lbl_bis_side = new QLabel(QStringLiteral("Lado Activo: Ninguno"), hinge);
    lbl_bis_side->setStyleSheet(QStringLiteral("font-weight: bold; color: #3B82F6; border: none;"));
    hinge_column->addWidget(lbl_bis_side);
    // The starting 0 agrees with the count in default_bisagra(), so input and map match before a
    // row is loaded.
    inp_bis_cant = _create_input(hinge_column, QStringLiteral("Cantidad"), QStringLiteral("0"));
    connect(inp_bis_cant, &QLineEdit::textChanged, this, &PieceEditorDrawer::_update_bisagra_vals);
    std::tie(w_imprimir_bisagra, btn_imprimir_bisagra, std::ignore) =
        _create_switch(QStringLiteral("Imprimir Plano"), false, METRICS.FONT_SIZE_TITLE);
    // load_special_cut blocks this signal while it restores the switch from a row, so the handler
    // answers to changes made outside loading.
    connect(btn_imprimir_bisagra, &QPushButton::toggled, this, &PieceEditorDrawer::_activar_impresion_bisagra);
    hinge_column->addWidget(w_imprimir_bisagra);
    panel_bisagra = hinge;

    // The order of adding gives the page indexes: bands 0, groove 1, hinges 2, the same as the
    // button ids in build_toolbar.
    stack->addWidget(panel_canto);
    stack->addWidget(panel_ranura);
    stack->addWidget(panel_bisagra);
    return stack;
}

QWidget *PieceEditorDrawer::build_footer()
{
    auto *footer = new QFrame(this);
    footer->setStyleSheet(QStringLiteral("background-color: #F9FAFB; border-top: 1px solid #E5E7EB;"));
    auto *row = new QHBoxLayout(footer);
    const int m = METRICS.MARGIN_BASE;
    row->setContentsMargins(m, m, m, m);
    // The stretch comes before the buttons and pushes both to the right edge.
    row->addStretch();
    btn_cancel = new QPushButton(QStringLiteral("Cancelar"), footer);
    btn_cancel->setStyleSheet(QStringLiteral("padding: 0 15px; background: white; border: 1px solid #D1D5DB; "
                                             "border-radius: 6px; font-weight: bold; color: #374151;"));
    btn_save = new QPushButton(QStringLiteral("Guardar Cambios"), footer);
    btn_save->setStyleSheet(QStringLiteral("padding: 0 15px; background: ") + theme_text(C_VERDE_OSCURO)
                            + QStringLiteral("; color: white; border-radius: 6px; font-weight: bold;"));
    for (QPushButton *button : {btn_cancel, btn_save}) {
        button->setMinimumHeight(METRICS.BUTTON_HEIGHT);
        button->setCursor(Qt::PointingHandCursor);
        row->addWidget(button);
    }
    connect(btn_cancel, &QPushButton::clicked, this, &PieceEditorDrawer::close_drawer);
    // save_data closes the drawer itself after emitting, so no second connection to close_drawer
    // is needed.
    connect(btn_save, &QPushButton::clicked, this, &PieceEditorDrawer::save_data);
    return footer;
}

// Puts a caption above a line edit, adds the pair to `layout` and returns just the line edit. The
// wrapping container is a child of the drawer at first and passes to the widget that owns the
// layout, so the caller has nothing to delete.
QLineEdit *PieceEditorDrawer::_create_input(QLayout *layout, const QString &label_text, const QString &text,
                                            std::optional<int> width)
{
    auto *container = new QWidget(this);
    // Lets the card or panel colour show through behind the caption; the input paints its own
    // background from _input_style().
    container->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *column = new QVBoxLayout(container);
    column->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(label_text, container);
    label->setStyleSheet(caption_style(METRICS.FONT_SIZE_SMALL));
    auto *input = new QLineEdit(text, container);
    input->setMinimumHeight(METRICS.INPUT_HEIGHT);
    input->setStyleSheet(_input_style());
    // Without a width the input shares the row's space with its neighbours.
    if (width)
        input->setFixedWidth(*width);
    column->addWidget(label);
    column->addWidget(input);
    layout->addWidget(container);
    return input;
}

// Builds a caption with a checkable button that acts as an on/off switch. Unlike _create_input it
// places nothing: the caller adds the returned container to a layout and connects its own handler
// to `toggled`.
std::tuple<QWidget *, QPushButton *, QLabel *> PieceEditorDrawer::_create_switch(const QString &label_text,
                                                                                 bool initial, const QString &font_size)
{
    auto *container = new QWidget(this);
    container->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *row = new QHBoxLayout(container);
    row->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(label_text, container);
    // An empty `font_size` means the body size, so a caller passes one only to differ from that.
    label->setStyleSheet(
        caption_style(font_size.isEmpty() ? METRICS.FONT_SIZE_BODY : font_size, QStringLiteral("#4B5563")));
    auto *button = new QPushButton(container);
    button->setCheckable(true);
    // The fixed height of 24 goes with the 12px corner radius in the sheet below: half the height
    // gives fully rounded ends.
    button->setFixedSize(40, 24);
    button->setCursor(Qt::PointingHandCursor);
    // The state is set before the text handler is connected, so the handler does not see this
    // change and the first text has to be set in the next line.
    button->setChecked(initial);
    button->setText(initial ? QStringLiteral("SI") : QStringLiteral("NO"));
    button->setStyleSheet(QStringLiteral("QPushButton { background: #E5E7EB; color: #9CA3AF; border-radius: 12px; "
                                         "font-weight: bold; font-size: ")
                          + METRICS.FONT_SIZE_SMALL
                          + QStringLiteral("; border: none; } QPushButton:checked { background: ")
                          + theme_text(C_DORADO) + QStringLiteral("; color: white; border: none; }"));
    // Connected before any other handler: they all see the new text.
    connect(button, &QPushButton::toggled, button,
            [button](bool on) { button->setText(on ? QStringLiteral("SI") : QStringLiteral("NO")); });
    row->addWidget(label);
    row->addWidget(button);
    return {container, button, label};
}

// The theme colours and font size are read at the call, so an input keeps the look that was
// current when its sheet was set. The focus rule changes the border's colour but not its 1px
// width, so the text does not shift when the input gains focus.
QString PieceEditorDrawer::_input_style()
{
    return QStringLiteral("QLineEdit { background-color: #FFFFFF; border: 1px solid #D1D5DB; border-radius: 6px; "
                          "padding: 0 10px; color: ")
        + theme_text(C_GRIS_OSCURO) + QStringLiteral("; font-size: ") + METRICS.FONT_SIZE_BODY
        + QStringLiteral("; font-weight: bold; } QLineEdit:focus { border: 1px solid ") + theme_text(C_VERDE_CLARO)
        + QStringLiteral("; }");
}

// Draws the arrow without an image: the box has no size of its own, and its 5px side borders are
// clear while the 5px top border is grey. What remains visible is a triangle pointing down, 10
// pixels wide and 5 high.
QString PieceEditorDrawer::_combo_style()
{
    return QStringLiteral("QComboBox { background-color: #FFFFFF; border: 1px solid #D1D5DB; border-radius: 6px; "
                          "padding: 0 10px; color: ")
        + theme_text(C_GRIS_OSCURO) + QStringLiteral("; font-size: ") + METRICS.FONT_SIZE_BODY
        + QStringLiteral("; font-weight: bold; } "
                         "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: top right; "
                         "width: 25px; border-left: 1px solid #D1D5DB; border-top-right-radius: 3px; "
                         "border-bottom-right-radius: 3px; } "
                         "QComboBox::down-arrow { image: none; border-left: 5px solid ")
        + kClearSide + QStringLiteral("; border-right: 5px solid ") + kClearSide
        + QStringLiteral("; border-top: 5px solid #6B7280; width: 0; height: 0; margin-right: 5px; }");
}

// Restyles the three tool buttons from their checked state, so it has to be called after that
// state has changed.
void PieceEditorDrawer::_update_toolbar_styles()
{
    // The groove and hinge colours are those of their panels' borders, which ties the active
    // button to the panel shown under the preview.
    const std::pair<QPushButton *, QString> tools[] = {{btn_t_canto, theme_text(C_VERDE_OSCURO)},
                                                       {btn_t_ranura, theme_text(C_DORADO)},
                                                       {btn_t_bisagra, QStringLiteral("#3b82f6")}};
    for (const auto &[button, color] : tools) {
        button->setMinimumHeight(METRICS.BUTTON_HEIGHT);
        // The active tool gets a white face with a 2px border in its colour. The other buttons
        // receive a complete grey sheet, which replaces the coloured one left from when they were
        // active.
        if (button->isChecked()) {
            button->setStyleSheet(QStringLiteral("QPushButton { background: #FFFFFF; color: ") + color
                                  + QStringLiteral("; border: 2px solid ") + color
                                  + QStringLiteral("; font-weight: bold; padding: 0 8px; border-radius: 6px; }"));
        } else {
            button->setStyleSheet(QStringLiteral("QPushButton { background: #E5E7EB; color: #6B7280; font-weight: "
                                                 "bold; padding: 0 8px; border-radius: 6px; border: none; }"));
        }
    }
}
