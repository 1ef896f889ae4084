/*
 * Builds a real AppController around scripted prompts and a recording desktop, and gives tests
 * short ways to feed it reports and read back its state. A test usually writes a report from
 * line() texts, imports it and then looks at the grid or the engine. Waiting is done on signal
 * spies that run the event loop, so the controller's delayed work can go on meanwhile.
 */
#include "controller_fixture.h"

#include "base/cutlist/despiece_engine.h"
#include "base/online/usage_reporter.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/zq_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

ControllerFixture::ControllerFixture(Setup setup)
{
    AppController::Options options = setup.extra;
    // Set after the copy of setup.extra, so the fixture's own prompts, desktop and delays replace
    // those given there.
    options.prompts = &prompts;
    options.desktop = &desktop;
    options.debounce_ms = setup.debounce_ms;
    options.pdf_box_delay_ms = 1;
    options.start_watch = setup.start_watch;
    QDir().mkpath(env.user_folder());
    // Set before the controller exists, so it holds for folders created during start-up too. The
    // mkpath above goes through QDir and is not affected by it.
    desktop.next_create_code = setup.create_code;
    m_ctl = std::make_unique<AppController>(options);
    m_ctl->wire();
}

ControllerFixture::~ControllerFixture()
{
    // The controller was given pointers to prompts and desktop, so it is shut down and destroyed
    // here while both still exist.
    m_ctl->shutdown();
    m_ctl.reset();
}

QString ControllerFixture::line(const QString &ref, const QString &material, int length, int width, const QString &edge,
                                const QString &module)
{
    // The order of the fields is the report format. line("P1", "MDF", 720, 560) gives
    // "~Cocina~P1~MDF~18~1~720~560~1~~~~~Proyecto"; edge fills L1 alone.
    const QStringList fields = {QString(),
                                module,
                                ref,
                                material,
                                QStringLiteral("18"),
                                QStringLiteral("1"),
                                QString::number(length),
                                QString::number(width),
                                QStringLiteral("1"),
                                edge,
                                QString(),
                                QString(),
                                QString(),
                                QStringLiteral("Proyecto")};
    return fields.join(QLatin1Char('~'));
}

QString ControllerFixture::write_report(const QString &relative_path, const QStringList &lines)
{
    const QString path = env.file(relative_path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Ends the test program, since a missing report would make later checks misleading.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(lines.join(QLatin1Char('\n')).toUtf8());
    file.write("\n");
    return path;
}

bool ControllerFixture::wait_for(QSignalSpy &spy, int count, int timeout_ms)
{
    QElapsedTimer timer;
    timer.start();
    // Signals that came before the call count as well. One wait ends at the next signal or after
    // 50 ms, so the loop is what reaches a count above 1 and keeps to the time limit.
    while (spy.count() < count && timer.elapsed() < timeout_ms)
        spy.wait(50);
    return spy.count() >= count;
}

bool ControllerFixture::import_files(const QStringList &paths)
{
    // The spy is connected before the load starts, so an import that ends within the call is not
    // missed.
    QSignalSpy finished(m_ctl.get(), &AppController::import_finished);
    if (!m_ctl->handle_load_files(paths))
        return false;
    return wait_for(finished);
}

int ControllerFixture::rows() const
{
    return m_ctl->ui()->table->rowCount();
}

QStringList ControllerFixture::column(int column) const
{
    QStringList out;
    const ZQTable *table = m_ctl->ui()->table;
    // A cell without an item gives an empty text, which keeps the list index equal to the row.
    for (int r = 0; r < table->rowCount(); ++r)
        out << (table->item(r, column) ? table->item(r, column)->text() : QString());
    return out;
}

int ControllerFixture::piece_count() const
{
    return int(m_ctl->engine().processed_data.size());
}

void ControllerFixture::set_service(const QString &key, const QString &value)
{
    // The settings object is local, so its destructor writes the file before this method returns.
    QSettings ini(env.user_folder() + QStringLiteral("/vadovada_service.ini"), QSettings::IniFormat);
    ini.setValue(QStringLiteral("service/") + key, value);
}

LoopbackHttpServer &ControllerFixture::start_usage_server()
{
    // Later calls return the running server and leave the settings as they are.
    if (!m_usage_server) {
        m_usage_server = std::make_unique<LoopbackHttpServer>();
        if (!m_usage_server->start())
            qFatal("the loopback server did not start");
        set_service(QStringLiteral("usage_endpoint"), m_usage_server->url(QStringLiteral("/usage")));
        set_service(QStringLiteral("geoip_url"), QString());
        UsageReporter::resume_after_shutdown_for_tests();
    }
    return *m_usage_server;
}
