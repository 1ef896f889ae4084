#include "support/shot_support.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QResource>
#include <QScreen>
#include <QWidget>

namespace {

void point_at(const QString &local, const QString &home, const QString &tmp)
{
    QDir().mkpath(local + QStringLiteral("/VADovada"));
    QDir().mkpath(home);
    qputenv("LOCALAPPDATA", local.toUtf8());
    qputenv("HOME", home.toUtf8());
    if (!tmp.isEmpty()) {
        QDir().mkpath(tmp);
        qputenv("TMPDIR", tmp.toUtf8());
    }
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qunsetenv(name);
}

} // namespace

ShotUserFolders::ShotUserFolders()
    : m_temp(std::make_unique<QTemporaryDir>())
    , m_home(m_temp->path())
    , m_local(m_temp->path())
{
    point_at(m_local, m_home, QString());
}

ShotUserFolders::ShotUserFolders(const QString &kept_root)
    : m_home(kept_root + QStringLiteral("/env/home"))
    , m_local(kept_root + QStringLiteral("/env/local"))
{
    point_at(m_local, m_home, kept_root + QStringLiteral("/env/tmp"));
}

void load_app_resources()
{
    QResource::registerResource(QStringLiteral(VD_BUILD_DIR "/resources.rcc"));
}

void size_like_screen(QWidget &window, int screen_height)
{
    window.resize(screen_height * 16 / 9, screen_height);
}

bool grab_widget(QWidget &widget, const QString &png)
{
    return widget.grab().save(png);
}

bool grab_screen(const QString &png)
{
    return QGuiApplication::primaryScreen()->grabWindow(0).save(png);
}
