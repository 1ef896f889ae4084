/*
 * Gives the drivers a private user environment, a way to let the window catch up, and PNG output.
 * The folder object redirects the environment variables and has to come before the application
 * reads them. ShotSeries then joins the pieces: each picture first runs the event loop, then grabs
 * the screen under the next number.
 */
#include "support/shot_support.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QResource>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

// An empty `tmp` leaves TMPDIR as it was.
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
    // On Linux these variables take precedence over HOME, so a value inherited from the caller
    // would lead back to the real user's folders.
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qunsetenv(name);
}

} // namespace

// Both paths read `m_temp`, which works because it is declared before them in the class and so is
// initialised first.
ShotUserFolders::ShotUserFolders()
    : m_temp(std::make_unique<QTemporaryDir>()), m_home(m_temp->path()), m_local(m_temp->path())
{
    point_at(m_local, m_home, QString());
}

ShotUserFolders::ShotUserFolders(const QString &kept_root)
    : m_home(kept_root + QStringLiteral("/env/home")), m_local(kept_root + QStringLiteral("/env/local"))
{
    point_at(m_local, m_home, kept_root + QStringLiteral("/env/tmp"));
}

void load_app_resources()
{
    QResource::registerResource(QStringLiteral(VD_BUILD_DIR "/resources.rcc"));
}

void size_like_screen(QWidget &window, int screen_height)
{
    // Integer arithmetic rounds down: 1080 gives 1920, 768 gives 1365.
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

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool write_file(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A file that opens but takes fewer bytes than given also counts as a failure.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

ShotSeries::ShotSeries(QString folder, QString prefix) : m_folder(std::move(folder)), m_prefix(std::move(prefix))
{
    QDir().mkpath(m_folder);
}

void ShotSeries::take(const QString &name, QWidget *detail)
{
    settle();
    QString path = m_folder + QLatin1Char('/');
    if (!m_prefix.isEmpty())
        path += m_prefix + QLatin1Char('_');
    // The step is raised before use, so numbering starts at 01: folder "out", prefix "a" and name
    // "main" give out/a_01_main.png.
    path += QStringLiteral("%1_").arg(++m_step, 2, 10, QLatin1Char('0')) + name;
    grab_screen(path + QStringLiteral(".png"));
    if (detail)
        grab_widget(*detail, path + QStringLiteral("_detail.png"));
}

int PrintingPrompts::message(QWidget *, const MessageSpec &spec)
{
    std::printf("BOX [%s] %s\n", qPrintable(spec.title),
                qPrintable(QString(spec.text).replace(QLatin1Char('\n'), QStringLiteral(" / "))));
    return int(QMessageBox::Ok);
}

QStringList PrintingPrompts::pick(QWidget *, const PickerSpec &)
{
    return {};
}
