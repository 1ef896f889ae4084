/*
 * Redirects the process's environment into a temporary folder for the life of one object. Changes
 * go through set() or unset(), which first call remember(), and the destructor puts the remembered
 * values back. The environment belongs to the whole process, so overlapping objects must be
 * destroyed in reverse order.
 */
#include "support/test_env.h"

#include <QDir>
#include <QFile>

TestEnv::TestEnv()
{
    QDir(m_dir.path()).mkpath(QStringLiteral("localappdata"));
    QDir(m_dir.path()).mkpath(QStringLiteral("home"));
    QDir(m_dir.path()).mkpath(QStringLiteral("tmp"));
    set("LOCALAPPDATA", m_dir.filePath(QStringLiteral("localappdata")));
    set("HOME", m_dir.filePath(QStringLiteral("home")));
    set("TMPDIR", m_dir.filePath(QStringLiteral("tmp")));
    // With these unset, XDG lookups fall back to folders under the temporary HOME instead of the
    // user's real ones.
    unset("XDG_DATA_HOME");
    unset("XDG_CONFIG_HOME");
    unset("XDG_CACHE_HOME");
}

TestEnv::~TestEnv()
{
    for (const auto &[name, value] : m_saved) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
}

QString TestEnv::local_app_data() const
{
    return m_dir.filePath(QStringLiteral("localappdata"));
}
QString TestEnv::user_folder() const
{
    return local_app_data() + QStringLiteral("/VADovada");
}
QString TestEnv::file(const QString &relative) const
{
    return m_dir.filePath(relative);
}

void TestEnv::write_service_settings(const QByteArray &ini_text) const
{
    QDir().mkpath(user_folder());
    QFile file(user_folder() + QStringLiteral("/vadovada_service.ini"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(ini_text) != ini_text.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
}

void TestEnv::remember(const char *name)
{
    const QByteArray key(name);
    // Only the first change saves a value; a second set() would otherwise store the test's own
    // value as the original.
    if (m_saved.count(key))
        return;
    // A variable that was absent is kept as nullopt, so it is removed again rather than left
    // empty.
    if (qEnvironmentVariableIsSet(name))
        m_saved[key] = qgetenv(name);
    else
        m_saved[key] = std::nullopt;
}

void TestEnv::set(const char *name, const QString &value)
{
    remember(name);
    qputenv(name, value.toUtf8());
}

void TestEnv::unset(const char *name)
{
    remember(name);
    qunsetenv(name);
}

QString fixture_path(const QString &relative)
{
    return QStringLiteral(VD_FIXTURES_DIR "/") + relative;
}
