/*
 * Drives a shown piece editor as a user would and turns its state into text that tables can
 * compare. EditorHost puts the drawer in a window and collects what its signals deliver; open()
 * loads a piece and ends the slide, run() plays scripted actions, and save() returns the data of
 * that one save. The slide has to be over before sides are clicked, because scene points are
 * mapped through the view's current geometry. fields() then reads the controls and the drawer's
 * data into a map, and mismatches() checks it against "key=value" entries.
 */
#include "editor_fixture.h"

#include "gui/editor/interactive_piece_view.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTest>

QStringList strings(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *t : texts)
        out << QString::fromUtf8(t);
    return out;
}

// Fills all 19 places with empty text and then overwrites the given ones, so positions must lie in
// 0 to 18. If a position is given twice, the later text stays.
QStringList piece_row(std::initializer_list<std::pair<int, const char *>> values)
{
    QStringList row;
    for (int i = 0; i < 19; ++i)
        row << QString();
    for (const auto &[position, text] : values)
        row[position] = QString::fromUtf8(text);
    return row;
}

// The events go to the viewport, which is where a graphics view receives the mouse. The point is
// mapped again for the release, so it follows any change the press made to the view.
void press_scene(InteractivePieceView *view, QPointF p)
{
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(p));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(p));
}

// A side without a strip gives the scene's origin, so a press there is still sent.
QPointF side_middle(const InteractivePieceView *view, const QString &side)
{
    const HitboxLine *strip = view->hitbox(side);
    return strip ? strip->line().center() : QPointF();
}

EditorHost::EditorHost()
{
    auto *layout = new QHBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    // The host is the drawer's parent and deletes it, so the plain pointer owns nothing.
    drawer = new PieceEditorDrawer(&host);
    layout->addWidget(drawer);
    // The drawer gets the address of the member, so a test may change the catalogue after the host
    // is built and the next read sees it.
    drawer->set_catalogue_source([this] { return &catalogue; });
    QObject::connect(drawer, &PieceEditorDrawer::saved,
                     [this](int row, const PieceEditData &data) { saved.append(std::make_pair(row, data)); });
    QObject::connect(drawer, &PieceEditorDrawer::closed, [this] { ++closed; });
    // The host is as wide as the fully open drawer, so the end of the slide fits inside it.
    host.resize(PieceEditorDrawer::OPEN_WIDTH, 1100);
    host.show();
    (void)QTest::qWaitForWindowExposed(&host);
}

void EditorHost::finish_slide()
{
    // Jumps the animation to its last moment instead of waiting for it. The events and the layout
    // are then run so that the final width has reached the controls.
    drawer->anim->setCurrentTime(drawer->anim->duration());
    QCoreApplication::processEvents();
    host.layout()->activate();
    QCoreApplication::processEvents();
}

void EditorHost::open(int row, const std::optional<QStringList> &piece, const QStringList &edges)
{
    drawer->open_drawer(row, piece, QStringList{QStringLiteral("Melamina Blanca 18mm")}, edges);
    finish_slide();
}

void EditorHost::click_side(const QString &side)
{
    press_scene(drawer->viewer, side_middle(drawer->viewer, side));
}

// Each entry is split at its first blank, and "type" is split once more: "type etiq puerta izq"
// gives the field "etiq" and the text "puerta izq", inner blanks kept.
void EditorHost::run(const QStringList &actions)
{
    for (const QString &action : actions) {
        const QString verb = action.section(u' ', 0, 0);
        const QString rest = action.section(u' ', 1);
        if (verb == QLatin1String("tool")) {
            // Any name other than "ranura" or "bisagra" picks the canto tool.
            QAbstractButton *tool = rest == QLatin1String("ranura") ? drawer->btn_t_ranura
                : rest == QLatin1String("bisagra")                  ? drawer->btn_t_bisagra
                                                                    : drawer->btn_t_canto;
            QTest::mouseClick(tool, Qt::LeftButton);
        } else if (verb == QLatin1String("pick")) {
            drawer->cb_canto_mat->setCurrentText(rest);
        } else if (verb == QLatin1String("side")) {
            click_side(rest);
        } else if (verb == QLatin1String("type")) {
            const QString field = rest.section(u' ', 0, 0);
            const QString text = rest.section(u' ', 1);
            // The material is a combo box and not a line edit, so it is dealt with before the map
            // of inputs.
            if (field == QLatin1String("mat")) {
                drawer->cb_mat->setEditText(text);
                continue;
            }
            const QMap<QString, QLineEdit *> inputs = {
                {QStringLiteral("largo"), drawer->inp_largo},    {QStringLiteral("ancho"), drawer->inp_ancho},
                {QStringLiteral("cant"), drawer->inp_cant},      {QStringLiteral("etiq"), drawer->inp_etiq},
                {QStringLiteral("dist"), drawer->inp_ran_dist},  {QStringLiteral("prof"), drawer->inp_ran_prof},
                {QStringLiteral("esp"), drawer->inp_ran_esp},    {QStringLiteral("count"), drawer->inp_bis_cant},
                {QStringLiteral("desc"), drawer->inp_corte_desc}};
            // The field must be one of the nine keys above, because value() gives a null pointer
            // for a name it doesn't hold.
            QLineEdit *input = inputs.value(field);
            // The old text goes first, since typed keys are inserted into what is there. With no
            // text after the field name, the input is just left empty. Keys, unlike setText, also
            // pass through any validator.
            input->clear();
            QTest::keyClicks(input, text);
        } else if (verb == QLatin1String("print")) {
            drawer->btn_imprimir_bisagra->click();
        } else if (verb == QLatin1String("corte")) {
            drawer->btn_corte->click();
        } else if (verb == QLatin1String("veta")) {
            drawer->btn_veta->click();
        } else {
            // Ends the whole test program, so a misspelt action can't pass as a step that did
            // nothing.
            qFatal("unknown action %s", qPrintable(action));
        }
    }
}

// The list's size before and after the click tells whether this click saved. If it did not, the
// result is a null value and not the data of an earlier save.
PieceEditData EditorHost::save()
{
    const qsizetype before = saved.size();
    QTest::mouseClick(drawer->btn_save, Qt::LeftButton);
    return saved.size() > before ? saved.last().second : Json();
}

namespace {

// A missing key and a null both read as "-", while an empty string stays empty, so the two cases
// can be told apart. Strings come without quotes; a number 3 reads as "3".
QString text_of(const Json &map, const char *key)
{
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return QStringLiteral("-");
    return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
}

// The caption and the checked state must agree. A checked button that says "NO" gives "text NO but
// checked SI", which no table entry of "SI" or "NO" matches.
QString switch_state(const QPushButton *button)
{
    const QString expected = button->isChecked() ? QStringLiteral("SI") : QStringLiteral("NO");
    return button->text() == expected ? expected
                                      : QStringLiteral("text %1 but checked %2").arg(button->text(), expected);
}

} // namespace

QMap<QString, QString> EditorHost::fields() const
{
    const PieceEditorDrawer &d = *drawer;
    QStringList bands;
    for (const char *side : {"L1", "L2", "A1", "A2"}) {
        const bool banded = d.cantos[side] != 0;
        // A missing code reads as "-", which is not empty, so an unbanded side without a code
        // entry shows "BROKEN(-)". A banded side with an empty code shows "BROKEN()".
        const QString code = text_of(d.canto_mats, side);
        // Invariant: a side is banded exactly when its code is not empty.
        const QString shown = banded == !code.isEmpty() ? code : QStringLiteral("BROKEN(") + code + u')';
        bands << QLatin1String(side) + u'=' + shown;
    }
    return {{QStringLiteral("title"), d.lbl_title->text()},
            {QStringLiteral("mat"), d.cb_mat->currentText()},
            {QStringLiteral("cant"), d.inp_cant->text()},
            {QStringLiteral("l"), d.inp_largo->text()},
            {QStringLiteral("a"), d.inp_ancho->text()},
            {QStringLiteral("etiq"), d.inp_etiq->text()},
            {QStringLiteral("veta"), switch_state(d.btn_veta)},
            {QStringLiteral("corte"), switch_state(d.btn_corte)},
            {QStringLiteral("desc"), d.inp_corte_desc->text()},
            {QStringLiteral("desc_shown"), d.inp_corte_desc->isHidden() ? QStringLiteral("0") : QStringLiteral("1")},
            {QStringLiteral("print"), switch_state(d.btn_imprimir_bisagra)},
            {QStringLiteral("bands"), bands.join(u',')},
            {QStringLiteral("hinge"), text_of(d.bisagra, "side") + u':' + text_of(d.bisagra, "cant")},
            {QStringLiteral("hinge_input"), d.inp_bis_cant->text()},
            {QStringLiteral("hinge_label"), d.lbl_bis_side->text()},
            {QStringLiteral("groove"),
             text_of(d.ranura, "side") + u':' + text_of(d.ranura, "dist") + u'/' + text_of(d.ranura, "prof") + u'/'
                 + text_of(d.ranura, "esp")},
            {QStringLiteral("groove_inputs"),
             d.inp_ran_dist->text() + u'/' + d.inp_ran_prof->text() + u'/' + d.inp_ran_esp->text()},
            {QStringLiteral("groove_label"), d.lbl_ran_side->text()},
            {QStringLiteral("tool"), d.current_tool}};
}

// Only the listed keys are compared, so a table names just what it cares about. An empty result
// means that all of them matched.
QString mismatches(const QMap<QString, QString> &actual, const QStringList &expected)
{
    QStringList out;
    for (const QString &entry : expected) {
        const QString key = entry.section(u'=', 0, 0);
        // Takes everything after the first "=", so values may contain more of them:
        // "bands=L1=X,L2=" has the key "bands" and the value "L1=X,L2=".
        const QString value = entry.section(u'=', 1);
        if (!actual.contains(key))
            out << QStringLiteral("no field ") + key;
        else if (actual.value(key) != value)
            out << key + QStringLiteral(": got '") + actual.value(key) + QStringLiteral("', want '") + value + u'\'';
    }
    return out.join(u'\n');
}
