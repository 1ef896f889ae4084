/*
 * Supplies the drawing tests with made-up pieces and a working panel. plano() makes the drawing
 * data, pieza() puts it into a piece and piezas() numbers a list of them. PanelFixture shows the
 * panel in a window, hands it the scripted prompts, the desktop and the pool, and attaches a spy
 * to each of three signals. The wait functions look for one signal more than on entry, so call
 * them after the request and before anything else runs the event loop to its end.
 */
#include "drawings_fixture.h"

#include "gui/drawings/gestor_planos_widget.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

#include <unistd.h>

namespace drawings_test {

Json plano(int drills, int cuts, int routes)
{
    Json datos = {{"lpx", 600}, {"lpy", 450}, {"lpz", 18}};
    // A count of 0 still writes an empty list, unlike a negative one. Bores stand 50 apart from x
    // = 60, so two lie at 60 and 110, and a twelfth at 610 is past the 600 of the panel.
    if (drills >= 0) {
        datos["taladros"] = Json::array();
        for (int i = 0; i < drills; ++i)
            datos["taladros"].push_back({{"x", 60 + 50 * i}, {"y", 100}, {"dp", 12}, {"dia", 8}});
    }
    if (cuts >= 0) {
        datos["cortes"] = Json::array();
        for (int i = 0; i < cuts; ++i)
            datos["cortes"].push_back({{"x", 0}, {"y", 20 + 30 * i}, {"w", 600}, {"h", 8}, {"dp", 8}});
    }
    if (routes >= 0) {
        datos["rutas"] = Json::array();
        for (int i = 0; i < routes; ++i)
            datos["rutas"].push_back({{"dp", 10},
                                      {"paths",
                                       Json::array({{{"type", "start"}, {"x", 100}, {"y", 300}},
                                                    {{"type", "line"}, {"x", 300}, {"y", 300}}})}});
    }
    return datos;
}

std::shared_ptr<Pieza> pieza(const QString &id, const QString &etiq, Json datos, bool requiere_plano)
{
    auto p = std::make_shared<Pieza>();
    p->mat = QStringLiteral("Melamina Blanca 18mm");
    p->l = "600";
    p->a = "450";
    p->id_mecanizado = id;
    p->etiq = etiq;
    p->datos_plano = std::move(datos);
    p->requiere_plano = requiere_plano;
    return p;
}

// Piece i has i bores, so no two pieces of a list share their drawing data. Piece 7, for instance,
// is MEC-07 with label P7 and 7 bores.
PiezaList piezas(int n)
{
    PiezaList out;
    for (int i = 1; i <= n; ++i)
        out.push_back(pieza(QStringLiteral("MEC-%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("P%1").arg(i),
                            plano(i, 0, 0)));
    return out;
}

PanelFixture::PanelFixture()
{
    pool.setMaxThreadCount(4);
    auto *layout = new QVBoxLayout(&window);
    // The window owns the panel. It is declared after the prompts, the desktop and the pool and so
    // is destroyed before them, which keeps the pointers passed below valid for as long as the
    // panel lives.
    panel = new GestorPlanosWidget(&window);
    layout->addWidget(panel);
    panel->set_prompts(&prompts);
    panel->set_desktop(&desktop);
    panel->set_thread_pool(&pool);
    state_spy = std::make_unique<QSignalSpy>(panel, &GestorPlanosWidget::sig_state_changed);
    export_spy = std::make_unique<QSignalSpy>(panel, &GestorPlanosWidget::sig_export_finished);
    preview_spy = std::make_unique<QSignalSpy>(panel, &GestorPlanosWidget::sig_preview_finished);
    QDir().mkpath(export_folder());
    // One answer is queued; a test that wants a cancelled picker clears the list.
    prompts.pick_answers << QStringList{export_folder()};
    window.resize(1200, 700);
    window.show();
}

// The order matters: jobs finish first, then the results they posted are delivered while the panel
// still exists. Cursors left by a test that ended early are removed last, as their stack belongs
// to the whole application.
PanelFixture::~PanelFixture()
{
    pool.waitForDone();
    QCoreApplication::sendPostedEvents();
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void PanelFixture::load(const PiezaList &list, const QString &base_path)
{
    panel->load_piezas(list, base_path);
}

bool PanelFixture::wait_export()
{
    // Counting from entry lets a test wait several times. A signal that came before the call is
    // not counted.
    const int before = int(export_spy->count());
    return QTest::qWaitFor([&] { return export_spy->count() > before; }, 60000);
}

bool PanelFixture::wait_preview()
{
    const int before = int(preview_spy->count());
    return QTest::qWaitFor([&] { return preview_spy->count() > before; }, 60000);
}

QString PanelFixture::export_folder() const
{
    return env.file(QStringLiteral("obra/planos"));
}

QString PanelFixture::preview_folder() const
{
    return env.file(QStringLiteral("tmp/vadovada-")) + QString::number(::geteuid());
}

QStringList files_in(const QString &folder)
{
    // Hidden files are listed too, so a leftover with a leading dot shows up. A missing folder
    // gives an empty list, the same as an empty one.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    // Sorted by character code, so capitals come before small letters: "MEC-01.pdf" before
    // "ab.pdf".
    names.sort();
    return names;
}

} // namespace drawings_test
