/*
 * Builds panel data, handles files for the tests, and turns the callbacks of an export run into a
 * state that a test thread can wait on. The callbacks capture the ExportWatch itself, so it has to
 * outlive the run.
 */
#include "documents_test_support.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <chrono>

namespace documents_test {

Json panel_data(int drills)
{
    Json taladros = Json::array();
    // Bores stand 150 apart from x = 100: three give 100, 250 and 400.
    for (int i = 0; i < drills; ++i)
        taladros.push_back({{"x", 100 + 150 * i}, {"y", 200}, {"dp", 12}, {"dia", 8}});
    return {{"lpx", 600}, {"lpy", 400}, {"lpz", 18}, {"cortes", Json::array()}, {"taladros", taladros}};
}

drawing::DrawingPieceSnapshot pieza(const QString &id, const QString &etiq, int drills)
{
    return {panel_data(drills), id, etiq};
}

QByteArray read_file(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads the same as an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write_file(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A failed check leaves this helper only; the calling test goes on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

QStringList files_in(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

drawing::PlanosExportCallbacks ExportWatch::callbacks()
{
    drawing::PlanosExportCallbacks cb;
    cb.progress = [this](int done) {
        std::lock_guard lock(m_mutex);
        progress.push_back(done);
    };
    cb.finished = [this](const drawing::PlanosExportReport &r) {
        std::lock_guard lock(m_mutex);
        report = r;
        m_finished = true;
        m_done.notify_all();
    };
    return cb;
}

bool ExportWatch::wait(int timeout_ms)
{
    std::unique_lock lock(m_mutex);
    // The flag is tested before sleeping, so an end reported before this call counts too.
    return m_done.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return m_finished; });
}

} // namespace documents_test
