#include "test_settings.h"

#include "base/settings/logger.h"
#include "base/settings/settings_store.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kCycles = 300;

QString self()
{
    return QCoreApplication::applicationFilePath();
}

QString lock_path()
{
    return get_config_path() + QLatin1String(LOCK_SUFFIX);
}

QString turn_path()
{
    return get_config_path() + QLatin1String(TURN_SUFFIX);
}

// A child that takes the store and hangs inside its cycle; true once it holds
// the lock (it says so from inside the cycle).
bool start_hung_holder(QProcess &hung)
{
    hung.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    hung.start(self(), {QStringLiteral("--hang-in-cycle")});
    if (!hung.waitForStarted())
        return false;
    while (!hung.canReadLine())
        if (!hung.waitForReadyRead(20000))
            return false;
    return hung.readLine() == "en ciclo\n" && QFile::exists(lock_path());
}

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
    if (args.value(0) == u"--hog") {
        // Takes the store again the moment each of its cycles ends, each one
        // holding it a while, until a cycle finds "parar" (or a minute passes).
        QElapsedTimer clock;
        clock.start();
        bool stop = false;
        for (int i = 0; !stop && clock.elapsed() < 60000; ++i) {
            if (!modify_local_data([&](Json &data) {
                    stop = data.contains("parar");
                    data["ciclos"] = i;
                    QThread::msleep(20);
                }))
                return 1;
        }
        return stop ? 0 : 3;
    }
    if (args.value(0) == u"--hang-in-cycle") {
        // A first instance that hangs in the middle of a cycle, until killed.
        modify_local_data([](Json &data) {
            data["colgado"] = true;
            std::fputs("en ciclo\n", stdout);
            std::fflush(stdout);
            for (;;)
                QThread::sleep(1);
        });
        return 0;
    }
    if (args.value(0) == u"--save-loop") {
        // Saves a key of its own again and again until killed; after each save
        // a line "<n> <ms the save took> <1 saved | 0 refused>".
        const QString tag = args.value(1);
        for (int i = 0;; ++i) {
            const std::string key = QString(tag + QString::number(i)).toStdString();
            QElapsedTimer clock;
            clock.start();
            const bool saved = modify_local_data([&](Json &data) { data[key] = i; });
            std::printf("%d %lld %d\n", i, static_cast<long long>(clock.elapsed()), saved ? 1 : 0);
            std::fflush(stdout);
            if (!saved)
                return 1;
        }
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
    QVERIFY(start_hung_holder(hung));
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

// A process that takes the store again the moment its cycle ends does not keep
// a waiting process out: the waiter has it after about one cycle.
void TestSettingsProcesses::busyHolderDoesNotStarveAWaiter()
{
    QVERIFY(save_local_data(Json{{"country", "PE"}}));
    QProcess hog;
    hog.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    hog.start(self(), {QStringLiteral("--hog")});
    QVERIFY(hog.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(load_local_data().contains("ciclos"), 20000);

    QElapsedTimer clock;
    clock.start();
    vdlog::Capture log;
    QVERIFY(modify_local_data([](Json &data) {
        data["name"] = "Taller Norte";
        data["parar"] = true;
    }));
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(log.lines().isEmpty());
    QVERIFY(hog.waitForFinished(20000));
    QCOMPARE(hog.exitCode(), 0);
    const Json data = load_local_data();
    QCOMPARE(data.value("name", std::string()), std::string("Taller Norte"));
    QCOMPARE(data.value("country", std::string()), std::string("PE"));
}

// When the holder keeps the store past the bound (hung), the change is not
// lost: it is logged, shown by this process's loads and written by its next save.
void TestSettingsProcesses::changeKeptWhileTheLockCannotBeHad()
{
    QVERIFY(save_local_data(Json{{"country", "PE"}}));
    QProcess hung;
    QVERIFY(start_hung_holder(hung));

    settings_testing::set_stuck_lock_ms(600);
    vdlog::Capture log;
    QVERIFY(!modify_local_data([](Json &data) { data["name"] = "Taller Norte"; }));
    QVERIFY(!save_local_data(Json{{"phone", "999"}})); // a whole rewrite: "country" and "name" go
    settings_testing::set_stuck_lock_ms(0);
    QCOMPARE(log.lines().size(), 2);
    QCOMPARE(log.lines().first(),
             QStringLiteral("ERROR - Error guardando config UI local: otro proceso tiene el archivo de config "
                            "bloqueado; el cambio se guardará con el próximo guardado"));
    QCOMPARE(load_local_data().dump(), Json({{"phone", "999"}}).dump()); // this process sees its changes
    QFile file(get_config_path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("999")); // ... not yet written
    file.close();

    hung.kill();
    QVERIFY(hung.waitForFinished());
    QVERIFY(modify_local_data([](Json &data) { data["city"] = "Lima"; }));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    QVERIFY(written.contains("\"phone\": \"999\""));
    QVERIFY(written.contains("\"city\": \"Lima\""));
    QVERIFY(!written.contains("country"));
    QVERIFY(!written.contains("colgado"));
}

// A writer killed between making its lock or turn file and writing its holder
// leaves the file empty (beside the temporary file of its store write): the next
// writer takes the store at once.
void TestSettingsProcesses::leftoversOfAKilledWriterTakenOver_data()
{
    QTest::addColumn<bool>("lock");
    QTest::addColumn<bool>("turn");
    QTest::newRow("empty lock file") << true << false;
    QTest::newRow("empty turn file") << false << true;
    QTest::newRow("both empty") << true << true;
}

void TestSettingsProcesses::leftoversOfAKilledWriterTakenOver()
{
    QFETCH(bool, lock);
    QFETCH(bool, turn);
    QVERIFY(save_local_data(Json{{"country", "PE"}}));
    const QString folder = QFileInfo(get_config_path()).absolutePath();
    const QStringList left = {lock ? lock_path() : QString(), turn ? turn_path() : QString(),
                              folder + QStringLiteral("/.zq_config.json.0123456789ab.tmp")};
    for (const QString &name : left) {
        QFile file(name);
        if (!name.isEmpty())
            QVERIFY(file.open(QIODevice::WriteOnly));
    }

    QElapsedTimer clock;
    clock.start();
    vdlog::Capture log;
    QVERIFY(modify_local_data([](Json &data) { data["name"] = "Taller Norte"; }));
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(log.lines().isEmpty());
    const Json data = load_local_data();
    QCOMPARE(data.value("name", std::string()), std::string("Taller Norte"));
    QCOMPARE(data.value("country", std::string()), std::string("PE"));
    QVERIFY(!QFile::exists(lock_path()));
    QVERIFY(!QFile::exists(turn_path()));
}

// A process killed at any moment of its saves never blocks the next process's
// save (none refused, none waiting long) and loses no save that had completed.
void TestSettingsProcesses::killsInASaveLoopNeverBlockTheNextSave()
{
    constexpr int kKills = 100;
    QVERIFY(save_local_data(Json{{"country", "PE"}}));
    QRandomGenerator random(49);
    std::vector<std::string> completed;
    int refused = 0;
    int slow = 0;
    qint64 longest = 0;
    auto read_lines = [&](QProcess &loop, const QString &tag) {
        while (loop.canReadLine()) {
            const QList<QByteArray> fields = loop.readLine().trimmed().split(' ');
            if (fields.size() != 3)
                continue;
            const qint64 ms = fields[1].toLongLong();
            longest = std::max(longest, ms);
            slow += ms > 2000 ? 1 : 0;
            if (fields[2] == "1")
                completed.push_back(QString(tag + QString::fromLatin1(fields[0])).toStdString());
            else
                ++refused;
        }
    };
    for (int kill = 0; kill <= kKills; ++kill) {
        // Its first save comes right after the kill of the loop before.
        const QString tag = QStringLiteral("m%1_").arg(kill);
        QProcess loop;
        loop.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        loop.start(self(), {QStringLiteral("--save-loop"), tag});
        QVERIFY(loop.waitForStarted());
        while (!loop.canReadLine() && loop.state() == QProcess::Running)
            loop.waitForReadyRead(30000);
        QThread::usleep(random.bounded(20000));
        loop.kill();
        QVERIFY(loop.waitForFinished());
        read_lines(loop, tag);
    }
    const Json data = load_local_data();
    const auto missing =
        std::count_if(completed.begin(), completed.end(), [&](const std::string &key) { return !data.contains(key); });
    qInfo("%d muertes, %zu guardados completos, %d rechazados, %d esperas de más de 2 s, la mayor %lld ms, "
          "%lld claves perdidas",
          kKills, completed.size(), refused, slow, static_cast<long long>(longest), static_cast<long long>(missing));
    QCOMPARE(refused, 0);
    QCOMPARE(slow, 0);
    QCOMPARE(missing, 0);
    QCOMPARE(data.value("country", std::string()), std::string("PE"));
}
