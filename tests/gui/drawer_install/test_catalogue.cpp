/*
 * Follows the catalogue from the HTTP reply to the widgets of the install page, with a loopback
 * server in place of the service. shapes runs a table of replies through CatalogueRig and compares
 * the text of shown(). Other tests look at redirects, colours, request headers and the configured
 * address. Held and silent replies keep a fetch running at a known point, so that a second
 * opening, the deletion of the page and the drawer's relay can be tried in the middle of it.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include "catalogue_rig.h"
#include "support/deep_json.h"
#include "test_drawer_install.h"

namespace {

// One label for a failed connection, a bad status and unusable content alike; it takes the place
// of the sections.
const QString kFailed = "label:No se pudieron cargar los recursos.\nVerifique su conexión a internet.";

} // namespace

void TestCatalogue::shapes_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("shown");

    QTest::newRow("empty object is a failure") << 200 << QByteArray("{}") << kFailed;
    // The body would be a good catalogue, so it is the status alone that makes this a failure.
    QTest::newRow("404") << 404 << QByteArray(R"({"gratis": {"archivos": [{"nombre": "A", "archivo": "a"}]}})")
                         << kFailed;
    QTest::newRow("not JSON") << 200 << QByteArray("<html>") << kFailed;
    QTest::newRow("a list at the top") << 200 << QByteArray(R"([{"gratis": 1}])") << kFailed;
    // Well-formed and with a usable section: the long text in "x" alone is 1024 * 1024 bytes, so
    // the whole body is over the limit and is refused for its size.
    QTest::newRow("over 1 MiB") << 200
                                << QByteArray(R"({"gratis": {"archivos": [{"nombre": "A", "archivo": "a"}]}, "x": ")")
            + QByteArray(1024 * 1024, 'x') + "\"}"
                                << kFailed;
    // The object is the first level, the nested value of "x" the rest.
    const QByteArray entry = R"({"gratis": {"archivos": [{"nombre": "A", "archivo": "a"}]}, "x": )";
    // The limit is inclusive: 1 level for the object and 63 for the arrays make 64 and pass. One
    // array more makes 65, and the whole reply fails although "x" is not a section.
    QTest::newRow("nested 64 levels") << 200 << entry + nested_arrays_text(63) + "}"
                                      << "Beneficios Gratis[A=gratis/a]";
    QTest::newRow("nested 65 levels is a failure") << 200 << entry + nested_arrays_text(64) + "}" << kFailed;
    // 1 + 69999 levels. Input this deep must end in the same label, and not in an exhausted stack.
    QTest::newRow("nested 70000 levels is a failure") << 200 << entry + nested_objects_text(69999) + "}" << kFailed;
    // Unlike the empty object, an object with only unknown keys is a valid catalogue: it shows
    // nothing, not even the failure label.
    QTest::newRow("keys outside the five")
        << 200 << QByteArray(R"({"otros": {"archivos": [{"nombre": "A"}]}})") << QString();
    // cnc comes first in the reply but last on the page; the order is the page's own.
    QTest::newRow("fixed order, whatever the file's")
        << 200
        << QByteArray(R"({"cnc": {"titulo_visible": "Router", "archivos": [{"nombre": "C", "archivo": "c.zip"}]},)"
                      R"( "gratis": {"titulo_visible": "Libre", "archivos": [{"nombre": "G", "archivo": "g.zip"}]}})")
        << "Libre[G=gratis/g.zip]|Router[C=cnc/c.zip]";
    // A section without files is dropped together with its title and leaves no empty heading.
    QTest::newRow("empty list not shown")
        << 200
        << QByteArray(R"({"gratis": {"archivos": []}, "master": {"archivos": [{"nombre": "M", "archivo": "m"}]}})")
        << "Beneficios Master[M=master/m]";
    // null, an empty text, 0, an empty object and a missing key are treated like an empty list,
    // and a title does not save the section.
    QTest::newRow("files empty in other ways")
        << 200
        << QByteArray(R"({"campana": {"archivos": null}, "gratis": {"archivos": ""}, "profesional": {"archivos": 0},)"
                      R"( "master": {"archivos": {}}, "cnc": {"titulo_visible": "X"}})")
        << QString();
    // An empty title is kept, while a missing one gets the default. The empty entry still makes a
    // row, with the caption "Opción" and an empty package.
    QTest::newRow("empty title kept") << 200 << QByteArray(R"({"gratis": {"titulo_visible": "", "archivos": [{}]}})")
                                      << "[Opción=gratis/]";
    QTest::newRow("entries in list order")
        << 200
        << QByteArray(R"({"profesional": {"archivos": [{"nombre": "Uno", "archivo": "1.zip"},)"
                      R"( {"nombre": "Dos", "archivo": "2.zip", "extra": true}]}})")
        << "Beneficios Profesional[Uno=profesional/1.zip,Dos=profesional/2.zip]";
    // Faults stay local: the section that is a text is skipped, as are 5 and "x" in the list. An
    // object with wrong types still makes a row, with defaults for both values, and the good entry
    // after it is unaffected.
    QTest::newRow("odd shapes skipped or defaulted")
        << 200
        << QByteArray(R"({"campana": "texto", "gratis": {"archivos": [5, "x", {"nombre": 7, "archivo": ["a"]},)"
                      R"( {"nombre": "Bien", "archivo": "b.zip"}]}})")
        << "Beneficios Gratis[Opción=gratis/,Bien=gratis/b.zip]";
    // The click reports the category with the package, so two equal packages remain
    // distinguishable.
    QTest::newRow("same package in two sections")
        << 200
        << QByteArray(R"({"gratis": {"archivos": [{"nombre": "P", "archivo": "p.zip"}]},)"
                      R"( "master": {"archivos": [{"nombre": "P", "archivo": "p.zip"}]}})")
        << "Beneficios Gratis[P=gratis/p.zip]|Beneficios Master[P=master/p.zip]";
}

void TestCatalogue::shapes()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, shown);

    CatalogueRig rig;
    rig.serve(status, body);
    QVERIFY(rig.open_and_wait());
    QCOMPARE(rig.shown(), shown);
}

// A redirect to another address is a failed fetch: that address hears nothing.
void TestCatalogue::redirectNotFollowed()
{
    CatalogueRig rig;
    LoopbackHttpServer elsewhere;
    QVERIFY(elsewhere.start());
    elsewhere.set_handler([](const RecordedRequest &) {
        return ScriptedReply::json(200, R"({"gratis": {"archivos": [{"nombre": "A", "archivo": "a"}]}})");
    });
    // This address would serve a good catalogue, so a followed redirect would show up as a section
    // in place of the failure label.
    const QByteArray target = elsewhere.url(QStringLiteral("/api/recursos.json")).toUtf8();
    rig.server.set_handler(
        [&](const RecordedRequest &) { return ScriptedReply::json(302, {}).with_header("Location", target); });
    QVERIFY(rig.open_and_wait());
    QCOMPARE(rig.shown(), kFailed);
    QCOMPARE(rig.server.requests().size(), 1);
    QCOMPARE(elsewhere.requests().size(), 0);
}

void TestCatalogue::sectionColours()
{
    CatalogueRig rig;
    QByteArray body = "{";
    // The exact reverse of the order expected below, so the colours are checked along with the
    // page's own order.
    for (const char *key : {"cnc", "master", "profesional", "gratis", "campana"})
        body += QByteArray("\"") + key + R"(": {"archivos": [{"nombre": "x"}]},)";
    // Removes the comma after the last entry, which JSON does not allow before the closing brace.
    body.chop(1);
    rig.serve(200, body + "}");
    QVERIFY(rig.open_and_wait());
    QStringList looks;
    for (int i = 0; i < rig.page->dyn_layout->count(); ++i) {
        auto *section = qobject_cast<SeccionAcordeon *>(rig.page->dyn_layout->itemAt(i)->widget());
        looks << section->titulo_base + " " + section->lbl_toggle->styleSheet();
    }
    QCOMPARE(looks,
             (QStringList{"Beneficios Campaña Especial color: #8B5CF6;", "Beneficios Gratis color: #77A67E;",
                          "Beneficios Profesional color: #40684D;", "Beneficios Master color: #BF8724;",
                          "Beneficios CNC color: #515150;"}));
}

void TestCatalogue::requestHeaders()
{
    CatalogueRig rig;
    rig.serve(200, R"({"gratis": {"archivos": [{"nombre": "A", "archivo": "a"}]}})");
    // Opened without waiting: the loading label is there only until the fetch has filled the page,
    // so it is read before the event loop runs again.
    rig.page->_build_install_content();
    auto *loading = qobject_cast<QLabel *>(rig.page->dyn_layout->itemAt(0)->widget());
    QCOMPARE(loading->text(), "Cargando opciones premium...");
    QCOMPARE(loading->styleSheet(), "font-family: Inter; color: #6B7280; font-style: italic; border: none;");
    QVERIFY(QTest::qWaitFor([&] { return rig.page->recursos_thread.isNull(); }, 10000));

    const QList<RecordedRequest> requests = rig.server.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, QByteArray("GET"));
    QCOMPARE(requests[0].path, QByteArray("/api/recursos.json"));
    QCOMPARE(requests[0].headers.value("user-agent"),
             QByteArray("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36"));
    QCOMPARE(requests[0].headers.value("accept"), QByteArray("application/json"));
}

// No address, or one that is never used, is not a connection fault: the label
// says what is missing and where it is set.
void TestCatalogue::noServiceAddress_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("shown");
    // The folder differs from run to run, so the row holds a mark that the test replaces with the
    // real path.
    QTest::newRow("not set") << QString()
                             << "label:No hay una dirección del servicio configurada.\n"
                                "Se indica en la clave base_url de la sección [service] del archivo "
                                "vadovada_service.ini, en la carpeta <folder>.";
    // Refused before anything is sent. The next row shows that plain http to the local machine is
    // accepted: there it is the connection that fails.
    QTest::newRow("plain http to another host")
        << "http://servicio.example"
        << "label:La dirección del servicio de vadovada_service.ini no es válida: debe empezar por https://.";
    QTest::newRow("set, nothing listening") << "http://127.0.0.1:9" << kFailed;
}

void TestCatalogue::noServiceAddress()
{
    QFETCH(QString, base);
    QFETCH(QString, shown);
    CatalogueRig rig;
    // Overwrites the address written by the rig. The page is already built by then, so this works
    // only because the address is read at the opening.
    set_service_base(base);
    QVERIFY(rig.open_and_wait());
    const QString folder = QDir::toNativeSeparators(QFileInfo(service_settings_path()).absolutePath());
    QCOMPARE(rig.shown(), QString(shown).replace(QStringLiteral("<folder>"), folder));
    // The rig's server is running all the while; a request here would mean that an old address was
    // still in use.
    QVERIFY(rig.server.requests().isEmpty());
}

void TestCatalogue::secondOpeningDuringFetch()
{
    CatalogueRig rig;
    // A held reply is kept back until release_held, which fixes the moment at which the second
    // opening happens.
    rig.server.set_handler([](const RecordedRequest &) {
        return ScriptedReply::held(200, R"({"gratis": {"archivos": [{"nombre": "A", "archivo": "a"}]}})");
    });
    rig.page->_build_install_content();
    // Waits until the request has reached the server, so that the fetch is surely under way.
    QVERIFY(QTest::qWaitFor([&] { return rig.server.held_count() == 1; }, 10000));
    // A QPointer, since the second opening replaces this layout and a plain pointer could be left
    // dangling.
    const QPointer<QVBoxLayout> first = rig.page->dyn_layout;
    rig.page->_build_install_content();
    QVERIFY(rig.page->dyn_layout != first);
    QCOMPARE(rig.shown(), "label:Cargando opciones premium...");

    rig.server.release_held();
    QVERIFY(QTest::qWaitFor([&] { return rig.page->recursos_thread.isNull(); }, 10000));
    // One request serves both openings. Its result must go into the layout that is current when it
    // arrives and not into the one it was started for.
    QCOMPARE(rig.server.requests().size(), 1);
    QCOMPARE(rig.shown(), "Beneficios Gratis[A=gratis/a]");
}

void TestCatalogue::pageGoesDuringFetch()
{
    CatalogueRig rig;
    // No answer ever comes, so the fetch cannot end by itself during the test.
    rig.server.set_handler([](const RecordedRequest &) { return ScriptedReply::silent(); });
    rig.page->_build_install_content();
    QVERIFY(QTest::qWaitFor([&] { return rig.server.requests().size() == 1; }, 10000));
    // Turns null when the thread object is deleted, which can still be checked after the page is
    // gone.
    QPointer<WorkerRecursos> thread = rig.page->recursos_thread;
    QElapsedTimer clock;
    clock.start();
    rig.page.reset(); // the fetch is stopped, not left running under a deleted parent
    // The bound shows that the fetch is broken off and that the destructor does not sit waiting
    // for an answer.
    QVERIFY(clock.elapsed() < 2000);
    QVERIFY(thread.isNull());
}

void TestCatalogue::drawerBuildsPageZeroAndRelays()
{
    CatalogueRig rig;
    // The rig's own page is never opened here, so the requests counted below come from the
    // drawer's page alone.
    rig.server.set_handler([](const RecordedRequest &) {
        return ScriptedReply::held(200, R"({"cnc": {"archivos": [{"nombre": "Router", "archivo": "r.zip"}]}})");
    });
    // Declared after the rig and so destroyed before it, while the prompts it was given still
    // exist.
    UnifiedLeftDrawer drawer;
    drawer.set_prompts(&rig.prompts);
    QSignalSpy requested(&drawer, &UnifiedLeftDrawer::install_requested);
    InstallPage *page = drawer.page_install;
    QCOMPARE(drawer.current_page(), 0);
    QVERIFY(!page->dyn_layout); // nothing is fetched before the first opening

    drawer.open_section("install");
    drawer.open_section("install"); // while the first fetch runs: no second request
    // The reply is held, so both openings above fall within the same fetch.
    QVERIFY(QTest::qWaitFor([&] { return rig.server.held_count() == 1; }, 10000));
    QCOMPARE(drawer.title_text(), "Instalación");
    rig.server.release_held();
    QVERIFY(QTest::qWaitFor([&] { return page->recursos_thread.isNull(); }, 10000));
    QCOMPARE(rig.server.requests().size(), 1);

    auto *section = qobject_cast<SeccionAcordeon *>(page->dyn_layout->itemAt(0)->widget());
    QVERIFY(section);
    section->toggle();
    section->content_area->findChild<QPushButton *>()->click(); // only Polyboard 8: no question
    QCOMPARE(requested.size(), 1);
    // The drawer passes on the page's signal with its three arguments: category, package and the
    // version as text.
    QCOMPARE(requested.first(), (QList<QVariant>{"cnc", "r.zip", "8"}));
}
