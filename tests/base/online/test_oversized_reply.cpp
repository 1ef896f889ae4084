// Replies far larger than their readers take, from tools/fake_service.py in a
// process of its own: every download and fetch must close the connection soon
// after its limit (the service says how much of the body it got out) and hold
// no more of the body in memory than that limit.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include "base/online/send_threads.h"
#include "base/online/service_fetch.h"
#include "base/online/usage_request.h"
#include "base/settings/service_settings.h"
#include "support/installer_rig.h"
#include "support/process_memory.h"

namespace {

constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kBody = 300 * kMiB; // what the service would send
constexpr qint64 kMostSent = 64 * kMiB; // what it may get out before the reader closes

// AddressSanitizer keeps freed blocks back (up to 256 MiB by default) and maps
// memory of its own, so under it the process's peak says nothing of what the
// readers held: only the bytes sent are checked there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPeakMeasured = false;
#else
constexpr bool kPeakMeasured = true;
#endif

// tools/fake_service.py answering every request with kBody bytes.
class OversizedService
{
public:
    explicit OversizedService(const QString &framing)
    {
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments({QStringLiteral(VD_SOURCE_DIR "/tools/fake_service.py"), QStringLiteral("--port"),
                                QStringLiteral("0"), QStringLiteral("--oversize"), QString::number(kBody),
                                QStringLiteral("--framing"), framing});
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
    }
    ~OversizedService()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    // The service's address once its first line names it; empty on failure.
    QString base_url()
    {
        const QString line = next_line(QStringLiteral("servicio de prueba en "), 60000);
        return line.section(u' ', -1);
    }

    // How many body bytes went out for the next reply and how it ended, once
    // the service has given up sending it (-1 when it does not within 60 s).
    qint64 sent(QString *ending)
    {
        static const QRegularExpression pattern(QStringLiteral(R"(^enviado: \S+ \S+ (\d+) de \d+ bytes \((.*)\)$)"));
        const QRegularExpressionMatch match = pattern.match(next_line(QStringLiteral("enviado: "), 60000));
        if (!match.hasMatch())
            return -1;
        *ending = match.captured(2);
        return match.captured(1).toLongLong();
    }

private:
    QString next_line(const QString &start, int timeout_ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeout_ms) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                if (line.startsWith(start))
                    return line;
            }
            if (m_process.state() == QProcess::NotRunning)
                return {};
            m_process.waitForReadyRead(200);
        }
        return {};
    }

    QProcess m_process;
};

// Runs `request` on a thread of its own, as the program's callers do.
void off_thread(const std::function<void(online::SendToken &)> &request)
{
    online::SendToken token;
    std::unique_ptr<QThread> thread(QThread::create([&] { request(token); }));
    thread->start();
    QVERIFY(thread->wait(120000));
}

} // namespace

class TestOversizedReply : public QObject
{
    Q_OBJECT
private slots:
    void refusedEarly_data();
    void refusedEarly();
};

void TestOversizedReply::refusedEarly_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("framing");
    QTest::addColumn<qint64>("most_memory"); // the peak may grow by this much

    // The package is held until it passes its limit of 50 MiB; a record, a
    // usage reply or a country only up to 1 MiB. The body's length is announced
    // (length), left to the end of the connection (close) or unknown (chunked).
    // A download after the first in a process shows a buffer that moves as it
    // grows (the old and the new one held at once).
    for (const char *framing : {"length", "close", "chunked"}) {
        const QString how = QString::fromLatin1(framing);
        QTest::addRow("package download, %s", framing) << "download" << how << 64 * kMiB;
        QTest::addRow("service record, %s", framing) << "record" << how << 16 * kMiB;
        QTest::addRow("usage send, %s", framing) << "usage" << how << 16 * kMiB;
        QTest::addRow("country lookup, %s", framing) << "country" << how << 16 * kMiB;
    }
}

void TestOversizedReply::refusedEarly()
{
    QFETCH(QString, reader);
    QFETCH(QString, framing);
    QFETCH(qint64, most_memory);

    InstallerRig rig;
    OversizedService service(framing);
    const QString base = service.base_url();
    QVERIFY2(!base.isEmpty(), "tools/fake_service.py did not start");
    QSettings ini(service_settings_path(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("service/base_url"), base);
    ini.sync();

    const qint64 before = memory_bytes("VmRSS:");
    reset_peak_memory();
    if (reader == QLatin1String("download")) {
        InstallationWorker worker(rig.config_at(base + QStringLiteral("/api/descargar.php")));
        const WorkerRun run = rig.run(worker);
        QCOMPARE(run.message,
                 QStringLiteral("Error de Seguridad: La configuración excede el tamaño máximo seguro en memoria."));
    } else if (reader == QLatin1String("record")) {
        online::ServiceFetch fetch;
        off_thread([&](online::SendToken &token) {
            fetch = online::fetch_service_record(QStringLiteral("/api/version.json"), {}, token);
        });
        QCOMPARE(int(fetch.outcome), int(online::ServiceFetch::Outcome::Failed));
        QCOMPARE(fetch.error, QStringLiteral("La respuesta supera 1048576 bytes"));
    } else if (reader == QLatin1String("usage")) {
        Json reply;
        off_thread([&](online::SendToken &token) {
            reply = online::post_usage_request(QUrl(base + QStringLiteral("/api/uso.php")), Json{{"evento", "prueba"}},
                                               60000, token);
        });
        QVERIFY(!online::is_delivered(reply));
    } else {
        Json country;
        off_thread([&](online::SendToken &token) {
            country = online::lookup_country(QUrl(base + QStringLiteral("/json")), 60000, token);
        });
        QVERIFY2(country == Json("Desconocido"), country.dump().c_str());
    }
    const qint64 added = memory_bytes("VmHWM:") - before;

    QString ending;
    const qint64 sent = service.sent(&ending);
    qInfo("%s: %.1f MiB of %lld MiB sent (%s); peak memory %.1f MiB above the start", QTest::currentDataTag(),
          double(sent) / kMiB, kBody / kMiB, qPrintable(ending), double(added) / kMiB);
    QVERIFY2(sent >= 0, "the service never said how much it sent");
    QCOMPARE(ending, QStringLiteral("cortado por el cliente"));
    QVERIFY2(sent < kMostSent, qPrintable(QStringLiteral("%1 bytes sent").arg(sent)));
    if (kPeakMeasured)
        QVERIFY2(added < most_memory, qPrintable(QStringLiteral("%1 bytes more at the peak").arg(added)));
}

QTEST_GUILESS_MAIN(TestOversizedReply)
#include "test_oversized_reply.moc"
