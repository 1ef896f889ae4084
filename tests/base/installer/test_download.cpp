/*
 * Runs the whole installation worker against a local HTTP server and checks what is sent, what the
 * user is told and what is left on disk. Helpers build a small package and a reply whose hash
 * header can be made wrong on purpose. The replies test picks a scripted answer by the keyword in
 * its row, adjusts the address or time limits where needed, and only then builds the worker.
 * Whatever the outcome, the temporary folders must be gone and the cleanup logged.
 */
#include <QSettings>
#include <QTest>

#include "base/settings/logger.h"
#include "base/settings/service_settings.h"
#include "support/deep_json.h"
#include "support/installer_rig.h"
#include "support/zip_builder.h"
#include "test_installer.h"

namespace {

// Also decides the expected success flag in replies(): a row succeeds exactly when its message is
// this one.
const QString kSuccess = QStringLiteral("¡Instalación completada con éxito! Su Polyboard está listo.");

// Holds one file and no .reg, so a run with it reports that the package has none and goes on to
// copying.
QByteArray small_package()
{
    ZipBuilder zip;
    zip.file(QStringLiteral("Methods/corte.txt"), "corte");
    return zip.build();
}

// The hash is a parameter instead of being computed here, so that rows can pass one that is upper
// case, empty or of other bytes.
ScriptedReply package_reply(const QByteArray &body, const QByteArray &hash)
{
    return ScriptedReply::json(200, body)
        .with_header("Content-Type", "application/zip")
        .with_header("X-File-Hash", hash);
}

} // namespace

void TestDownload::requestBodyAndHeaders()
{
    InstallerRig rig;
    QSettings ini(service_settings_path(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("service/app_key"), QStringLiteral("KEY-1"));
    // Writes the key to disk before the run, so that a separate settings object can read it from
    // the file.
    ini.sync();
    rig.serve_package(small_package());
    InstallationWorker worker(rig.config());
    const WorkerRun run = rig.run(worker);
    QVERIFY2(run.success, qPrintable(run.message));

    const QList<RecordedRequest> requests = rig.server.requests();
    // Checked before indexing; it also proves that the package is fetched with a single request.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, QByteArray("POST"));
    QCOMPARE(requests[0].path, QByteArray("/api/descargar.php"));
    QCOMPARE(requests[0].headers.value("content-type"), QByteArray("application/json"));
    // Keys in the service's order; the token last.
    QCOMPARE(requests[0].body,
             QByteArray(R"({"api_key":"KEY-1","email":"taller@example.com","hwid":"hw-1",)"
                        R"("categoria":"profesional","archivo":"pack.zip","session_token":"tok"})"));
    // The full list is compared, so a missing, extra or reordered message fails. The line about
    // the .reg file appears because small_package() has none.
    QCOMPARE(run.progress,
             (QStringList{"Localizando biblioteca física de PolyBoard 8...",
                          "Conectando con el servidor seguro de VA Dovada...",
                          "Descargando paquete de configuración de forma segura...",
                          "Descomprimiendo y validando archivos en memoria...",
                          "El paquete no contiene archivo .reg. Continuando con la copia de archivos...",
                          "Instalando y fusionando recursos de forma segura...",
                          "Limpiando archivos temporales del sistema..."}));
    // Proves that the file reached the library with its folder and its bytes intact.
    QCOMPARE(rig.library_file(QStringLiteral("Methods/corte.txt")), QByteArray("corte"));
}

void TestDownload::replies_data()
{
    // A keyword that replies() matches literally; a new row needs a branch of the same spelling
    // there, or it runs against an unscripted server.
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("prefix"); // the message only begins so
    // Counts requests to the download path on the rig's own server, so 0 means that nothing was
    // sent there.
    QTest::addColumn<int>("requests");

    const QString size =
        QStringLiteral("Error de Seguridad: La configuración excede el tamaño máximo seguro en memoria.");
    const QString corrupt = QStringLiteral("Error de Seguridad: El paquete descargado está corrupto o fue manipulado.");
    const QString no_hash = QStringLiteral("Error: El servidor no proporcionó una firma de seguridad (Hash).");
    const QString denied = QStringLiteral("Acceso denegado. No tiene permisos para este recurso.");

    // The limit is inclusive: 52428800 bytes (50 * 1024 * 1024) pass and one more is refused.
    QTest::newRow("exactly 52428800 bytes accepted") << "exact" << kSuccess << false << 1;
    QTest::newRow("52428801 bytes refused") << "over" << size << false << 1;
    QTest::newRow("body without a length") << "unannounced" << kSuccess << false << 1;
    // With no length announced, the limit has to be applied to the bytes as they arrive.
    QTest::newRow("52428801 bytes without a length refused") << "over unannounced" << size << false << 1;
    QTest::newRow("connection closed early") << "early close"
                                             << "Error de conexión: " << true << 1;
    // The digest is right but in capitals, and it is refused: the comparison is case-sensitive.
    QTest::newRow("hash in capitals") << "upper hash" << corrupt << false << 1;
    QTest::newRow("hash of other bytes") << "wrong hash" << corrupt << false << 1;
    QTest::newRow("no hash header") << "no hash" << no_hash << false << 1;
    // An empty header is treated like an absent one, not as a hash that fails to match.
    QTest::newRow("empty hash header") << "empty hash" << no_hash << false << 1;
    // The server's own text reaches the user unchanged; the rows after it show when the fixed text
    // takes its place.
    QTest::newRow("403 with its error") << "403 error"
                                        << "Licencia vencida para este equipo." << false << 1;
    QTest::newRow("403 without error") << "403 no error" << denied << false << 1;
    QTest::newRow("403 not JSON") << "403 html" << denied << false << 1;
    // A number under "error" is not converted to text; the fixed message is used.
    QTest::newRow("403 error not a text") << "403 number" << denied << false << 1;
    // The "error" text lies behind the filler, past the part that is read, so it must not be
    // shown.
    QTest::newRow("403 of 1 MiB read only in part") << "403 big" << denied << false << 1;
    QTest::newRow("403 nested 64 levels") << "403 depth 64"
                                          << "Licencia vencida para este equipo." << false << 1;
    // The "error" text comes before the deep part, yet it is not used: a body nested too deeply is
    // rejected as a whole.
    QTest::newRow("403 nested 65 levels unreadable") << "403 depth 65" << denied << false << 1;
    // Far past the limit, the reply must still end in the ordinary message and not exhaust the
    // stack.
    QTest::newRow("403 nested 70000 levels unreadable") << "403 depth 70000" << denied << false << 1;
    QTest::newRow("500") << "500"
                         << "Error en el servidor de descargas (Código 500)." << false << 1;
    // A redirect status is reported like any other unexpected code.
    QTest::newRow("307 not followed") << "307"
                                      << "Error en el servidor de descargas (Código 307)." << false << 1;
    QTest::newRow("302 to another listener not followed")
        << "302 elsewhere"
        << "Error en el servidor de descargas (Código 302)." << false << 1;
    // The text says 10 minutes although this row shortens the deadline to 600 ms; the wording does
    // not follow the setting.
    QTest::newRow("trickle past the deadline")
        << "trickle"
        << "Error de conexión: La descarga superó el tiempo máximo (10 minutos)." << false << 1;
    QTest::newRow("server silent") << "silent"
                                   << "Error de conexión: El servidor no respondió" << true << 1;
    // The hash matches, so the integrity check passes and the failure comes from unpacking.
    QTest::newRow("hashed body that is no ZIP") << "not zip"
                                                << "Error durante la instalación: " << true << 1;
    // Refused before any connection, hence 0 requests.
    QTest::newRow("no service address") << "no address"
                                        << "Error de conexión: Servicio no configurado." << false << 0;
    QTest::newRow("plain http to another host") << "foreign http"
                                                << "Error de conexión: Servicio no configurado." << false << 0;
    QTest::newRow("nothing listens") << "refused"
                                     << "Error de conexión: " << true << 0;
}

void TestDownload::replies()
{
    QFETCH(QString, reply);
    QFETCH(QString, message);
    QFETCH(bool, prefix);
    QFETCH(int, requests);

    InstallerRig rig;
    InstallerSeams seams;
    QString api_url = rig.api_url();
    const QByteArray package = small_package();
    const QByteArray hash = sha256_hex(package);
    // Declared after the package and hash that its handler captures by reference, so the server is
    // destroyed before them.
    LoopbackHttpServer elsewhere; // a second address a redirect may name
    QVERIFY(elsewhere.start());
    elsewhere.set_handler([&](const RecordedRequest &) { return package_reply(package, hash); });
    if (reply == QLatin1String("exact")) {
        const QByteArray exact = zip_of_exact_size(52428800);
        // Guards the boundary row: a builder that is off by one byte would make it test something
        // else.
        QCOMPARE(exact.size(), 52428800);
        rig.serve_package(exact);
    } else if (reply == QLatin1String("over")) {
        // The hash covers the extra byte too, so size is the only reason to refuse. 52428800 + 1
        // gives 52428801.
        const QByteArray over = zip_of_exact_size(52428800) + 'x';
        rig.serve(package_reply(over, sha256_hex(over)));
    } else if (reply == QLatin1String("unannounced")) {
        rig.serve(package_reply(package, hash).without_length());
    } else if (reply == QLatin1String("over unannounced")) {
        const QByteArray over = zip_of_exact_size(52428800) + 'x';
        rig.serve(package_reply(over, sha256_hex(over)).without_length());
    } else if (reply == QLatin1String("early close")) {
        // Half the body arrives under the hash of the whole, and the expected message blames the
        // connection, not the hash.
        rig.serve(package_reply(package, hash).closed_after(package.size() / 2));
    } else if (reply == QLatin1String("upper hash")) {
        rig.serve(package_reply(package, hash.toUpper()));
    } else if (reply == QLatin1String("wrong hash")) {
        rig.serve(package_reply(package, sha256_hex("otro")));
    } else if (reply == QLatin1String("no hash")) {
        // The plain builder is used because package_reply() would add the hash header, even if
        // empty.
        rig.serve(ScriptedReply::json(200, package));
    } else if (reply == QLatin1String("empty hash")) {
        rig.serve(package_reply(package, QByteArray()));
    } else if (reply == QLatin1String("403 error")) {
        rig.serve(ScriptedReply::json(403, R"({"error": "Licencia vencida para este equipo."})"));
    } else if (reply == QLatin1String("403 no error")) {
        rig.serve(ScriptedReply::json(403, R"({"detalle": "sin permiso"})"));
    } else if (reply == QLatin1String("403 html")) {
        rig.serve(ScriptedReply::json(403, "<html>Forbidden</html>"));
    } else if (reply == QLatin1String("403 number")) {
        rig.serve(ScriptedReply::json(403, R"({"error": 5})"));
    } else if (reply == QLatin1String("403 big")) {
        // The filler is 1024 * 1024 bytes and stands before "error", which makes the order of the
        // keys matter.
        rig.serve(
            ScriptedReply::json(403, R"({"relleno": ")" + QByteArray(1024 * 1024, 'a') + R"(", "error": "tarde"})"));
    } else if (reply.startsWith(QLatin1String("403 depth "))) {
        // The object is the first level; its "error" comes before the nested value.
        const int levels = reply.mid(10).toInt();
        // "403 depth " is 10 characters long, so the number starts at index 10. "403 depth 64"
        // gives 64, hence 63 nested arrays inside the object.
        rig.serve(ScriptedReply::json(
            403, R"({"error": "Licencia vencida para este equipo.", "x": )" + nested_arrays_text(levels - 1) + "}"));
    } else if (reply == QLatin1String("500")) {
        rig.serve(ScriptedReply::json(500, "{}"));
    } else if (reply == QLatin1String("307")) {
        // The redirect target would deliver a valid package, so a client that followed it would
        // succeed and fail the row.
        rig.server.set_handler([&](const RecordedRequest &request) {
            if (request.path == "/otro")
                return package_reply(package, hash);
            return ScriptedReply::json(307, {}).with_header("Location", "/otro");
        });
    } else if (reply == QLatin1String("302 elsewhere")) {
        // Points at the second server, which also holds a valid package, so following the redirect
        // would show up both as a success and as a request there.
        const QByteArray target = elsewhere.url(QStringLiteral("/api/descargar.php")).toUtf8();
        rig.serve(ScriptedReply::json(302, {}).with_header("Location", target));
    } else if (reply == QLatin1String("trickle")) {
        // The overall deadline, shortened so that the slow body overruns it within the test.
        seams.http.total_ms = 600;
        const QByteArray big = zip_of_exact_size(200000);
        rig.serve(package_reply(big, sha256_hex(big)).trickled(4096, 100));
    } else if (reply == QLatin1String("silent")) {
        // Limits the wait for an answer, as opposed to the overall deadline used for the trickle
        // row.
        seams.http.wait_ms = 300;
        rig.serve(ScriptedReply::silent());
    } else if (reply == QLatin1String("not zip")) {
        // The body is hashed as it stands, so the failure can only come after the hash check.
        rig.serve(package_reply("esto no es un zip", sha256_hex("esto no es un zip")));
    } else if (reply == QLatin1String("no address")) {
        api_url.clear();
    } else if (reply == QLatin1String("foreign http")) {
        api_url = QStringLiteral("http://example.com/api/descargar.php");
    } else if (reply == QLatin1String("refused")) {
        api_url = QStringLiteral("http://127.0.0.1:%1/api/descargar.php").arg(LoopbackHttpServer::closed_port());
    }

    vdlog::Capture capture;
    // Built after the branches, because they may change the address and the time limits.
    InstallationWorker worker(rig.config_at(api_url), seams);
    const WorkerRun run = rig.run(worker);

    QVERIFY(run.finished);
    if (prefix)
        QVERIFY2(run.message.startsWith(message), qPrintable(run.message));
    else
        QCOMPARE(run.message, message);
    // Ties the flag to the message, so a failure text can never come with success set.
    QCOMPARE(run.success, message == kSuccess);
    QCOMPARE(int(rig.server.requests_to("/api/descargar.php").size()), requests);
    // No row may reach a redirect target, neither on the same server nor on the other one.
    QVERIFY(rig.server.requests_to("/otro").isEmpty());
    QVERIFY(elsewhere.requests().isEmpty());
    // Expected in every row, including those that fail before sending anything.
    QVERIFY(capture.contains(QStringLiteral("INFO - Limpieza del sistema temporal finalizada.")));
    QCOMPARE(rig.leftover_temp_folders(), QStringList());
    if (reply == QLatin1String("not zip"))
        QVERIFY(capture.contains(QStringLiteral("ERROR - Error crítico en InstallationWorker:\n")));
    // Looks only for a file of roughly the right size: the archive's 52428800 bytes include its
    // own headers, so the content is somewhat smaller.
    if (reply == QLatin1String("exact"))
        QVERIFY(rig.library_file(QStringLiteral("paquete.bin")).size() > 52000000);
}

// Shows that the check for a running program comes before everything else: no progress message, no
// request and no installation.
void TestDownload::polyboardRunningSendsNothing()
{
    InstallerRig rig;
    rig.tools.prints(QStringLiteral("tasklist"), QStringLiteral("PolyBoard.exe   4242 Console   1   120.000 KB\r\n"));
    // A valid package is on offer, so only the running program can explain why the installation
    // does not succeed.
    rig.serve_package(small_package());
    vdlog::Capture capture;
    InstallationWorker worker(rig.config());
    const WorkerRun run = rig.run(worker);

    QCOMPARE(run.message,
             QStringLiteral("PolyBoard 8 está en ejecución.\n\nPor favor, ciérrelo completamente para que "
                            "VA Dovada pueda inyectar la configuración de forma segura."));
    QVERIFY(!run.success);
    // Even the message about locating the library, the first in a normal run, must not appear.
    QVERIFY(run.progress.isEmpty());
    QVERIFY(rig.server.requests().isEmpty());
    // The early exit still passes through the cleanup.
    QVERIFY(capture.contains(QStringLiteral("INFO - Limpieza del sistema temporal finalizada.")));
    QCOMPARE(rig.leftover_temp_folders(), QStringList());
}
