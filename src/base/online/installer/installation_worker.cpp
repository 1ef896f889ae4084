/*
 * Carries out one installation on a worker thread: it stops if Polyboard is running, finds the
 * library folder, downloads the package into memory and checks its hash, unpacks it into a
 * temporary folder, imports its .reg file and merges the files into the library. Each step returns
 * an Outcome, and one that has ended stops the chain; run() turns the last into a single
 * sig_finished. The steps share `dest_path`, which must be set before install(), and
 * `m_direct_body`, which keeps the downloaded bytes alive until they are unpacked.
 */
#include "base/online/installer/installation_worker.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <exception>

#include "base/core/json.h"
#include "base/core/json_depth.h"
#include "base/online/installer/library_path.h"
#include "base/online/installer/polyboard_registry.h"
#include "base/online/installer/reg_file.h"
#include "base/online/installer/tool_runner.h"
#include "base/paths/paths.h"
#include "base/settings/logger.h"
#include "base/settings/service_settings.h"
#include "base/settings/settings_store.h"

// How a step left the run: going on, or ending with the message to show.
struct InstallationWorker::Outcome
{
    // While this is false the other two fields mean nothing and the next step runs.
    bool ended = false;
    bool success = false;
    QString message;

    static Outcome next() { return {}; }
    static Outcome fail(const QString &message) { return {true, false, message}; }
    static Outcome done(const QString &message) { return {true, true, message}; }
};

namespace {

const QString kPermissionMessage =
    QStringLiteral("Error de permisos: Asegúrese de cerrar Polyboard completamente antes de instalar.");

// Logs the error with the step it came from and returns the text for the user, which leaves the
// step out: ("run", "x") logs "run: x" and shows "Error durante la instalación: x".
QString unexpected(const QString &where, const QString &error)
{
    vdlog::error(QStringLiteral("Error crítico en InstallationWorker:\n") + where + QStringLiteral(": ") + error);
    return QStringLiteral("Error durante la instalación: ") + error;
}

// A file step that failed: a refused permission has its own message.
QString file_failure(const QFileDevice &file, const QString &where)
{
    if (file.error() == QFileDevice::PermissionsError)
        return kPermissionMessage;
    // This text reaches both the log and the user, so the path goes through sanitize_path_log()
    // first.
    return unexpected(where, sanitize_path_log(file.fileName()) + QStringLiteral(": ") + file.errorString());
}

QString connection_failure(const online::HttpStream &stream)
{
    // The 10 minutes are the default total_ms of HttpStream::Limits (600000 ms); the text is
    // fixed, so a change of that default has to be repeated here.
    if (stream.failure() == online::HttpStream::Failure::TotalTimedOut)
        return QStringLiteral("Error de conexión: La descarga superó el tiempo máximo (10 minutos).");
    return QStringLiteral("Error de conexión: ") + stream.error_text();
}

QString text_of(const Json &value)
{
    // get<std::string>() throws on any other JSON type, so the type is tested first and a number
    // or null becomes an empty text.
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// The "error" text of a 403 body, or the fallback.
QString refusal_text(const QByteArray &body)
{
    // Returned when the body is no JSON, is no object, or has no "error" of type string. An
    // "error" that is an empty string is returned as it is.
    QString fallback = QStringLiteral("Acceso denegado. No tiene permisos para este recurso.");
    // A body nested too deep counts as unreadable, as one that is no JSON does.
    const auto parsed = parse_json_text(std::string_view(body.constData(), size_t(body.size())));
    if (!parsed || !parsed.value().is_object())
        return fallback;
    const Json &reply = parsed.value();
    const auto it = reply.find("error");
    if (it == reply.end() || !it->is_string())
        return fallback;
    return text_of(*it);
}

} // namespace

// The fields are filled from `_config`, so `_config` has to stay declared before them in the
// class: members are initialised in declaration order, not in the order written here. The app key
// is read once, at construction, so a later change of the service settings does not reach this
// run.
InstallationWorker::InstallationWorker(InstallationConfig config, InstallerSeams seams)
    : _config(std::move(config)), api_url(_config.api_url), email(_config.email), hwid(_config.hwid),
      categoria(_config.categoria), recurso_name(_config.recurso_name), export_folder_path(_config.export_folder_path),
      target_version(_config.target_version), api_key_segura(load_service_settings().app_key), m_seams(seams)
{
}

InstallationWorker::~InstallationWorker()
{
    // The owner joins the thread before it lets the object go; this is the last guard.
    abort_download();
    // The cancel above ends only a download; an unpacking, a registry import or a merge under way
    // runs to its own end, and this wait lasts as long.
    wait();
}

void InstallationWorker::abort_download()
{
    // The token is handed only to the HttpStream in download(). A cancel that comes before the
    // download makes its post() fail as cancelled.
    m_token.cancel();
}

PolyboardRegistry &InstallationWorker::registry() const
{
    // A registry given through the seams replaces the default one for reads and writes alike.
    return m_seams.registry ? *m_seams.registry : default_polyboard_registry();
}

// ---- Polyboard probes ---------------------------------------------------

bool InstallationWorker::_is_polyboard_running()
{
    // A check that cannot be made logs this warning and answers false, so the installation goes on
    // as if Polyboard were closed.
    const QString warning = QStringLiteral("No se pudo comprobar si PolyBoard está en ejecución: ");
    const QString program = installer::find_tasklist();
    if (program.isEmpty()) {
        vdlog::warning(warning + QStringLiteral("no se encontró 'tasklist'"));
        return false;
    }
    // The filter matches any image name beginning with Polyboard, and /NH drops the column titles.
    // With no match tasklist still prints a notice, so the lines are examined instead of taking
    // any output as a hit.
    const installer::ToolRun run = installer::run_tool(
        program, {QStringLiteral("/FI"), QStringLiteral("IMAGENAME eq Polyboard*"), QStringLiteral("/NH")},
        m_seams.tasklist_timeout_ms);
    if (!run.finished()) {
        vdlog::warning(warning + run.error_text);
        return false;
    }
    // One line per process, the image name first, in whatever case it was given.
    for (const QString &line : run.out.split(u'\n'))
        if (line.trimmed().startsWith(QLatin1String("polyboard"), Qt::CaseInsensitive))
            return true;
    return false;
}

// Tries the registry values in order, then the path cached by an earlier run, and returns an empty
// string when neither names a folder that exists. A folder found in the registry is written to the
// cache on the way.
QString InstallationWorker::_get_true_polyboard_path()
{
    const QString v = target_version;
    const QString folders_key = polyboard_key(v) + QStringLiteral("\\Folders");

    // The registry first: it is where Polyboard itself says its library is.
    const Result<bool> opened = registry().open_for_read(folders_key);
    // An error and a missing key (ok, but false) both lead to the cache below; only the logged
    // reason differs.
    if (!opened.ok() || !opened.value()) {
        vdlog::warning(QStringLiteral("No se pudo abrir la clave oficial de PolyBoard [") + folders_key
                       + QStringLiteral("]: ")
                       + (opened.ok() ? QString::fromUtf8(KEY_NOT_FOUND_TEXT) : opened.error()));
    } else {
        // Each row pairs a value name with a word its text must contain, and the first row that
        // leads to an existing folder wins. The words are in lower case because the text is
        // lowered before the comparison: a Library value of "D:\PB\Methods" passes through
        // "methods".
        static const std::pair<const char *, const char *> rows[] = {
            {"Library", "methods"}, {"Materials", "materials"}, {"Texture", "textures"}};
        for (const auto &[name, hint] : rows) {
            const std::optional<platform::RegValue> value = registry().read_value(folders_key, QString::fromUtf8(name));
            if (!value || (value->type != platform::RegType::String && value->type != platform::RegType::ExpandString))
                continue;
            if (!value->text.toLower().contains(QLatin1String(hint)))
                continue;
            QString candidate = installer::parent_of_library_value(value->text);
            // A folder that is gone from the disk does not end the search; the next row may still
            // name one that exists.
            if (!QFileInfo(candidate).isDir()) {
                vdlog::warning(QStringLiteral("La ruta existe en registro pero no en disco: ")
                               + sanitize_path_log(candidate));
                continue;
            }
            vdlog::info(QStringLiteral("Ruta detectada en [") + folders_key + u'\\' + QString::fromUtf8(name)
                        + QStringLiteral("]: ") + sanitize_path_log(candidate));
            QString map_error;
            // The callback returns whether it changed the data: false for a path already stored or
            // for an entry of the wrong type, true once the new path is in.
            const bool saved = modify_local_data_if([&](Json &data) {
                if (!data.contains("polyboard_paths"))
                    data["polyboard_paths"] = Json::object();
                Json &paths = data["polyboard_paths"];
                // An entry of another type is left as it is, since indexing it by key would throw.
                // The reason is carried out in `map_error` and logged after the call.
                if (!paths.is_object()) {
                    map_error = QStringLiteral("'polyboard_paths' no es un mapa (")
                        + QString::fromUtf8(paths.type_name()) + u')';
                    return false;
                }
                const std::string entry = candidate.toStdString();
                // contains() comes first because operator[] on an absent key would insert a null
                // entry.
                if (paths.contains(v.toStdString()) && paths[v.toStdString()] == entry)
                    return false;
                paths[v.toStdString()] = entry;
                return true;
            });
            if (!map_error.isEmpty())
                vdlog::warning(QStringLiteral("No se pudo guardar la caché: ") + map_error);
            else if (saved)
                vdlog::info(QStringLiteral("Ruta persistida en zq_config.json para PolyBoard ") + v);
            // Returned whether or not the cache could be written; the cache only serves later
            // runs.
            return candidate;
        }
    }

    // The cache, when the registry gives no existing folder.
    const Json data = load_local_data();
    // On JSON that is no object find() gives end(), so a settings text of another shape counts as
    // having no cache.
    const auto paths = data.find("polyboard_paths");
    if (paths == data.end())
        return QString();
    if (!paths->is_object()) {
        vdlog::warning(QStringLiteral("Error al leer caché zq_config.json: 'polyboard_paths' no es un mapa (")
                       + QString::fromUtf8(paths->type_name()) + u')');
        return QString();
    }
    const auto entry = paths->find(v.toStdString());
    if (entry == paths->end())
        return QString();
    if (!entry->is_string()) {
        vdlog::warning(QStringLiteral("Error al leer caché zq_config.json: la entrada de PolyBoard ") + v
                       + QStringLiteral(" no es texto"));
        return QString();
    }
    QString cached = text_of(*entry);
    // The folder may have been moved or deleted since it was cached, so the disk is asked again.
    if (cached.isEmpty() || !QFileInfo(cached).isDir())
        return QString();
    vdlog::info(QStringLiteral("Ruta de PolyBoard ") + v + QStringLiteral(" obtenida desde zq_config.json: ")
                + sanitize_path_log(cached));
    return cached;
}

// ---- the run -------------------------------------------------------------

void InstallationWorker::run()
{
    // Filled in by guarded_run() as soon as the folder exists, so that the cleanup below finds it
    // after an early return or an exception as well.
    QString temp_dir;
    Outcome outcome;
    // An exception that left the thread function would end the whole program, so each one becomes
    // a failed outcome here.
    try {
        outcome = guarded_run(temp_dir);
    } catch (const std::exception &e) {
        outcome = Outcome::fail(unexpected(QStringLiteral("run"), QString::fromUtf8(e.what())));
    } catch (...) {
        outcome = Outcome::fail(unexpected(QStringLiteral("run"), QStringLiteral("error desconocido")));
    }
    // Reached only if the chain came back with next() as its last outcome; the receiver still gets
    // a definite failure.
    if (!outcome.ended)
        outcome = Outcome::fail(unexpected(QStringLiteral("run"), QStringLiteral("la instalación no terminó")));
    // Emitted before the cleanup, so the temporary folder may still exist when a receiver reacts,
    // and trouble while deleting it can no longer change the result.
    emit sig_finished(outcome.success, outcome.message);

    try {
        if (!temp_dir.isEmpty() && QFileInfo::exists(temp_dir))
            QDir(temp_dir).removeRecursively();
        vdlog::info(QStringLiteral("Limpieza del sistema temporal finalizada."));
    } catch (const std::exception &e) {
        vdlog::error(QStringLiteral("Error crítico en el recolector de basura de archivos temporales: ")
                     + QString::fromUtf8(e.what()));
    }
}

// Polyboard's library and registry are only read until install() is reached, so a failure in the
// search, the download or the unpacking leaves both as they were.
InstallationWorker::Outcome InstallationWorker::guarded_run(QString &temp_dir)
{
    const QString v = target_version;
    if (_is_polyboard_running())
        return Outcome::fail(QStringLiteral("PolyBoard ") + v
                             + QStringLiteral(" está en ejecución.\n\nPor favor, ciérrelo completamente para que VA "
                                              "Dovada pueda inyectar la configuración de forma segura."));

    emit sig_progress(QStringLiteral("Localizando biblioteca física de PolyBoard ") + v + QStringLiteral("..."));
    const QString found = _get_true_polyboard_path();
    if (found.isEmpty() || !QFileInfo(found).isDir())
        return Outcome::fail(QStringLiteral("No se encontró la carpeta base para PolyBoard ") + v
                             + QStringLiteral(" en el sistema.\nAsegúrese de haber instalado 'Kestral Kit' "
                                              "correctamente antes de aplicar esta configuración."));
    // install() merges into this folder and apply_registry_file() writes it into the .reg text.
    dest_path = found;

    QByteArray package;
    Outcome downloaded = download(package);
    if (downloaded.ended)
        return downloaded;

    emit sig_progress(QStringLiteral("Descomprimiendo y validando archivos en memoria..."));
    QTemporaryDir temp(QDir(QDir::tempPath()).filePath(QStringLiteral("vadovada_install_XXXXXX")));
    if (!temp.isValid())
        return Outcome::fail(unexpected(QStringLiteral("carpeta temporal"), temp.errorString()));
    // This object is destroyed when the function returns, and with automatic removal it would take
    // the folder along; run() deletes it instead, through `temp_dir`.
    temp.setAutoRemove(false);
    temp_dir = temp.path();
    const QString extract_path = temp_dir + QStringLiteral("/extracted");
    if (!QDir().mkpath(extract_path))
        return Outcome::fail(unexpected(QStringLiteral("carpeta temporal"), sanitize_path_log(extract_path)));

    const installer::UnpackResult unpacked = installer::unpack_package(package, extract_path, m_seams.unpack);
    package = QByteArray();
    // `package` may be a mere view of this buffer, so it is emptied first and the buffer let go
    // second. From here on only the extracted files are needed, and the memory is free while they
    // are installed.
    m_direct_body.reset();
    switch (unpacked.outcome) {
    case installer::UnpackResult::Outcome::Done: break;
    case installer::UnpackResult::Outcome::TooLarge:
        return Outcome::fail(QStringLiteral("Error de Seguridad: El paquete descomprimido excede el tamaño o el "
                                            "número de archivos permitidos."));
    case installer::UnpackResult::Outcome::PermissionDenied: return Outcome::fail(kPermissionMessage);
    case installer::UnpackResult::Outcome::Failed:
        return Outcome::fail(unexpected(QStringLiteral("descompresión"), unpacked.error));
    }
    // Hidden and system entries are included, otherwise a package made up only of such files would
    // be taken for an empty one.
    if (QDir(extract_path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        return Outcome::fail(QStringLiteral("Error de Integridad: El archivo .zip está vacío o fue bloqueado en su "
                                            "totalidad por el sistema de seguridad."));
    return install(extract_path);
}

QByteArray InstallationWorker::request_body() const
{
    // An absent e-mail or session token is sent as an empty string, so the object has the same six
    // keys in every request.
    Json body = Json::object();
    body["api_key"] = api_key_segura.toStdString();
    body["email"] = email.toStdString();
    body["hwid"] = hwid.toStdString();
    body["categoria"] = categoria.toStdString();
    body["archivo"] = recurso_name.toStdString();
    body["session_token"] = _config.session_token.toStdString();
    // With `replace`, bytes that are not valid UTF-8 become the replacement character; the default
    // handler would throw. The -1 keeps the text on one line.
    return QByteArray::fromStdString(body.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// Judges the reply in the order it arrives: status, then hash header, then body, so a refused
// reply is dropped before its package is read. On success `package` holds the verified bytes;
// after a failure it may hold part of them, and the caller leaves without using it.
InstallationWorker::Outcome InstallationWorker::download(QByteArray &package)
{
    emit sig_progress(QStringLiteral("Conectando con el servidor seguro de VA Dovada..."));
    const QUrl url = usable_service_url(api_url);
    if (url.isEmpty())
        return Outcome::fail(QStringLiteral("Error de conexión: Servicio no configurado."));

    // The stream is local, so each early return below aborts and frees the reply through its
    // destructor.
    online::HttpStream stream(m_token, m_seams.http);
    // Has to come before post(), which turns the limit into an attribute of the request.
    stream.receive_directly(MAX_RAM_LIMIT);
    if (!stream.post(url, {{"Content-Type", "application/json"}}, request_body()))
        return Outcome::fail(connection_failure(stream));

    const int status = stream.status();
    if (status == 403) {
        QByteArray body;
        QByteArray piece;
        // Each read asks only for what is still missing, so the body never passes MAX_ERROR_BODY.
        // A longer or broken-off body is used as far as it came; cut in the middle it is no valid
        // JSON, and refusal_text() gives its fallback.
        while (body.size() < MAX_ERROR_BODY
               && stream.read(piece, MAX_ERROR_BODY - body.size()) == online::HttpStream::Read::Data)
            body += piece;
        return Outcome::fail(refusal_text(body));
    }
    // Redirects are not followed, so a 302 also ends here, with its code in the message.
    if (status != 200)
        return Outcome::fail(QStringLiteral("Error en el servidor de descargas (Código ") + QString::number(status)
                             + QStringLiteral(")."));
    // Tested before the body is read: without the header there would be nothing to compare the
    // package with.
    const QByteArray expected_hash = stream.header("X-File-Hash");
    if (expected_hash.isEmpty())
        return Outcome::fail(QStringLiteral("Error: El servidor no proporcionó una firma de seguridad (Hash)."));

    emit sig_progress(QStringLiteral("Descargando paquete de configuración de forma segura..."));
    // A body of announced size arrives in one buffer of that size: the pieces are
    // counted and hashed as they come, and not copied a second time.
    const std::optional<online::HttpStream::DirectBody> direct = stream.direct_body();
    if (!direct) {
        // Any other body is gathered in one buffer of the size it may reach, so
        // that it never moves while it grows: a move copies it, and the old and
        // the new buffer together would hold up to twice the limit. Pages not
        // yet written take no physical memory.
        bool announced_ok = false;
        const qint64 announced = stream.header("Content-Length").toLongLong(&announced_ok);
        // A missing, unreadable, zero or too large Content-Length reserves the full limit instead;
        // it is not an error at this point.
        const bool fits = announced_ok && announced > 0 && announced <= MAX_RAM_LIMIT;
        package.reserve(qsizetype(fits ? announced : MAX_RAM_LIMIT));
    }
    QCryptographicHash digest(QCryptographicHash::Sha256);
    qint64 downloaded_bytes = 0;
    QByteArray piece;
    // Leaves by End with the whole body counted and hashed, or returns on a failure or an excess.
    for (;;) {
        const online::HttpStream::Read read = stream.read(piece, PIECE_SIZE);
        if (read == online::HttpStream::Read::End)
            break;
        if (read == online::HttpStream::Read::Failed)
            return Outcome::fail(connection_failure(stream));
        downloaded_bytes += piece.size();
        // Counted before the piece is appended, so `package` stays within the space reserved for
        // it and an endless body is given up at the first piece past the limit.
        if (downloaded_bytes > MAX_RAM_LIMIT)
            return Outcome::fail(
                QStringLiteral("Error de Seguridad: La configuración excede el tamaño máximo seguro en memoria."));
        if (!direct)
            package += piece;
        digest.addData(piece);
    }
    if (direct) {
        // The size comes from Content-Length while the count is of bytes actually read. If 1000
        // were announced and 900 read, the last 100 bytes of the buffer would not be part of any
        // body.
        if (direct->size != downloaded_bytes)
            return Outcome::fail(QStringLiteral("Error de conexión: ") + QStringLiteral("respuesta incompleta"));
        // fromRawData() below copies nothing, and the stream goes away when this function returns;
        // the member keeps the buffer alive for the unpacking in guarded_run().
        m_direct_body = direct->owner;
        package = QByteArray::fromRawData(m_direct_body.data(), qsizetype(downloaded_bytes));
    }
    // toHex() writes lower-case digits and the comparison is exact, so the header has to carry the
    // SHA-256 as 64 lower-case hex digits.
    if (digest.result().toHex() != expected_hash)
        return Outcome::fail(
            QStringLiteral("Error de Seguridad: El paquete descargado está corrupto o fue manipulado."));
    stream.close();
    return Outcome::next();
}

// The registry step comes before the merge, so a package whose .reg file is rejected or cannot be
// imported leaves the library files alone.
InstallationWorker::Outcome InstallationWorker::install(const QString &extract_path)
{
    QStringList reg_files;
    // Looks only at the top level of the package; a .reg file in a subfolder is not found here and
    // stays among the files to merge.
    for (const QString &name : QDir(extract_path).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.toLower().endsWith(QLatin1String(".reg")))
            reg_files.append(name);
    // Only the first name in this order is applied. Any further .reg file stays in the folder that
    // is merged.
    reg_files = installer::listing_order(reg_files);

    // Stays true for a package without a .reg file: the export folder is then not touched, and the
    // closing message has nothing to warn about.
    bool folder_set = true;
    if (reg_files.isEmpty()) {
        emit sig_progress(
            QStringLiteral("El paquete no contiene archivo .reg. Continuando con la copia de archivos..."));
    } else {
        Outcome applied = apply_registry_file(extract_path, reg_files.first(), folder_set);
        if (applied.ended)
            return applied;
    }

    emit sig_progress(QStringLiteral("Instalando y fusionando recursos de forma segura..."));
    // Declared outside the choice below so that the reference stays valid through the merge.
    installer::MergeFileSystem real_files;
    installer::MergeFileSystem &files = m_seams.files ? *m_seams.files : real_files;
    const installer::MergeReport merged = installer::merge_into_library(extract_path, dest_path, files);

    emit sig_progress(QStringLiteral("Limpiando archivos temporales del sistema..."));
    QString message = QStringLiteral("¡Instalación completada con éxito! Su Polyboard está listo.");
    if (!folder_set)
        message += QStringLiteral("\n\nAtención: no se pudo fijar la carpeta de exportación de PolyBoard "
                                  "(Post-Procesador 33).");
    // Files passed over do not make the installation fail. The message gives their full number but
    // at most five paths: with 8 of them it says 8 and lists the first 5.
    if (!merged.passed_over.isEmpty()) {
        message += QStringLiteral("\n\nAtención: archivos no copiados (en uso o sin permiso): ")
            + QString::number(merged.passed_over.size());
        for (const QString &path : merged.passed_over.mid(0, 5))
            message += u'\n' + QDir::toNativeSeparators(path);
    }
    return Outcome::done(message);
}

// Rewrites the extracted .reg file for this machine, imports it with reg.exe, sets the export
// folder and deletes the file. `folder_set` is only ever changed to false, when that one value
// cannot be written.
InstallationWorker::Outcome InstallationWorker::apply_registry_file(const QString &extract_path, const QString &name,
                                                                    bool &folder_set)
{
    const QString v = target_version;
    emit sig_progress(QStringLiteral("Adaptando configuración (") + name
                      + QStringLiteral(") al entorno del cliente..."));
    const QString path = extract_path + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Outcome::fail(file_failure(file, QStringLiteral("lectura del registro")));
    const QByteArray bytes = file.readAll();
    file.close();

    const QString invalid = QStringLiteral("Error de Integridad: El archivo de registro del paquete no es válido.");
    std::optional<installer::RegText> text = installer::decode_reg_file(bytes);
    if (!text)
        return Outcome::fail(invalid);
    // Retargeted before it is checked, so the text that is checked is the very text that is
    // written back and imported.
    text->text = installer::retarget_reg_text(text->text, dest_path, v);
    const installer::RegCheck check = installer::check_reg_text(text->text, v);
    if (check.verdict == installer::RegCheck::Verdict::Invalid)
        return Outcome::fail(invalid);
    if (check.verdict == installer::RegCheck::Verdict::KeyNotAllowed)
        return Outcome::fail(QStringLiteral("Error de Seguridad: El archivo de registro del paquete intenta modificar "
                                            "una clave no permitida: ")
                             + check.key);

    const QByteArray rewritten = installer::encode_reg_file(*text);
    // The byte count and the flush are part of the test because a full disk may show only there,
    // and reg.exe would then import a truncated file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(rewritten) != rewritten.size()
        || !file.flush())
        return Outcome::fail(file_failure(file, QStringLiteral("escritura del registro")));
    // Closed before reg.exe opens the same path, so that no handle of this process is in its way.
    file.close();

    emit sig_progress(QStringLiteral("Aplicando archivo de registro en PolyBoard ") + v + QStringLiteral("..."));
    const QString reg_exe = installer::find_reg_exe();
    if (reg_exe.isEmpty())
        return Outcome::fail(
            QStringLiteral("Error Crítico: No se encontró la herramienta 'reg.exe' en el sistema operativo."));
    const installer::ToolRun run = installer::run_tool(
        reg_exe, {QStringLiteral("import"), QDir::toNativeSeparators(path)}, m_seams.reg_timeout_ms);
    // A time-out and a failed start are sorted out first, since the exit code has a meaning only
    // for a tool that ran to its end.
    if (run.outcome == installer::ToolRun::Outcome::TimedOut)
        return Outcome::fail(QStringLiteral("Error durante la instalación: reg.exe no respondió a tiempo."));
    if (run.outcome == installer::ToolRun::Outcome::NotStarted)
        return Outcome::fail(unexpected(QStringLiteral("reg.exe"), run.error_text));
    // Any non-zero exit code gets this one message; what reg.exe itself wrote goes only to the
    // log.
    if (run.exit_code != 0) {
        vdlog::error(QStringLiteral("Bloqueo de reg.exe detectado: ") + run.err.trimmed());
        return Outcome::fail(QStringLiteral("¡Atención! Su Antivirus o Windows Defender ha bloqueado la configuración "
                                            "de PolyBoard.\n\nPor favor, pause temporalmente su antivirus y vuelva a "
                                            "intentarlo."));
    }

    // Done after the import, because a .reg file that carries its own value for this folder would
    // otherwise overwrite the one chosen here.
    const VoidResult set = registry().set_expand_string(polyboard_key(v) + QStringLiteral("\\Export\\33"),
                                                        QStringLiteral(".Folder"), export_folder_path);
    if (!set.ok()) {
        vdlog::error(QStringLiteral("Error fijando ruta del Post-Procesador 33 (v") + v + QStringLiteral("): ")
                     + set.error());
        // Not the end of the run: the import has already taken effect, so install() goes on and
        // adds a warning to its final message.
        folder_set = false;
    }
    // The file has served its purpose and must be gone before the merge, which would otherwise
    // find it among the package's files. If it cannot be deleted, the folder's write permission
    // decides which message is shown.
    QFile used(path);
    if (!used.remove())
        return Outcome::fail(QFileInfo(extract_path).isWritable()
                                 ? unexpected(QStringLiteral("borrado del registro"), used.errorString())
                                 : kPermissionMessage);
    return Outcome::next();
}
