/*
 * Exercises the file calls behind replacing a file through a temporary one: create and hold it,
 * write, flush, then rename it over the target. Descriptors follow the file and not its name,
 * which several tests check by comparing the two after a rename or a close. Direct POSIX calls
 * prepare modes, times and pipes or give the expected values, and each test works in its own
 * temporary folder.
 */
#include "test_platform.h"

#include "platform/file_ops.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files = platform::files;

namespace {

// The fallback text differs from every expected content, so a file that cannot be opened is not
// mistaken for an empty one.
QByteArray read_all(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no se abre)");
}

// A short write counts as a failure; the file is closed when the function returns.
bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

void TestFileOps::heldFileIsNewAndHeldUntilClosed()
{
    QTemporaryDir dir;
    const QString temp = dir.filePath(QStringLiteral(".despiece.xlsx.0123456789ab.tmp"));
    const int held = files::create_held(temp);
    QVERIFY(held >= 0);
    QVERIFY(files::write_all(held, "PK\x03\x04", 4));
    QCOMPARE(read_all(temp), QByteArray("PK\x03\x04"));

    // Never an existing file.
    errno = 0;
    // errno was cleared just before, so EEXIST can only come from this call.
    QCOMPARE(files::create_held(temp), -1);
    QCOMPARE(errno, EEXIST);

    // The cleanup of another writer finds it held; once closed, it is free.
    const int cleaner = files::open_to_read(temp);
    QVERIFY(cleaner >= 0);
    // The holder and the cleaner are in the same process, so the hold has to work between
    // descriptors, not just between processes. It also has to refuse at once, since a wait would
    // never end here.
    QVERIFY(!files::hold_if_free(cleaner));
    // Closing is what releases the hold; there is no separate call for it.
    files::close_file(held);
    QVERIFY(files::hold_if_free(cleaner));
    // And then it holds the file against a third.
    const int third = files::open_to_read(temp);
    QVERIFY(third >= 0);
    QVERIFY(!files::hold_if_free(third));
    files::close_file(third);
    files::close_file(cleaner);
    // On this platform a file can be renamed while it is held, which the replacement test below
    // relies on.
    QVERIFY(!files::held_file_blocks_rename());
}

void TestFileOps::stateTellsSizeAndLastWrite()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zq_config.json"));
    QVERIFY(write(path, QByteArrayLiteral("{\"enchapes\": {}}")));
    // The first entry is the access time and the second the modification time; whole seconds avoid
    // rounding.
    const timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    const int fd = files::open_to_read(path);
    QVERIFY(fd >= 0);
    const std::optional<files::FileState> state = files::state_of(fd);
    QVERIFY(state.has_value());
    // The text {"enchapes": {}} is 16 bytes long.
    QCOMPARE(state->size, 16LL);
    QCOMPARE(qint64(state->modified), qint64(1700000000));
    files::close_file(fd);
    // Nothing was opened since the close, so the number is still unused and the query fails.
    QVERIFY(!files::state_of(fd).has_value());
}

void TestFileOps::replaceKeepsTheDescriptorOnTheOldFile()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("proyecto.dpro"));
    const QString temp = dir.filePath(QStringLiteral(".proyecto.dpro.0123456789ab.tmp"));
    QVERIFY(write(target, "anterior"));
    // An explicit mode, so the check after the rename does not depend on the umask.
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0640) == 0);
    const int held = files::create_held(temp);
    QVERIFY(held >= 0);
    // Done before the rename, so the target name already has the old mode when the new content
    // appears under it.
    files::copy_permissions(target, held);
    QVERIFY(files::write_all(held, "nuevo", 5));
    QVERIFY(files::flush(held));
    QVERIFY(files::is_file_at(held, temp));

    // Opened before the rename; afterwards no name leads to the old file.
    const int old = files::open_to_be_replaced(target);
    QVERIFY(old >= 0);
    QVERIFY(files::replace(temp, target));
    QCOMPARE(read_all(target), QByteArray("nuevo"));
    QVERIFY(!QFile::exists(temp));
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
    // The mask drops the file type bits and leaves the permissions.
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    // The held file is the target now; the old one lives on in its descriptor.
    QVERIFY(files::is_file_at(held, target));
    QVERIFY(!files::is_file_at(old, target));
    QVERIFY(!files::is_file_at(held, temp));
    files::close_file(old);
    files::close_file(held);

    errno = 0;
    // The earlier rename used up the temporary name, so there is no source left.
    QVERIFY(!files::replace(temp, target));
    QCOMPARE(errno, ENOENT);
    QVERIFY(files::remove(target));
    // The second removal finds nothing and reports false.
    QVERIFY(!files::remove(target));
}

void TestFileOps::onlyAPlainFileIsHeldForItsReplacement()
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("tubería"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // A named pipe with no writer: not opened, and not waited for.
    QCOMPARE(files::open_to_be_replaced(pipe), -1);
    const QString real = dir.filePath(QStringLiteral("despiece.xlsx"));
    QVERIFY(write(real, "PK"));
    const QString link = dir.filePath(QStringLiteral("enlace.xlsx"));
    QVERIFY(QFile::link(real, link));
    // A rename replaces the link itself, not the file it points to.
    QCOMPARE(files::open_to_be_replaced(link), -1);
    // A folder and a missing file are refused with the same -1.
    QCOMPARE(files::open_to_be_replaced(dir.path()), -1);
    QCOMPARE(files::open_to_be_replaced(dir.filePath(QStringLiteral("falta.xlsx"))), -1);
    // Shows that the refusals above come from the kind of file, as the plain file in the same
    // folder does open.
    const int fd = files::open_to_be_replaced(real);
    QVERIFY(fd >= 0);
    files::close_file(fd);
}

void TestFileOps::flushWayOfTheFileSystem()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.tmp"));
    const int fd = files::create_held(path);
    QVERIFY(fd >= 0);
    // The same file system for a file and its folder, and the same way.
    QCOMPARE(files::flush_way(fd), files::flush_way_of_folder(dir.path()));
    QVERIFY(files::file_system_of(fd).has_value());
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(dir.path()).constData(), &st), 0);
    // The identifier is the device number that stat() gives for the folder.
    QCOMPARE(*files::file_system_of(fd), static_cast<unsigned long long>(st.st_dev));
    // Writeback is started first and waited for in a second call, whose 0 means success.
    QVERIFY(files::start_writeback(fd));
    QCOMPARE(files::wait_for_data(fd, files::FlushWay::OwnData), 0);
    files::close_file(fd);
    // The error comes back as the return value, so errno is not read here.
    QCOMPARE(files::wait_for_data(fd, files::FlushWay::FileSystem), EBADF);
    QVERIFY(!files::file_system_of(fd).has_value());
    // A folder that cannot be examined falls back to flushing each file.
    QCOMPARE(files::flush_way_of_folder(dir.filePath(QStringLiteral("falta"))), files::FlushWay::EachFile);
    // /proc is none of the file systems that flush together.
    QCOMPARE(files::flush_way_of_folder(QStringLiteral("/proc")), files::FlushWay::EachFile);
    // Checked only where /dev/shm exists, as not every system mounts it.
    if (QFileInfo(QStringLiteral("/dev/shm")).isDir())
        QCOMPARE(files::flush_way_of_folder(QStringLiteral("/dev/shm")), files::FlushWay::FileSystem);
    QVERIFY(files::open_files_allowed() >= 64);
}
