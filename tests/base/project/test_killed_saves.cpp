#include "test_project_file.h"

#include "base/core/atomic_file.h"
#include "base/project/project_file.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

namespace {

constexpr int kPieces = 3000;

// A project of a few MB whose every piece carries the save's serial number,
// so a file that mixes two saves shows.
ProjectFile project_with_serial(int serial)
{
    ProjectFile project;
    Json pieces = Json::array();
    for (int i = 0; i < kPieces; ++i) {
        Json p = Json::object();
        p["id"] = i + 1;
        p["serial"] = serial;
        p["etiq"] = "Cocina - Lateral " + std::to_string(i);
        p["datos_plano"] = Json{{"lpx", 600.0 + i}, {"lpy", 400.0}, {"rutas", Json::array({Json{{"dp", 18.0}}})}};
        pieces.push_back(std::move(p));
    }
    project.data_package = Json{{"version", "1.0"}, {"serial", serial}, {"pieces", std::move(pieces)}};
    project.quotation_data = Json{{"serial", serial}};
    return project;
}

// What a reader finds: the serial of one whole save, or -1 when the file is broken.
int serial_of(const QString &path)
{
    const auto read = ProjectFile::read(path);
    if (!read)
        return -1;
    const Json &package = read.value().data_package;
    const int serial = package.value("serial", -2);
    if (package["pieces"].size() != size_t(kPieces) || read.value().quotation_data.value("serial", -3) != serial)
        return -1;
    for (const Json &p : package["pieces"])
        if (p.value("serial", -4) != serial)
            return -1;
    return serial;
}

// The temporary files of `target`; with `with_content` only those holding
// bytes (an empty one may be too young to be removed, by design).
QStringList temp_files(const QString &target, bool with_content = false)
{
    QStringList found;
    const QFileInfo info(target);
    const QDir folder = info.absoluteDir();
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden))
        if (is_temp_file_of(name, info.fileName()) && (!with_content || QFileInfo(folder.filePath(name)).size() > 0))
            found << name;
    return found;
}

// Makes the temporary files of `target` look older than any writer's start.
void age_temp_files(const QString &target)
{
    const QDir folder = QFileInfo(target).absoluteDir();
    const QDateTime old = QDateTime::currentDateTime().addSecs(-60);
    for (const QString &name : temp_files(target)) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
}

} // namespace

int run_save_loop(const QString &path)
{
    for (int serial = 1;; ++serial) {
        if (!project_with_serial(serial).write(path))
            return 1;
    }
}

// Saves killed at random moments never leave a broken project or a mixed one,
// and whatever temporary files they leave go with the next save.
void TestKilledSaves::killedSavesLeaveAWholeFile()
{
    TestEnv env;
    const QString path = env.file(QStringLiteral("Cocina.dpro"));
    QVERIFY(project_with_serial(0).write(path).ok());
    int leftovers = 0;
    for (int round = 0; round < 8; ++round) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--save-loop"), path});
        QVERIFY(child.waitForStarted());
        QThread::msleep(50 + QRandomGenerator::global()->bounded(400));
        child.kill();
        QVERIFY(child.waitForFinished());
        // The old save or one of this child's, whole.
        QVERIFY2(serial_of(path) >= 0, qPrintable(QStringLiteral("broken project after kill %1").arg(round)));
        leftovers += int(temp_files(path).size());
        // Each save first clears what the last kill left, but for a file the
        // kill left empty, which is kept while it is young.
        QVERIFY(temp_files(path, true).size() <= 1);
    }
    qInfo("%d of 8 kills left a temporary file", leftovers);
    QVERIFY(project_with_serial(99).write(path).ok());
    QCOMPARE(serial_of(path), 99);
    QCOMPARE(temp_files(path, true), QStringList());
    // Empty leftovers go too once they are no longer young.
    age_temp_files(path);
    QVERIFY(project_with_serial(100).write(path).ok());
    QCOMPARE(serial_of(path), 100);
    QCOMPARE(temp_files(path), QStringList());
    QCOMPARE(QDir(env.root()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Cocina.dpro")});
}
