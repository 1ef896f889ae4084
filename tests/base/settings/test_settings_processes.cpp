#include "test_settings.h"

#include "base/settings/logger.h"
#include "base/settings/settings_store.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

constexpr int kCycles = 300;

QString self() { return QCoreApplication::applicationFilePath(); }

QString lock_path() { return get_config_path() + QLatin1String(LOCK_SUFFIX); }

} // namespace

int run_settings_child(const QStringList &args)
{
    vdlog::set_stdout_enabled(false);
    if (args.value(0) == u"--cycles") {
        // One key of its own per cycle, like a usage event queued by each process.
        const QString tag = args.value(1);
        const int cycles = args.value(2).toInt();
        for (int i = 0; i < cycles; ++i) {
            const std::string key = QString(tag + QString::number(i)).toStdString();
            if (!modify_local_data([&](Json &data) { data[key] = i; }))
                return 1;
        }
        return 0;
    }
    if (args.value(0) == u"--hang-in-cycle") {
        // A first instance that hangs in the middle of a cycle, until killed.
        modify_local_data([](Json &data) {
            data["colgado"] = true;
            for (;;)
                QThread::sleep(1);
        });
        return 0;
    }
    return 2;
}

void TestSettingsProcesses::init()
{
    m_env = std::make_unique<TestEnv>();
    m_env->set("COMPUTERNAME", QStringLiteral("TALLER-1")); // the children build the same salt
    settings_testing::rebuild_signature_salt();
}

void TestSettingsProcesses::cleanup()
{
    m_env.reset();
    settings_testing::rebuild_signature_salt();
}

// Two processes each adding their own keys in locked cycles lose none of them.
void TestSettingsProcesses::twoProcessesLoseNoKey()
{
    QVERIFY(save_local_data(Json{{"country", "PE"}}));
    QProcess a, b;
    for (auto [process, tag] : {std::pair{&a, "a"}, std::pair{&b, "b"}}) {
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(self(), {QStringLiteral("--cycles"), QLatin1String(tag), QString::number(kCycles)});
    }
    for (QProcess *process : {&a, &b}) {
        QVERIFY(process->waitForFinished(120000));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 0);
    }
    const Json data = load_local_data();
    int missing = 0;
    for (const char *tag : {"a", "b"})
        for (int i = 0; i < kCycles; ++i)
            missing += data.contains(tag + std::to_string(i)) ? 0 : 1;
    QCOMPARE(missing, 0);
    QCOMPARE(data.value("country", std::string()), std::string("PE"));
    QVERIFY(!QFile::exists(lock_path())); // released after the last cycle
}

// A process killed inside its cycle leaves its lock file behind; the next
// writer takes it over at once instead of waiting or giving up.
void TestSettingsProcesses::lockOfAKilledProcessIsTakenOver()
{
    QVERIFY(save_local_data(Json{{"country", "PE"}}));
    QProcess hung;
    hung.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    hung.start(self(), {QStringLiteral("--hang-in-cycle")});
    QVERIFY(hung.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lock_path()), 20000);
    hung.kill();
    QVERIFY(hung.waitForFinished());
    QVERIFY(QFile::exists(lock_path()));

    QElapsedTimer clock;
    clock.start();
    vdlog::Capture log;
    QVERIFY(modify_local_data([](Json &data) { data["name"] = "Taller Norte"; }));
    QVERIFY(clock.elapsed() < 8000); // well inside the wait for a live holder
    QVERIFY(log.lines().isEmpty());
    const Json data = load_local_data();
    QCOMPARE(data.value("name", std::string()), std::string("Taller Norte"));
    QVERIFY(!data.contains("colgado")); // the killed cycle saved nothing
    QVERIFY(!QFile::exists(lock_path()));
}
