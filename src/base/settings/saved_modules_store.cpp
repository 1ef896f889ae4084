/*
 * Loads and rewrites a JSON array kept in the folder of the settings file, turning failures into
 * an empty array or false plus a log entry. Loading runs from raw bytes through pyjson::parse to a
 * check of the outer shape; saving runs from pyjson::dump_indented to a replaceable writer. One
 * mutex is held during the file work of both, and a second guards just the writer function. Saving
 * takes the second while holding the first, so that order must be kept.
 */
#include "base/settings/saved_modules_store.h"

#include "base/core/atomic_file.h"
#include "base/settings/logger.h"
#include "base/settings/python_json.h"
#include "base/settings/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace {

std::mutex g_modules_lock;
std::mutex g_writer_mutex;
saved_modules_testing::Writer g_writer;

QString modules_folder()
{
    return QFileInfo(get_config_path()).absolutePath();
}

QString modules_path(const QString &folder)
{
    return folder + QStringLiteral("/") + QLatin1String(MODULES_FILE);
}

// The function is copied under its mutex and called after release, so a concurrent set_writer
// neither waits for the write nor changes it midway. It runs with g_modules_lock held and must not
// call back into loading or saving.
VoidResult write_modules_file(const QString &path, const QByteArray &data)
{
    saved_modules_testing::Writer writer;
    {
        std::lock_guard guard(g_writer_mutex);
        writer = g_writer;
    }
    return writer ? writer(path, data) : write_file_atomic(path, data);
}

// `bytes` is null when the content could not be read in full, and then no copy is made. A failed
// copy only adds a warning; the result is an empty array either way.
Json unreadable(const QString &path, const QString &reason, const QByteArray *bytes)
{
    vdlog::error(QStringLiteral("Error cargando módulos guardados: ") + reason);
    if (bytes) {
        const auto kept = write_file_atomic(path + QLatin1String(REJECTED_SUFFIX), *bytes);
        if (!kept)
            vdlog::warning(QStringLiteral("No se pudo guardar la copia del archivo rechazado: ") + kept.error());
    }
    return Json::array();
}

} // namespace

Json load_saved_modules()
{
    const QString path = modules_path(modules_folder());
    std::lock_guard guard(g_modules_lock);
    if (!QFileInfo::exists(path))
        return Json::array();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(path, path + QStringLiteral(": ") + file.errorString(), nullptr);
    const QByteArray bytes = file.readAll();
    // readAll reports no failure itself and may return part of the file, so the error state is
    // checked before parsing.
    if (file.error() != QFileDevice::NoError)
        return unreadable(path, path + QStringLiteral(": ") + file.errorString(), nullptr);
    auto parsed = pyjson::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!parsed)
        return unreadable(path, parsed.error(), &bytes);
    if (!parsed.value().is_array())
        return Json::array(); // valid JSON of another shape: silently empty
    return std::move(parsed).value();
}

bool save_saved_modules(const Json &modules_list)
{
    auto failed = [](const QString &why) {
        vdlog::error(QStringLiteral("Error guardando módulos: ") + why);
        return false;
    };
    const QString folder = modules_folder();
    if (!QDir().mkpath(folder))
        return failed(folder + QStringLiteral(": no se pudo crear la carpeta"));
    const QString path = modules_path(folder);
    std::lock_guard guard(g_modules_lock);
    // The full text is built before the file is touched, so a value that cannot be written leaves
    // the stored list as it was.
    const auto text = pyjson::dump_indented(modules_list, 2, false);
    if (!text)
        return failed(text.error());
    const auto written = write_modules_file(path, QByteArray::fromStdString(text.value()));
    if (!written)
        return failed(written.error());
    return true;
}

namespace saved_modules_testing {

void set_writer(Writer writer)
{
    std::lock_guard guard(g_writer_mutex);
    g_writer = std::move(writer);
}

} // namespace saved_modules_testing
