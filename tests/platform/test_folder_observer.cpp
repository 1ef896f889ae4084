/*
 * Runs a platform::FolderObserver on real folders and checks which events reach its handler. Each
 * test schedules a Collector on a root folder, starts the observer, changes files, and then waits
 * for the exact event text to turn up in the Collector's list. The order matters: schedule() comes
 * before start(), and the changes come after it, so that they count as new. Events arrive with a
 * delay, hence the polling with a time limit in place of direct checks.
 */
#include "test_platform.h"

#include "platform/folder_watcher.h"
#include "support/test_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <mutex>

namespace {

// Turns each event into one line of text, such as "created file /root/z.txt" or "created dir
// /root/sub", so that a test can look for it by plain string equality. The mutex lets callbacks
// come from another thread while the test reads.
class Collector : public platform::FolderEventHandler
{
public:
    void on_created(const platform::FolderEvent &e) override { add(QStringLiteral("created"), e); }
    void on_modified(const platform::FolderEvent &e) override { add(QStringLiteral("modified"), e); }

    // Returns a copy taken under the lock, so the caller can walk the list while new events are
    // still being added.
    QStringList events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    // Looks again every 10 ms until the entry is there or `ms` has passed. The match is on the
    // whole line, not on a part of it. qWait also keeps the event loop running in between, so
    // events delivered through it are not held up.
    bool wait_for(const QString &entry, int ms = 5000) const
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (events().contains(entry))
                return true;
            QTest::qWait(10);
        }
        return false;
    }

private:
    void add(const QString &kind, const platform::FolderEvent &e)
    {
        std::lock_guard lock(m_mutex);
        m_events.append(kind + (e.is_directory ? QStringLiteral(" dir ") : QStringLiteral(" file ")) + e.src_path);
    }
    mutable std::mutex m_mutex;
    QStringList m_events;
};

// Appends, so a second call on the same path grows the file instead of emptying it first. It
// returns void because QVERIFY leaves the function with a bare return.
void write_file(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Append));
    f.write(data);
}

} // namespace

void TestFolderObserver::reportsCreatedAndModifiedFiles()
{
    TestEnv env;
    const QString root = env.file(QStringLiteral("watched"));
    QDir().mkpath(root);
    auto collector = std::make_shared<Collector>();
    platform::FolderObserver observer;
    // The root is given with a trailing slash, yet the paths expected below have a single one
    // between root and file name.
    observer.schedule(collector, root + QStringLiteral("/"), true);
    QString error;
    QVERIFY2(observer.start(&error), qPrintable(error));
    QVERIFY(observer.is_alive());

    const QString file = root + QStringLiteral("/reporte general zq.txt");
    write_file(file, "a~b");
    QVERIFY(collector->wait_for(QStringLiteral("created file ") + file));
    QVERIFY(collector->wait_for(QStringLiteral("modified file ") + file));
    observer.stop();
    QVERIFY(observer.join(2000));
    QVERIFY(!observer.is_alive());
}

void TestFolderObserver::coversSubFoldersCreatedAfterStart()
{
    TestEnv env;
    const QString root = env.file(QStringLiteral("watched"));
    QDir().mkpath(root + QStringLiteral("/existente"));
    auto collector = std::make_shared<Collector>();
    platform::FolderObserver observer;
    observer.schedule(collector, root, true);
    QVERIFY(observer.start());

    // An existing sub-folder is watched from the start.
    const QString old_file = root + QStringLiteral("/existente/uno.txt");
    write_file(old_file, "1");
    QVERIFY(collector->wait_for(QStringLiteral("created file ") + old_file));

    // A sub-folder created after the start, then a file written in it later.
    QDir().mkpath(root + QStringLiteral("/nueva"));
    QVERIFY(collector->wait_for(QStringLiteral("created dir ") + root + QStringLiteral("/nueva")));
    // Leaves a pause after the folder's event so that the file is written clearly later; the case
    // with no pause has its own test below.
    QTest::qWait(50);
    const QString new_file = root + QStringLiteral("/nueva/reporte general zq.txt");
    write_file(new_file, "2");
    QVERIFY(collector->wait_for(QStringLiteral("created file ") + new_file));
    write_file(new_file, "3");
    QVERIFY(collector->wait_for(QStringLiteral("modified file ") + new_file));
}

void TestFolderObserver::filesOfAFreshDeepFolderAreNotMissed()
{
    TestEnv env;
    const QString root = env.file(QStringLiteral("watched"));
    QDir().mkpath(root);
    auto collector = std::make_shared<Collector>();
    platform::FolderObserver observer;
    observer.schedule(collector, root, true);
    QVERIFY(observer.start());

    // Folders and the file are made at once, before the observer can watch the
    // new folders: the file is still reported.
    for (int i = 0; i < 5; ++i) {
        // For i = 2 this is root/p2/a/b/c: four new levels at once, with the file written straight
        // after.
        const QString dir = root + QStringLiteral("/p%1/a/b/c").arg(i);
        QVERIFY(QDir().mkpath(dir));
        write_file(dir + QStringLiteral("/reporte general zq.txt"), "x");
    }
    for (int i = 0; i < 5; ++i)
        QVERIFY2(collector->wait_for(QStringLiteral("created file ") + root
                                     + QStringLiteral("/p%1/a/b/c/reporte general zq.txt").arg(i)),
                 qPrintable(collector->events().join(u'\n')));
}

void TestFolderObserver::ignoresTheUnwatchedAndStopsQuickly()
{
    TestEnv env;
    const QString root = env.file(QStringLiteral("watched"));
    const QString other = env.file(QStringLiteral("other"));
    QDir().mkpath(root);
    QDir().mkpath(other);
    auto collector = std::make_shared<Collector>();
    {
        platform::FolderObserver observer;
        // The last argument is false here, so only the root's direct entries are expected.
        observer.schedule(collector, root, false);
        QVERIFY(observer.start());
        QDir().mkpath(root + QStringLiteral("/sub"));
        QVERIFY(collector->wait_for(QStringLiteral("created dir ") + root + QStringLiteral("/sub")));
        write_file(other + QStringLiteral("/x.txt"), "x");
        write_file(root + QStringLiteral("/sub/y.txt"), "y"); // not recursive: not seen
        // Written after the two files that must stay unseen, so waiting for z.txt gives their
        // events time to show up if they were wrongly reported.
        write_file(root + QStringLiteral("/z.txt"), "z");
        QVERIFY(collector->wait_for(QStringLiteral("created file ") + root + QStringLiteral("/z.txt")));
        QElapsedTimer t;
        t.start();
        observer.stop();
        QVERIFY(observer.join(2000));
        // join() may take up to 2000 ms, but the stop as a whole has to be done within 500 ms.
        QVERIFY(t.elapsed() < 500);
    }
    // Read after the block has destroyed the observer; the test still holds the collector through
    // its own shared pointer.
    const QStringList events = collector->events();
    for (const QString &e : events) {
        QVERIFY2(!e.contains(QStringLiteral("x.txt")), qPrintable(e));
        QVERIFY2(!e.contains(QStringLiteral("y.txt")), qPrintable(e));
    }
    // A stopped observer reports nothing more.
    const qsizetype count = events.size();
    write_file(root + QStringLiteral("/z.txt"), "more");
    QTest::qWait(100);
    QCOMPARE(collector->events().size(), count);
}
