// Every control of the main window whole at the window sizes users work in
// (a window beside Polyboard, a laptop, a full HD screen), in each density
// tier: the piece table with its toolbar, the piece editor open, the drawings
// page and both tabs of the quotation page.
#include "scripted_prompts.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include "app/app_appearance.h"
#include "base/pricing/quotation_engine.h"
#include "base/theme/theme.h"
#include "gui/drawings/gestor_planos_widget.h"
#include "gui/drawings/pieza_item_widget.h"
#include "gui/drawings/planos_list_widget.h"
#include "gui/drawings/technical_drawings_phase.h"
#include "gui/editor/interactive_piece_view.h"
#include "gui/editor/piece_editor_drawer.h"
#include "gui/mainwindow/main_window.h"
#include "gui/quotation/quotation_phase.h"

#include <QCheckBox>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QQuickWidget>
#include <QResource>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

#include <climits>
#include <memory>

namespace {

// Buttons (switches, tool and tick buttons included), fields, pickers and the
// preview; the line edit inside a picker or a spin box is part of it.
bool is_control(QWidget *w)
{
    if (qobject_cast<QLineEdit *>(w))
        return !qobject_cast<QComboBox *>(w->parentWidget()) && !qobject_cast<QAbstractSpinBox *>(w->parentWidget());
    return qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)
        || qobject_cast<InteractivePieceView *>(w) || qobject_cast<QQuickWidget *>(w);
}

QRect in_window(const QWidget *w, const QWidget *window)
{
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

QString describe(const QWidget *w)
{
    QString text;
    if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        text = button->text().isEmpty() ? button->toolTip() : button->text();
    else if (const auto *input = qobject_cast<const QLineEdit *>(w))
        text = input->text();
    else if (const auto *combo = qobject_cast<const QComboBox *>(w))
        text = combo->currentText();
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('/') + w->objectName() + QStringLiteral(" '")
        + text + QLatin1Char('\'');
}

// What of `w` the user can see or scroll to: the window, cut by every
// ancestor; a scroll area lets its content out along the axes it scrolls
// (sideways only for item views: a form that needs a sideways scroll is cut).
// Empty when an ancestor has no size (a closed drawer).
std::optional<QRect> reachable(const QWidget *w, const QWidget *window)
{
    constexpr int kFar = INT_MAX / 4;
    QRect clip(-kFar, -kFar, 2 * kFar, 2 * kFar);
    bool scrolls_down = false, scrolls_sideways = false;
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (p->width() <= 0 || p->height() <= 0)
            return std::nullopt;
        const auto *area = qobject_cast<const QAbstractScrollArea *>(p->parentWidget());
        if (area && area->viewport() == p) {
            scrolls_down |= area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
            scrolls_sideways |= qobject_cast<const QAbstractItemView *>(area)
                && area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
        }
        QRect rect = in_window(p, window);
        if (scrolls_down)
            rect.setTop(-kFar), rect.setBottom(kFar);
        if (scrolls_sideways)
            rect.setLeft(-kFar), rect.setRight(kFar);
        clip &= rect;
        if (p == window)
            break;
    }
    return clip;
}

// A widget drawn narrower or lower than it needs shows cut text (a button
// squeezed to a sliver).
bool squeezed(const QWidget *w)
{
    if (qobject_cast<const QQuickWidget *>(w))
        return false;
    const QSize min = w->minimumSize().isEmpty() ? w->minimumSizeHint() : w->minimumSize();
    const QSize needed = min.boundedTo(w->maximumSize());
    return (needed.width() > 0 && w->width() < needed.width())
        || (needed.height() > 0 && w->height() < needed.height());
}

// Every visible control of the window that is cut or squeezed, one line each.
QStringList cut_controls(QWidget *window)
{
    QStringList cut;
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (!w->isVisible() || !is_control(w) || w->window() != window)
            continue;
        const std::optional<QRect> clip = reachable(w, window);
        if (!clip)
            continue;
        const QRect rect = in_window(w, window);
        if (!clip->contains(rect) || squeezed(w)) {
            const QRect &c = *clip;
            cut << describe(w)
                    + QStringLiteral(" at %1,%2 %3x%4 (min %5x%6) in %7..%8 x %9..%10")
                          .arg(rect.x())
                          .arg(rect.y())
                          .arg(rect.width())
                          .arg(rect.height())
                          .arg(w->minimumSizeHint().width())
                          .arg(w->minimumSizeHint().height())
                          .arg(c.left())
                          .arg(c.right())
                          .arg(c.top())
                          .arg(c.bottom());
        }
    }
    return cut;
}

// Lets the window finish what a show, a resize or a click left queued
// (layout requests, polish, zero-delay calls), emptying the event queue a few
// times over. The window runs no timer of its own to wait for: the editor's
// slide-in, its one animation here, is ended by the test (finish_slide_in).
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The editor's slide-in at its last frame at once, as when its 300 ms are over.
void finish_slide_in(PieceEditorDrawer &drawer)
{
    drawer.anim->setCurrentTime(drawer.anim->totalDuration());
}

std::vector<PieceRow> table_rows()
{
    std::vector<PieceRow> rows;
    for (int i = 0; i < 12; ++i) {
        PieceRow row = filled_row(QString());
        row[0] = i % 2 ? QStringLiteral("Melamina Roble Natural 18mm") : QStringLiteral("Melamina Blanca 18mm");
        row[1] = QString::number(1 + i % 3);
        row[2] = QString::number(400 + 37 * i);
        row[3] = QString::number(300 + 11 * i);
        row[4] = row[2];
        row[5] = row[3];
        row[6] = QStringLiteral("LARGO");
        row[7] = QStringLiteral("PVC Blanco 0.45");
        row[18] = QStringLiteral("Lateral Izquierdo");
        rows.push_back(row);
    }
    return rows;
}

// A wide board with bands, hinges and a special cut: every editor control shows.
QStringList editor_row()
{
    return {QStringLiteral("Melamina Roble Natural 18mm"),
            QStringLiteral("2"),
            QStringLiteral("2800"),
            QStringLiteral("2070"),
            QStringLiteral("2796"),
            QStringLiteral("2068"),
            QStringLiteral("LARGO"),
            QString(),
            QStringLiteral("PVC-1"),
            QStringLiteral("PVC-2"),
            QStringLiteral("ABS Roble 2mm"),
            QStringLiteral("L2"),
            QStringLiteral("3"),
            QString(),
            QString(),
            QString(),
            QString(),
            QStringLiteral("Curvo R50 Bisagrado"),
            QStringLiteral("Puerta Abatible Alacena")};
}

Json plano()
{
    Json datos = {{"lpx", 600}, {"lpy", 450}, {"lpz", 18}, {"taladros", Json::array()}, {"cortes", Json::array()}};
    for (int i = 0; i < 12; ++i)
        datos["taladros"].push_back({{"x", 40 + 40 * i}, {"y", 100}, {"dp", 12}, {"dia", 8}});
    datos["cortes"].push_back({{"x", 0}, {"y", 20}, {"w", 600}, {"h", 8}, {"dp", 8}});
    return datos;
}

PiezaList pieces()
{
    PiezaList out;
    for (int i = 0; i < 8; ++i) {
        auto p = std::make_shared<Pieza>();
        p->mat = i % 2 ? QStringLiteral("Melamina Roble Natural 18mm") : QStringLiteral("Melamina Blanca 18mm");
        p->cant = "2";
        p->l = "1850.5";
        p->a = "583";
        p->l_num = 1850.5;
        p->a_num = 583;
        p->id_mecanizado = QStringLiteral("MEC-%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        p->etiq = QStringLiteral("Costado Torre Horno Izquierdo");
        p->datos_plano = plano();
        p->requiere_plano = true;
        out.push_back(p);
    }
    return out;
}

// Whole inside the editor's scroll viewport, without scrolling.
bool in_view(const PieceEditorDrawer &drawer, const QWidget *w)
{
    const QWidget *viewport = drawer.findChild<QScrollArea *>()->viewport();
    return viewport->rect().contains(QRect(w->mapTo(viewport, QPoint(0, 0)), w->size()));
}

// A press on the middle of a side of the preview, where the user sees it.
void click_side(InteractivePieceView *view, QPointF scene_point)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(scene_point));
}

} // namespace

// The window of one test row, shown at its size, its tier chosen first.
struct SizedWindow
{
    SizedWindow()
    {
        QFETCH(int, screen_height);
        QFETCH(QSize, window);
        METRICS = ThemeMetrics(); // a calibration never goes back to a roomier tier
        METRICS.calibrate_to_screen(screen_height);
        w = std::make_unique<MainWindow>(&prompts);
        w->update_table(table_rows());
        w->resize(window);
        w->show();
        exposed = QTest::qWaitForWindowExposed(w.get());
        settle();
    }
    TestEnv env; // before the window: it reads the settings
    ScriptedPrompts prompts;
    std::unique_ptr<MainWindow> w;
    bool exposed = false;
};

// Each size in each density tier.
void add_sizes()
{
    QTest::addColumn<int>("screen_height");
    QTest::addColumn<QSize>("window");
    const std::pair<const char *, int> tiers[] = {{"spacious", 1080}, {"compact", 768}, {"ultra-compact", 700}};
    const QSize sizes[] = {{1024, 700}, {1200, 800}, {1280, 720}, {1366, 768}, {1920, 1080}};
    for (const auto &[tier, height] : tiers)
        for (const QSize &size : sizes)
            QTest::addRow("%s %dx%d", tier, size.width(), size.height()) << height << size;
}

// One class a page, so that CTest runs the pages side by side.
class WindowSizesCase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(QResource::registerResource(QStringLiteral(VD_BUILD_DIR "/resources.rcc")));
        apply_application_appearance(*qApp);
    }
};

class TestTablePageSizes : public WindowSizesCase
{
    Q_OBJECT

private slots:
    void tablePage_data() { add_sizes(); }
    void tablePage();
};

class TestEditorSizes : public WindowSizesCase
{
    Q_OBJECT

private slots:
    void editor_data() { add_sizes(); }
    void editor();
};

class TestDrawingsPageSizes : public WindowSizesCase
{
    Q_OBJECT

private slots:
    void drawingsPage_data() { add_sizes(); }
    void drawingsPage();
};

class TestQuotationPageSizes : public WindowSizesCase
{
    Q_OBJECT

private slots:
    void quotationPage_data() { add_sizes(); }
    void quotationPage();
};

// The piece table with its toolbar.
void TestTablePageSizes::tablePage()
{
    SizedWindow s;
    QVERIFY(s.exposed);
    QFETCH(QSize, window);
    QCOMPARE(s.w->size(), window);
    const QStringList cut = cut_controls(s.w.get());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

// The editor open on a wide board beside the table and its toolbar.
void TestEditorSizes::editor()
{
    SizedWindow s;
    QVERIFY(s.exposed);
    PieceEditorDrawer *drawer = s.w->editor_drawer;
    drawer->open_drawer(0, editor_row(), {{QStringLiteral("Melamina Roble Natural 18mm")}},
                        {{QStringLiteral("ABS Roble 2mm"), QStringLiteral("PVC-1"), QStringLiteral("PVC-2")}});
    finish_slide_in(*drawer);
    QTRY_COMPARE(drawer->anim->state(), QAbstractAnimation::Stopped);
    settle();
    QVERIFY(drawer->inp_corte_desc->isVisible());
    const QStringList cut = cut_controls(s.w.get());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));

    // Applying a band or hinges by clicking the preview: the code being
    // applied and the hinge count stay in view beside the preview.
    const std::pair<QPushButton *, QWidget *> tools[] = {{drawer->btn_t_canto, drawer->cb_canto_mat},
                                                         {drawer->btn_t_bisagra, drawer->inp_bis_cant}};
    for (const auto &[tool, field] : tools) {
        drawer->findChild<QScrollArea *>()->ensureWidgetVisible(tool); // the user scrolls to the tools
        QTest::mouseClick(tool, Qt::LeftButton);
        settle();
        InteractivePieceView *view = drawer->viewer;
        QWidget *scrolled = drawer->findChild<QScrollArea *>()->viewport();
        const QRect shown =
            scrolled->rect() & QRect(view->viewport()->mapTo(scrolled, QPoint(0, 0)), view->viewport()->size());
        QVERIFY(!shown.isEmpty());
        // The right side (L1) at the height of the part of the preview in view.
        const QPointF at = view->mapToScene(view->viewport()->mapFrom(scrolled, shown.center()));
        click_side(view, QPointF(2070, at.y()));
        settle();
        QVERIFY2(in_view(*drawer, view), qPrintable(tool->text()));
        QVERIFY2(in_view(*drawer, field), qPrintable(tool->text()));
    }
    QCOMPARE(drawer->canto_mats["L1"].get<std::string>(), std::string("ABS Roble 2mm"));
    QCOMPARE(drawer->bisagra["side"].get<std::string>(), std::string("L1"));
}

void TestDrawingsPageSizes::drawingsPage()
{
    SizedWindow s;
    QVERIFY(s.exposed);
    s.w->page_phase2->load_data(pieces(), s.env.root() + QStringLiteral("/Cocina.vdp"));
    s.w->switch_to_phase(1);
    settle();
    const QStringList cut = cut_controls(s.w.get());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    // The rows' texts give way, never the list: nothing to scroll sideways,
    // and a material, summary or label wider than its place ends in "…" with
    // the whole text as tooltip.
    QCOMPARE(s.w->page_phase2->gestor_planos->list_widget->horizontalScrollBar()->maximum(), 0);
    for (PiezaItemWidget *row : s.w->page_phase2->gestor_planos->widgets_visuales) {
        if (!row->isVisible())
            continue;
        const QRect inside = row->rect();
        for (QLabel *text : {row->lbl_titulo(), row->lbl_subtitulo(), row->lbl_etiqueta()}) {
            QVERIFY2(!squeezed(text), qPrintable(text->text()));
            QVERIFY2(inside.contains(text->geometry()), qPrintable(text->text()));
            if (text->fontMetrics().horizontalAdvance(text->text()) > text->contentsRect().width())
                QCOMPARE(text->toolTip(), text->text());
            else
                QVERIFY(text->toolTip().isEmpty());
        }
        QVERIFY(inside.contains(row->chk_export()->geometry()));
    }
}

// Both tabs: the internal costs with the pieces' materials, the proposal.
void TestQuotationPageSizes::quotationPage()
{
    SizedWindow s;
    QVERIFY(s.exposed);
    QuotationEngine engine;
    s.w->page_phase3->load_data(&engine, pieces(), &s.w->project_config);
    s.w->switch_to_phase(2);
    for (int tab = 0; tab < s.w->page_phase3->tabs->count(); ++tab) {
        s.w->page_phase3->tabs->setCurrentIndex(tab);
        settle();
        const QStringList cut = cut_controls(s.w.get());
        QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("tab %1: ").arg(tab) + cut.join(QStringLiteral("; "))));
    }
}

int main(int argc, char *argv[])
{
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    return vd_test::run(argc, argv,
                        {vd_test::test_class<TestTablePageSizes>(), vd_test::test_class<TestEditorSizes>(),
                         vd_test::test_class<TestDrawingsPageSizes>(), vd_test::test_class<TestQuotationPageSizes>()});
}

#include "test_window_sizes.moc"
