/*
 * Drives InstallPage::_handle_download_request() against prepared registry states and checks three
 * results: the boxes shown, the version picker and the install_requested signal. versions() takes
 * its cases from versions_data(), creates one registry key per installed version and scripts the
 * answers of the prompts. refusedRegistryStore() goes a level lower and overwrites the file behind
 * the registry with text that does not read. Keys, answers and the spy must be in place before the
 * call, because the results are compared as soon as it returns.
 */
#include "base/online/installer/polyboard_registry.h"
#include "catalogue_rig.h"
#include "support/deep_json.h"
#include "test_drawer_install.h"

#include <QFile>

namespace {

// A registry whose keys cannot be opened. The text of the failure has to turn up at the end of the
// error box, which is how the test tells this case from a missing key. Reads find nothing and
// writes report success.
class RefusingRegistry : public PolyboardRegistry
{
public:
    Result<bool> open_for_read(const QString &) const override { return Result<bool>::failure("Acceso denegado."); }
    std::optional<platform::RegValue> read_value(const QString &, const QString &) const override { return {}; }
    VoidResult set_expand_string(const QString &, const QString &, const QString &) override { return success(); }
};

// Title and text joined by "|", the form that box_texts() returns, so one comparison covers both.
const QString kQuestion = "Recomendación VA Dovada|Te recomendamos realizar esta instalación en PolyBoard 8 para "
                          "aprovechar al máximo esta configuración premium.\n\n¿Deseas continuar instalando en "
                          "PolyBoard 7 de todos modos?";

} // namespace

void TestDownloadRequest::versions_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("picked"); // "-": the picker is cancelled
    QTest::addColumn<int>("answer"); // the question's answer
    QTest::addColumn<QString>("emitted"); // the version asked for, empty: none
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("picker");

    const int yes = QMessageBox::Yes;
    const int no = QMessageBox::No;
    QTest::newRow("only 8: no picker, no question")
        << QStringList{"8"} << false << "" << yes << "8" << QStringList() << false;
    QTest::newRow("only 7, yes") << QStringList{"7"} << false << "" << yes << "7" << QStringList{kQuestion} << false;
    QTest::newRow("only 7, no") << QStringList{"7"} << false << "" << no << "" << QStringList{kQuestion} << false;
    // -1 is the value of neither button: closing the box has to count as a refusal, so no version
    // is emitted.
    QTest::newRow("only 7, box closed") << QStringList{"7"} << false << "" << -1 << "" << QStringList{kQuestion}
                                        << false;
    // With both versions present the question depends on the choice: 8 goes straight through, 7
    // leads to the same question as when it is the only one.
    QTest::newRow("both, 8 chosen") << QStringList{"7", "8"} << false << "PolyBoard 8" << yes << "8" << QStringList()
                                    << true;
    QTest::newRow("both, 7 chosen and confirmed")
        << QStringList{"7", "8"} << false << "PolyBoard 7" << yes << "7" << QStringList{kQuestion} << true;
    QTest::newRow("both, picker cancelled")
        << QStringList{"7", "8"} << false << "-" << yes << "" << QStringList() << true;
    // Differs from the row above in the answer given: here the picker is accepted with an empty
    // text, there it returns no value. Neither may emit a request or show a box.
    QTest::newRow("both, empty choice") << QStringList{"7", "8"} << false << "" << yes << "" << QStringList() << true;
    QTest::newRow("none installed") << QStringList() << false << "" << yes << ""
                                    << QStringList{"Error de Entorno|No se detectó PolyBoard instalado en este "
                                                   "equipo.\nPor favor instale PolyBoard "
                                                   "antes de continuar."}
                                    << false;
    // The key for 8 does exist in this row, so a failed opening must be reported as such and not
    // as "none installed".
    QTest::newRow("registry key cannot be opened")
        << QStringList{"8"} << true << "" << yes << ""
        << QStringList{"Error de Entorno|No se pudo leer el registro de PolyBoard: Acceso denegado."} << false;
}

void TestDownloadRequest::versions()
{
    QFETCH(QStringList, installed);
    QFETCH(bool, refused);
    QFETCH(QString, picked);
    QFETCH(int, answer);
    QFETCH(QString, emitted);
    QFETCH(QStringList, boxes);
    QFETCH(bool, picker);

    TestEnv env;
    for (const QString &v : installed)
        QVERIFY(platform::Registry().create_key(polyboard_key(v)));
    ScriptedPrompts prompts;
    // "-" becomes an empty optional, while "" stays a real answer holding an empty text. Rows that
    // expect no picker leave the answer unused.
    prompts.item_answers.append(picked == "-" ? std::nullopt : std::optional<QString>(picked));
    prompts.message_answers.append(answer);
    RefusingRegistry refusing;
    // With a null registry the page works on the keys created above; the refusing one is passed
    // just for the row that asks for it.
    InstallPage page(prompts, nullptr, refused ? &refusing : nullptr);
    QSignalSpy requested(&page, &InstallPage::install_requested);

    page._handle_download_request("profesional", "paquete.zip");

    QCOMPARE(prompts.box_texts(), boxes);
    // The title decides what is expected: the recommendation is a question with Yes and No, while
    // every other box is an error with Ok alone.
    for (const MessageSpec &box : prompts.boxes) {
        const bool question = box.title == "Recomendación VA Dovada";
        QCOMPARE(box.icon, question ? QMessageBox::Question : QMessageBox::Critical);
        QCOMPARE(box.standard_buttons, question ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok);
    }
    QCOMPARE(prompts.item_pickers.size(), picker ? 1 : 0);
    if (picker) {
        const ItemPickerSpec &spec = prompts.item_pickers.first();
        QCOMPARE(spec.title, "Selección de Versión");
        QCOMPARE(spec.label,
                 "Hemos detectado múltiples versiones.\n¿En qué versión de PolyBoard deseas instalar esta "
                 "configuración?");
        QCOMPARE(spec.items, (QStringList{"PolyBoard 7", "PolyBoard 8"}));
        QCOMPARE(spec.current, 0);
        QVERIFY(!spec.editable);
    }
    // The exact count also catches a request that is sent twice. The guard below keeps first()
    // from being called on an empty spy.
    QCOMPARE(requested.size(), emitted.isEmpty() ? 0 : 1);
    if (!emitted.isEmpty())
        QCOMPARE(requested.first(), (QList<QVariant>{"profesional", "paquete.zip", emitted}));
}

// A registry store that does not read stops the request with the environment
// box; the store is left as it was.
void TestDownloadRequest::refusedRegistryStore()
{
    TestEnv env;
    // With version 8 present a readable store would lead to a request, so its absence below is due
    // to the damaged file.
    QVERIFY(platform::Registry().create_key(polyboard_key(QStringLiteral("8"))));
    // The arrays are nested 70000 deep under "keys", which the reading of the store is expected to
    // refuse.
    const QByteArray bad = "{\"keys\": " + nested_arrays_text(70000) + "}";
    QFile file(platform::Registry().file());
    // Truncating drops what create_key() wrote, so the file holds exactly these bytes and can be
    // compared with them at the end.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bad);
    file.close();
    ScriptedPrompts prompts;
    InstallPage page(prompts, nullptr);
    QSignalSpy requested(&page, &InstallPage::install_requested);

    page._handle_download_request("profesional", "paquete.zip");

    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(prompts.boxes.first().title, QStringLiteral("Error de Entorno"));
    // Just the fixed start is compared, as the rest is the detail reported by the failed read.
    QVERIFY2(prompts.boxes.first().text.startsWith(QStringLiteral("No se pudo leer el registro de PolyBoard: ")),
             qPrintable(prompts.boxes.first().text));
    QCOMPARE(requested.size(), 0);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bad);
}
