#include "base/settings/settings_store.h"

#include "base/core/atomic_file.h"
#include "base/core/build_config.h"
#include "base/settings/logger.h"
#include "base/settings/python_json.h"
#include "platform/environment.h"
#include "platform/file_lock.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

namespace {

const char kSignatureKey[] = "_signature";

// Serialises every access to the file. Recursive so that a `change` callback
// which itself reads the store cannot deadlock the thread.
std::recursive_mutex &config_lock()
{
    static std::recursive_mutex lock;
    return lock;
}

// How long one holder may keep the lock file before a writer stops waiting
// for it (a cycle takes milliseconds; a holder this slow has hung).
constexpr int kStuckHolderMs = 10000;
std::atomic<int> g_stuck_holder_ms = kStuckHolderMs;

// Between two tries for a lock file: short and even, so a waiting process
// takes the lock soon after its holder lets it go.
constexpr auto kPoll = std::chrono::milliseconds(2);

// Who holds a lock file now: its contents (process and round) and its
// modification time, which changes with every new holder.
QByteArray holder_of(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    std::error_code ec;
    const auto stamp =
        std::filesystem::last_write_time(std::filesystem::path(QFile::encodeName(file).toStdString()), ec);
    return f.readAll() + '@' + QByteArray::number(qlonglong(stamp.time_since_epoch().count()));
}

// What a holder writes into its lock file: its process and a count of its
// holds, so each hold reads as a new holder.
QByteArray this_holder()
{
    static std::atomic<qint64> holds = 0;
    return QByteArray::number(QCoreApplication::applicationPid()) + ' ' + QByteArray::number(++holds) + '\n';
}

enum class LockWait { Taken, Stuck, NoLockFile };

// Waits for `lock` for as long as its holders change; gives up only when one
// holder keeps it past the bound. The lock is held on the open file, so the
// system lets it go when its holder dies: a lock file left by a killed writer
// (named in it or still empty) keeps no one out.
LockWait wait_for(platform::FileLock &lock)
{
    QElapsedTimer unchanged;
    unchanged.start();
    QByteArray holder;
    for (;;) {
        switch (lock.try_lock(this_holder())) {
        case platform::FileLock::State::Taken: return LockWait::Taken;
        case platform::FileLock::State::Unavailable: return LockWait::NoLockFile;
        case platform::FileLock::State::Busy: break;
        }
        const QByteArray now = holder_of(lock.path());
        if (now != holder) {
            holder = now;
            unchanged.restart();
        } else if (unchanged.elapsed() > g_stuck_holder_ms.load()) {
            return LockWait::Stuck;
        }
        std::this_thread::sleep_for(kPoll);
    }
}

// Holds the store for one load-change-save cycle (or one save): the
// process-wide lock, and for the outermost hold of a thread the lock file
// "zq_config.json.lock" beside the store, which keeps out the cycles of other
// processes (a second instance starting, the tests). A writer first takes its
// turn ("zq_config.json.turno"), then the lock, then gives the turn back: a
// holder that asks again right after its cycle waits behind the process that
// was already waiting, so no process starves. A crash never blocks the store:
// the system lets both go with the process.
class StoreHold
{
public:
    explicit StoreHold(const QString &path) : m_guard(config_lock())
    {
        if (s_depth++ > 0)
            return; // this thread already holds the store
        platform::FileLock turn(path + QLatin1String(TURN_SUFFIX));
        // A folder where no lock file can be made lets the cycle meet its own error.
        if (wait_for(turn) == LockWait::Stuck) {
            m_refused = true;
            return;
        }
        m_file = std::make_unique<platform::FileLock>(path + QLatin1String(LOCK_SUFFIX));
        const LockWait waited = wait_for(*m_file);
        if (waited == LockWait::Taken)
            return; // the turn goes back as `turn` ends
        m_refused = waited == LockWait::Stuck;
        m_file.reset();
    }
    ~StoreHold()
    {
        m_file.reset(); // unlocks
        --s_depth;
    }
    StoreHold(const StoreHold &) = delete;
    StoreHold &operator=(const StoreHold &) = delete;

    // Another process kept the store past the bound.
    bool refused() const { return m_refused; }

private:
    std::unique_lock<std::recursive_mutex> m_guard;
    std::unique_ptr<platform::FileLock> m_file;
    bool m_refused = false;
    static inline int s_depth = 0; // guarded by config_lock()
};

// Changes whose cycle could not have the lock, kept for the next save of the
// same store: top-level keys set and keys removed. Guarded by config_lock().
struct PendingChange
{
    QString path;
    Json set = Json::object();
    std::set<std::string> removed;
};
std::optional<PendingChange> g_pending;

void apply_pending(const QString &path, Json &data)
{
    if (!g_pending || g_pending->path != path || !data.is_object())
        return;
    for (auto it = g_pending->set.begin(); it != g_pending->set.end(); ++it)
        data[it.key()] = it.value();
    for (const std::string &key : g_pending->removed)
        data.erase(key);
}

// Keeps what `after` changes in `before` for the next save.
void keep_pending(const QString &path, const Json &before, const Json &after)
{
    if (!after.is_object())
        return;
    if (!g_pending || g_pending->path != path)
        g_pending = PendingChange{path, Json::object(), {}};
    for (auto it = after.begin(); it != after.end(); ++it) {
        const auto was = before.find(it.key());
        if (was == before.end() || *was != it.value()) {
            g_pending->set[it.key()] = it.value();
            g_pending->removed.erase(it.key());
        }
    }
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!after.contains(it.key())) {
            g_pending->set.erase(it.key());
            g_pending->removed.insert(it.key());
        }
    }
}

const QString kBusyStore = QStringLiteral("otro proceso tiene el archivo de config bloqueado; el cambio se "
                                          "guardará con el próximo guardado");

std::mutex g_salt_mutex;
std::optional<QByteArray> g_salt;

std::mutex g_writer_mutex;
settings_testing::Writer g_writer;

QByteArray build_salt()
{
    QByteArray salt(VD_SIGNATURE_SALT);
    if (const auto name = platform::computer_name())
        salt += name->toUtf8();
    else
        salt += QByteArray(VD_SIGNATURE_SALT_FALLBACK);
    return salt;
}

VoidResult write_store_file(const QString &path, const QByteArray &data)
{
    settings_testing::Writer writer;
    {
        std::lock_guard guard(g_writer_mutex);
        writer = g_writer;
    }
    return writer ? writer(path, data) : write_file_atomic(path, data);
}

// Python's truth value: a signature that is absent, null, "", false, 0, [] or {}
// means "unsigned".
bool is_truthy(const Json &v)
{
    switch (v.type()) {
    case Json::value_t::null: return false;
    case Json::value_t::boolean: return v.get<bool>();
    case Json::value_t::number_integer: return v.get<std::int64_t>() != 0;
    case Json::value_t::number_unsigned: return v.get<std::uint64_t>() != 0;
    case Json::value_t::number_float: return v.get<double>() != 0.0; // NaN is true
    case Json::value_t::string: return !v.get_ref<const std::string &>().empty();
    case Json::value_t::array:
    case Json::value_t::object: return !v.empty();
    default: return true;
    }
}

QString text_of(const Json &v)
{
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    const auto dumped = pyjson::dump_canonical(v);
    return dumped ? QString::fromStdString(dumped.value()) : QString();
}

// Keeps the only copy of a file the load refused, so the next save cannot destroy it.
void keep_rejected_copy(const QString &path, const std::optional<QByteArray> &bytes)
{
    const QString copy = path + QLatin1String(REJECTED_SUFFIX);
    VoidResult written = success();
    if (bytes) {
        written = write_file_atomic(copy, *bytes);
    } else {
        QFile::remove(copy);
        if (!QFile::copy(path, copy))
            written = VoidResult::failure(copy + QStringLiteral(": no se pudo copiar"));
    }
    if (!written)
        vdlog::warning(QStringLiteral("No se pudo guardar la copia del archivo rechazado: ") + written.error());
}

void reject(const QString &path, const std::optional<QByteArray> &bytes, const QString &reason)
{
    vdlog::warning(QStringLiteral("Error leyendo config local, se creará una nueva: ") + reason);
    keep_rejected_copy(path, bytes);
}

Json load_locked(const QString &path)
{
    if (!QFileInfo::exists(path))
        return Json::object();

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reject(path, std::nullopt, path + QStringLiteral(": ") + file.errorString());
        return Json::object();
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        reject(path, std::nullopt, path + QStringLiteral(": ") + file.errorString());
        return Json::object();
    }
    file.close();

    auto parsed = pyjson::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!parsed) {
        reject(path, bytes, parsed.error());
        return Json::object();
    }
    Json data = std::move(parsed).value();
    if (!data.is_object()) {
        reject(path, bytes, QStringLiteral("el contenido no es un objeto JSON"));
        return Json::object();
    }

    Json stored;
    if (auto it = data.find(kSignatureKey); it != data.end()) {
        stored = *it;
        data.erase(it);
    }
    if (!is_truthy(stored))
        return data; // an unsigned file is accepted; the next save signs it

    const auto expected = compute_signature(data);
    if (!expected) {
        reject(path, bytes, expected.error());
        return Json::object();
    }
    if (stored.is_string() && stored.get_ref<const std::string &>() == expected.value())
        return data;

    vdlog::warning(QStringLiteral("Firma inválida. \nFile sig: ") + text_of(stored)
                   + QStringLiteral("\n(Datos PII omitidos por seguridad)"));
    keep_rejected_copy(path, bytes);
    return Json::object();
}

bool save_locked(const QString &path, const Json &data)
{
    auto failed = [](const QString &why) {
        vdlog::error(QStringLiteral("Error guardando config UI local: ") + why);
        return false;
    };
    if (!data.is_object())
        return failed(QStringLiteral("los ajustes no son un objeto JSON"));

    // The caller's map is never touched: any old signature is skipped while
    // writing, and the fresh one is appended as the last member.
    const auto signature = compute_signature(data);
    if (!signature)
        return failed(signature.error());
    auto text = pyjson::dump_indented(data, 4, true, kSignatureKey);
    if (!text)
        return failed(text.error());
    std::string &file = text.value();
    const std::string member = "\"_signature\": \"" + signature.value() + "\"\n}";
    if (file == "{}") {
        file = "{\n    " + member;
    } else {
        file.resize(file.size() - 2); // the closing "\n}"
        file += ",\n    " + member;
    }
    const auto written = write_store_file(path, QByteArray::fromRawData(file.data(), qsizetype(file.size())));
    if (!written)
        return failed(written.error());
    return true;
}

} // namespace

QString get_config_path()
{
    const QString base = platform::local_app_data_folder().value_or(platform::home_folder());
    const QString folder = base + QStringLiteral("/VADovada");
    if (!QFileInfo(folder).isDir()) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()), ec);
        if (ec || !QFileInfo(folder).isDir()) {
            const QString reason = ec ? QString::fromLocal8Bit(ec.message()) : QStringLiteral("no es una carpeta");
            vdlog::error(QStringLiteral("No se pudo crear el directorio de config: ") + reason);
            return platform::temp_folder() + QStringLiteral("/") + QLatin1String(CONFIG_FILE);
        }
    }
    return folder + QStringLiteral("/") + QLatin1String(CONFIG_FILE);
}

Json load_local_data()
{
    const QString path = get_config_path();
    std::lock_guard guard(config_lock());
    Json data = load_locked(path);
    apply_pending(path, data);
    return data;
}

namespace {

// Saves `data` with the changes still kept from refused cycles; they are
// written now and forgotten.
// The caller's map is copied only when changes are pending: a map nested past
// the limit must reach save_locked, which refuses it without recursing.
bool save_with_pending(const QString &path, const Json &data)
{
    if (!g_pending || g_pending->path != path)
        return save_locked(path, data);
    Json merged = data;
    apply_pending(path, merged);
    if (!save_locked(path, merged))
        return false;
    g_pending.reset();
    vdlog::info(QStringLiteral("Cambios de config pendientes guardados."));
    return true;
}

// The lock could not be had: the change is kept for the next save.
bool defer(const QString &path, const Json &before, const Json &after)
{
    keep_pending(path, before, after);
    vdlog::error(QStringLiteral("Error guardando config UI local: ") + kBusyStore);
    return false;
}

} // namespace

bool save_local_data(const Json &data)
{
    const QString path = get_config_path();
    const StoreHold hold(path);
    if (hold.refused()) {
        Json current = load_locked(path);
        apply_pending(path, current);
        return defer(path, current, data);
    }
    return save_with_pending(path, data);
}

bool modify_local_data_if(const std::function<bool(Json &)> &change)
{
    const QString path = get_config_path();
    const StoreHold hold(path);
    Json data = load_locked(path);
    apply_pending(path, data);
    if (hold.refused()) {
        // Loads need no lock (a save replaces the file whole): the change is
        // made on what the file holds now and kept for the next save.
        const Json before = data;
        if (!change(data))
            return true;
        return defer(path, before, data);
    }
    if (!change(data))
        return true;
    return save_with_pending(path, data);
}

bool modify_local_data(const std::function<void(Json &)> &change)
{
    return modify_local_data_if([&change](Json &data) {
        change(data);
        return true;
    });
}

const std::vector<std::string> &project_config_keys()
{
    static const std::vector<std::string> keys = {
        "sidebar_collapsed", "enchapes_config", "ranura_dist",          "name", "date", "phone",
        "address",           "email",           "watchdog_custom_path",
    };
    return keys;
}

bool save_project_config(const Json &project_config)
{
    return modify_local_data([&project_config](Json &data) {
        if (!project_config.is_object())
            return;
        for (const auto &key : project_config_keys()) {
            if (auto it = project_config.find(key); it != project_config.end())
                data[key] = *it;
        }
    });
}

QByteArray signature_salt()
{
    std::lock_guard guard(g_salt_mutex);
    if (!g_salt)
        g_salt = build_salt();
    return *g_salt;
}

Result<std::string> compute_signature(const Json &data)
{
    const auto canonical = pyjson::dump_canonical(data, kSignatureKey);
    if (!canonical)
        return Result<std::string>::failure(canonical.error());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(canonical.value().data(), qsizetype(canonical.value().size())));
    hash.addData(signature_salt());
    return hash.result().toHex().toStdString();
}

namespace settings_testing {

void rebuild_signature_salt()
{
    std::lock_guard guard(g_salt_mutex);
    g_salt = build_salt();
}

void set_stuck_lock_ms(int ms)
{
    g_stuck_holder_ms = ms > 0 ? ms : kStuckHolderMs;
}

void set_writer(Writer writer)
{
    std::lock_guard guard(g_writer_mutex);
    g_writer = std::move(writer);
}

} // namespace settings_testing
