// The platform headers' Windows side as the program uses it: each adapter
// over the Win32 core, in the forms the rest of the program expects.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>

#include "check.h"

#include "platform/desktop.h"
#include "platform/device_id.h"
#include "platform/documents_folder.h"
#include "platform/environment.h"
#include "platform/file_copy.h"
#include "platform/file_ops.h"
#include "platform/file_times.h"
#include "platform/folder_watcher.h"
#include "platform/instance_lock.h"
#include "platform/native_path.h"
#include "platform/private_temp.h"
#include "platform/process_list.h"
#include "platform/program_run.h"
#include "platform/registry.h"

namespace {

// Gives UTF-8, so paths with accents compare correctly with std::string values.
std::string s(const QString &text)
{
    return text.toStdString();
}

// Empties what an earlier run left under the same name and makes the folder again, so callers
// start from an existing, empty folder. Two uses of one name would wipe each other's files.
QString scratch(const QString &name)
{
    const QString path = platform::temp_folder() + QStringLiteral("/vd-adaptadores-") + name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

// Records the paths of created files so that the test can wait for them. Folder events and
// modifications are dropped, so a path is found only if its creation was reported.
class Handler : public platform::FolderEventHandler
{
public:
    void on_created(const platform::FolderEvent &e) override { add(e, true); }
    void on_modified(const platform::FolderEvent &e) override { add(e, false); }
    // Matches the exact string, so a path with other separators or other case counts as zero.
    int created(const QString &path) const
    {
        std::lock_guard lock(m_mutex);
        return int(m_created.count(path));
    }
    bool wait_created(const QString &path) const
    {
        // Polls up to 100 times with 20 ms between tries, about two seconds in all. The lock is
        // taken inside created() and is free during the sleep, so add() can get in.
        for (int i = 0; i < 100; ++i) {
            if (created(path) > 0)
                return true;
            QThread::msleep(20);
        }
        return false;
    }

private:
    void add(const platform::FolderEvent &e, bool created)
    {
        std::lock_guard lock(m_mutex);
        if (created && !e.is_directory)
            m_created.append(e.src_path);
    }
    // Guards m_created between the event callbacks and the polling test; mutable because the const
    // readers lock it too.
    mutable std::mutex m_mutex;
    QStringList m_created;
};

} // namespace

TEST(adapter_folders_are_the_users_in_the_programs_form)
{
    const QString documents = platform::documents_folder();
    CHECK(QDir(documents).exists());
    CHECK(!documents.contains(u'\\') && !documents.contains(u'%')); // expanded, "/" separators
    CHECK(documents.endsWith(QStringLiteral("/Documents"), Qt::CaseInsensitive));
    CHECK(platform::registry_documents_folder().has_value());
    const QString temp = platform::temp_folder();
    // No trailing slash, because callers such as scratch() append "/" and a name themselves.
    CHECK(QDir(temp).exists() && !temp.endsWith(u'/'));
    const auto priv = platform::private_temp_folder();
    CHECK(!priv.path.isEmpty() && QDir(priv.path).exists());
    // A second call must give the same folder, not a new one each time.
    CHECK_EQ(s(platform::private_temp_folder().path), s(priv.path));
}

TEST(adapter_local_app_data_follows_the_variable_then_the_shell)
{
    // The variable belongs to the whole process, so it is put back at the end for the tests that
    // run after this one.
    const QByteArray saved = qgetenv("LOCALAPPDATA");
    qputenv("LOCALAPPDATA", "C:\\pruebas\\local");
    // The variable's text comes back as it stands, backslashes included, though the test never
    // creates that folder.
    CHECK_EQ(s(platform::local_app_data_folder().value_or(QString())), std::string("C:\\pruebas\\local"));
    // On Windows, qputenv with an empty value removes the variable, which leads to the fallback.
    qputenv("LOCALAPPDATA", "");
    const auto known = platform::local_app_data_folder();
    CHECK(known.has_value() && QDir(*known).exists());
    qputenv("LOCALAPPDATA", saved);
}

TEST(adapter_device_id_is_stable_and_opaque)
{
    const QString id = platform::device_id();
    // A UUID without braces: 32 hexadecimal digits and 4 hyphens make 36 characters.
    CHECK_EQ(id.size(), qsizetype(36));
    CHECK_EQ(s(platform::device_id()), s(id));
    CHECK(!QUuid(id).isNull());
}

TEST(adapter_registry_reads_and_writes_the_users_keys)
{
    platform::Registry reg;
    // Everything is written below this one key, so the single delete_key at the end clears it.
    const QString base = QStringLiteral("HKCU\\Software\\VADovada-adaptadores");
    const QString key = base + QStringLiteral("\\PolyBoard 8\\Export\\33");
    platform::RegValue v;
    v.type = platform::RegType::ExpandString;
    v.text = QStringLiteral("%USERPROFILE%\\Documents\\TornalyStudio");
    QString error;
    CHECK(reg.set_value(key, QStringLiteral(".Folder"), v, &error));
    // An ancestor that was never set by itself, asked for without a root and in lower case.
    CHECK(reg.key_exists(QStringLiteral("software\\vadovada-adaptadores\\polyboard 8")));
    // The lookup accepts forward slashes, a trailing slash and other case. The text must come back
    // with %USERPROFILE% unexpanded, since it is compared with what was written.
    CHECK_EQ(
        s(reg.text(QStringLiteral("Software/VADovada-adaptadores/POLYBOARD 8/Export/33/"), QStringLiteral(".FOLDER"))
              .value_or(QString())),
        s(v.text));
    const auto back = reg.value(key, QStringLiteral(".Folder"));
    CHECK(back && back->type == platform::RegType::ExpandString);
    CHECK(!reg.value(key, QStringLiteral("no existe")));
    CHECK(reg.delete_value(key, QStringLiteral("no existe"), &error)); // nothing to do is no error
    // Writes outside the user's root are refused, even for a well-formed key and value.
    CHECK(!reg.set_value(QStringLiteral("HKLM\\Software\\X"), QStringLiteral("a"), v, &error));
    CHECK(reg.delete_key(base, &error));
    CHECK(!reg.key_exists(base));
}

TEST(adapter_registry_imports_through_reg_exe_and_only_user_keys)
{
    platform::Registry reg;
    QString error;
    CHECK(reg.import_reg_text(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                             "[HKEY_CURRENT_USER\\Software\\VADovada-adaptadores\\Importada]\r\n"
                                             "\"Library\"=\"C:\\\\PB\\\\Methods\"\r\n"),
                              &error));
    // A successful import must leave the error text empty.
    CHECK_EQ(s(error), std::string());
    // .reg text doubles its backslashes: the file holds C:\\PB\\Methods and the stored value is
    // C:\PB\Methods.
    CHECK_EQ(s(reg.text(QStringLiteral("Software\\VADovada-adaptadores\\Importada"), QStringLiteral("Library"))
                   .value_or(QString())),
             std::string("C:\\PB\\Methods"));
    CHECK(
        !reg.import_reg_text(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                            "[HKEY_LOCAL_MACHINE\\Software\\VADovada-adaptadores]\r\n\"a\"=\"b\"\r\n"),
                             &error));
    // The refusal has to name the root that is accepted, not merely fail.
    CHECK(error.contains(QStringLiteral("HKEY_CURRENT_USER")));
    CHECK(!reg.import_reg_file(QStringLiteral("C:/no/existe.reg"), &error));
    // Removes the key left by the first import; the parent goes together with Importada.
    CHECK(reg.delete_key(QStringLiteral("Software\\VADovada-adaptadores"), &error));
}

TEST(adapter_process_list_and_instance_lock)
{
    platform::ProcessList list;
    CHECK(list.is_running(QStringLiteral("WIN32_ADAPTER_TESTS")));
    CHECK(list.is_running(QStringLiteral("win32_adapter_tests.exe")));
    CHECK(!list.is_running(QStringLiteral("PolyBoard.exe")));
    // Both the process id and the program name must match. The next check gives the same id with
    // another name and must get false, so a recycled id is not taken for the old program.
    CHECK(platform::process_is_live(qint64(QCoreApplication::applicationPid()), platform::current_program_name()));
    CHECK(!platform::process_is_live(qint64(QCoreApplication::applicationPid()), QStringLiteral("otro.exe")));

    const QString name = QStringLiteral("VADovada_SingleInstance_Mutex_") + platform::current_user_name();
    platform::InstanceLock first(name);
    // Two lock objects in one process stand in for two instances: the second is told that a live
    // process holds the name, even though it is this one.
    platform::InstanceLock second(name);
    CHECK(first.acquire() == platform::InstanceLock::State::Created);
    CHECK(second.acquire() == platform::InstanceLock::State::HeldByLive);
    CHECK(second.held_by_other_live_process());
    first.release();
    CHECK(!second.held_by_other_live_process());
    // Created, not HeldByLive: the earlier refused attempt by this same object must not have kept
    // the name in use.
    CHECK(second.acquire() == platform::InstanceLock::State::Created);
}

TEST(adapter_folder_observer_reports_paths_as_the_handler_walks_them)
{
    const QString root = scratch(QStringLiteral("vigilada"));
    // scratch() has already made the folder, so the expected answer is the "already exists" code
    // and not success.
    CHECK(platform::create_directory_with_parents(root) == platform::folder_code::kAlreadyExists);
    CHECK_EQ(platform::create_directory_with_parents(QStringLiteral("relativa/x")),
             platform::folder_code::kBadPathname);
    auto handler = std::make_shared<Handler>();
    platform::FolderObserver observer;
    // The last argument asks for subfolders too; without it the files below, one and two levels
    // down, would go unreported.
    observer.schedule(handler, root, true);
    QString error;
    CHECK(observer.start(&error));
    // Both levels are made after the watch began and a file is written in the deeper one at once,
    // so events from brand-new folders must not be lost.
    CHECK(QDir(root).mkpath(QStringLiteral("Cocina/Módulo 1")));
    const QString report = root + QStringLiteral("/Cocina/Módulo 1/reporte general zq.txt");
    QFile f(report);
    CHECK(f.open(QIODevice::WriteOnly) && f.write("a~b") == 3);
    f.close();
    CHECK(handler->wait_created(report));
    // Moved in from elsewhere: reported as created too.
    const QString outside = scratch(QStringLiteral("fuera")) + QStringLiteral("/r.txt");
    QFile g(outside);
    CHECK(g.open(QIODevice::WriteOnly) && g.write("x") == 1);
    // Closed before the move, as Windows generally refuses to rename a file that is still open.
    g.close();
    const QString moved = root + QStringLiteral("/Cocina/Reporte General ZQ.txt");
    CHECK(QFile::rename(outside, moved));
    CHECK(handler->wait_created(moved));
    // stop() comes before join(), which then waits for the observer to end; the watched folder is
    // deleted only after that.
    observer.stop();
    CHECK(observer.join(2000));
    CHECK(!observer.is_alive());
    QDir(root).removeRecursively();
}

TEST(adapter_desktop_answers_a_missing_file)
{
    platform::Desktop desktop;
    // The folder exists and the file does not, so the false answer is about the file itself.
    CHECK(!desktop.open_url(QUrl::fromLocalFile(scratch(QStringLiteral("abrir")) + QStringLiteral("/no existe.pdf"))));
}

TEST(adapter_file_times_read_the_last_write_to_the_millisecond_and_below)
{
    const QString path = scratch(QStringLiteral("hora")) + QStringLiteral("/reporte general zq.txt");
    QFile file(path);
    CHECK(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
    file.close(); // the byte lands now: a write after the time below would move it to the present
    // ReadWrite keeps the byte already written, where WriteOnly would truncate the file;
    // setFileTime needs the file open.
    CHECK(file.open(QIODevice::ReadWrite));
    CHECK(
        file.setFileTime(QDateTime::fromMSecsSinceEpoch(1700000000250LL, Qt::UTC), QFileDevice::FileModificationTime));
    file.close();
    const std::optional<double> seconds = platform::file_modified_seconds(path);
    CHECK(seconds.has_value());
    // 1700000000250 ms is 1700000000.25 s. A quarter has an exact binary form, so the doubles can
    // be compared for equality; a reader that cut to whole seconds would give 1700000000.
    if (seconds)
        CHECK_EQ(*seconds, 1700000000.25);
    CHECK(!platform::file_modified_seconds(path + QStringLiteral(".falta")).has_value());
}

// Follows a temporary file from its creation to its rename over the target. The order matters:
// while the writer's descriptor is open, removal and replacement must fail, and the same calls
// must succeed once it is closed.
TEST(adapter_file_ops_hold_the_temporary_file_until_it_is_let_go)
{
    namespace files = platform::files;
    const QString folder = scratch(QStringLiteral("retenido"));
    const QString target = folder + QStringLiteral("/despiece.xlsx");
    const QString temp = folder + QStringLiteral("/.despiece.xlsx.0123456789ab.tmp");
    CHECK(files::held_file_blocks_rename());
    const int held = files::create_held(temp);
    CHECK(held >= 0);
    CHECK(files::write_all(held, "PK", 2));
    CHECK(files::flush(held));
    // Reset before each call expected to fail, so that the code checked afterwards comes from that
    // call and not from an earlier one.
    errno = 0;
    // Creation is exclusive: a name already taken gives -1 instead of opening or truncating the
    // other writer's file.
    CHECK_EQ(files::create_held(temp), -1);
    CHECK_EQ(errno, EEXIST);
    // Held: neither removed nor renamed, by this process either.
    CHECK(!files::remove(temp));
    errno = 0;
    CHECK(!files::replace(temp, target));
    CHECK_EQ(errno, EACCES);
    files::close_file(held);
    // Its writer gone, a cleanup removes it while looking at it.
    const QString left = folder + QStringLiteral("/.despiece.xlsx.ba9876543210.tmp");
    const int dead = files::create_held(left);
    CHECK(dead >= 0);
    // A held file can still be opened for reading, which lets a cleanup inspect it, but removal
    // stays refused until the writer's descriptor closes.
    const int looking = files::open_to_read(left);
    CHECK(looking >= 0);
    CHECK(!files::remove(left));
    files::close_file(dead);
    // Succeeds only now that the writer has gone. The cleanup then removes the file while its own
    // descriptor is still open.
    CHECK(files::hold_if_free(looking));
    CHECK(files::remove(left));
    files::close_file(looking);
    // Checked after the last descriptor closes, because on Windows a deleted file's name can
    // linger while a handle remains open.
    CHECK(!QFile::exists(left));
    // The same call that failed with EACCES above; the only change is that the writer has closed
    // the file.
    CHECK(files::replace(temp, target));
    CHECK(QFile::exists(target) && !QFile::exists(temp));
    // A flush wants write access, and an open descriptor.
    const int to_flush = files::open_to_flush(target);
    CHECK(to_flush >= 0);
    CHECK(files::flush(to_flush));
    files::close_file(to_flush);
    errno = 0;
    // The descriptor was closed just above and nothing has been opened since, so its number cannot
    // have passed to another file.
    CHECK(!files::flush(to_flush));
    CHECK_EQ(errno, EBADF);
    // Nothing defers a flush or flushes a volume here.
    CHECK(files::flush_way_of_folder(folder) == files::FlushWay::EachFile);
    CHECK(files::open_to_be_replaced(target) == -1);
}

TEST(adapter_file_copy_keeps_the_time_and_replaces_the_target)
{
    const QString folder = scratch(QStringLiteral("copia"));
    const QString source = folder + QStringLiteral("/origen.pbl");
    const QString target = folder + QStringLiteral("/biblioteca.pbl");
    QFile in(source);
    CHECK(in.open(QIODevice::WriteOnly) && in.write("nuevo") == 5);
    in.close();
    CHECK(in.open(QIODevice::ReadWrite));
    // An old, fixed time, so a target stamped with the moment of the copy could not match it by
    // chance.
    CHECK(in.setFileTime(QDateTime::fromMSecsSinceEpoch(1700000000000LL, Qt::UTC), QFileDevice::FileModificationTime));
    in.close();
    QFile old(target);
    // Longer than the new content on purpose: 8 bytes against 5. Writing over it without
    // truncating would leave "nuevoior".
    CHECK(old.open(QIODevice::WriteOnly) && old.write("anterior") == 8);
    old.close();
    const platform::FileCopy copied = platform::copy_file_over(source, target);
    CHECK(copied.outcome == platform::FileCopy::Outcome::Copied);
    CHECK_EQ(s(copied.error), std::string());
    QFile out(target);
    CHECK(out.open(QIODevice::ReadOnly));
    CHECK_EQ(s(QString::fromLatin1(out.readAll())), std::string("nuevo"));
    out.close();
    CHECK_EQ(QFileInfo(target).lastModified().toMSecsSinceEpoch(), 1700000000000LL);
    // A missing source is reported as an outcome with a text, not mistaken for a copy.
    const platform::FileCopy missing = platform::copy_file_over(source + QStringLiteral(".falta"), target);
    CHECK(missing.outcome == platform::FileCopy::Outcome::Failed);
    CHECK(!missing.error.isEmpty());
}

TEST(adapter_program_run_of_a_missing_tool)
{
    const platform::ProgramRun missing =
        platform::run_program(QStringLiteral("C:/no existe/reg.exe"), {QStringLiteral("import")}, 5000);
    // A program that could not be launched has its own outcome, and the error text says why.
    CHECK(missing.outcome == platform::ProgramRun::Outcome::NotStarted);
    CHECK(!missing.error_text.isEmpty());
}

// The name mixes forward slashes, a space and accented letters. It must return exactly as it went
// in, so neither the separators nor the characters may change on the way.
TEST(adapter_native_path_round_trip)
{
    const QString name = QStringLiteral("C:/Users/Añadir/Documentos/MEC-01 ñ.cix");
    CHECK(platform::from_fs_path(platform::to_fs_path(name)) == name);
}
