/*
 * Keeps a lock as a file in the temporary folder, with a process id on its first line and a
 * program name on its second. Taking the lock means creating that file exclusively; when it
 * already exists, its record is checked against the running processes and replaced if the owner is
 * gone. Taking and releasing both work under a flock on a separate ".guard" file, while the
 * queries read the record without it.
 */
#include "platform/instance_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {
namespace {

QString read_comm(qint64 pid)
{
    QFile file(QStringLiteral("/proc/") + QString::number(pid) + QStringLiteral("/comm"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(file.readAll()).trimmed();
}

struct LockRecord
{
    qint64 pid = 0;
    QString program;
};

LockRecord read_record(const QString &path)
{
    QFile file(path);
    LockRecord record;
    if (!file.open(QIODevice::ReadOnly))
        return record;
    // value() gives an empty array for a missing line, so an empty file yields pid 0 and no
    // program name, which process_is_live() counts as dead.
    const QList<QByteArray> lines = file.read(4096).split('\n');
    record.pid = lines.value(0).trimmed().toLongLong();
    record.program = QString::fromUtf8(lines.value(1).trimmed());
    return record;
}

// Serialises check-and-take between processes starting at the same moment.
class GuardFile
{
public:
    explicit GuardFile(const QString &path)
    {
        const QByteArray native = QFile::encodeName(path);
        m_fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // A signal can interrupt the wait for the lock; only that error is tried again.
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~GuardFile()
    {
        if (m_fd >= 0) {
            ::flock(m_fd, LOCK_UN);
            ::close(m_fd);
        }
    }
    GuardFile(const GuardFile &) = delete;
    GuardFile &operator=(const GuardFile &) = delete;

private:
    int m_fd = -1;
};

bool write_record(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL makes the call fail when the file is already there, so success means that this
    // process created it.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray text = QByteArray::number(qint64(::getpid())) + '\n' + current_program_name().toUtf8() + '\n';
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == ssize_t(text.size());
    ::close(fd);
    // A record cut short is removed, so that it is not left behind to be read as somebody's lock.
    if (!ok)
        ::unlink(native.constData());
    return ok;
}

} // namespace

QString current_user_name()
{
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        name = qEnvironmentVariable("LOGNAME");
    if (name.isEmpty())
        name = qEnvironmentVariable("USERNAME");
    if (name.isEmpty()) {
        if (const passwd *pw = ::getpwuid(::getuid()))
            name = QString::fromLocal8Bit(pw->pw_name);
    }
    if (name.isEmpty())
        name = QString::number(qint64(::getuid()));
    return safe_name_part(name);
}

QString current_program_name()
{
    return read_comm(qint64(::getpid()));
}

bool process_is_live(qint64 pid, const QString &program)
{
    if (pid <= 0)
        return false;
    // Signal 0 delivers nothing and only checks the target. EPERM means the process exists but
    // belongs to another user, so it counts as live.
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    // A recycled process id belongs to another program.
    if (!program.isEmpty()) {
        // When the name cannot be read, the process id alone decides.
        const QString comm = read_comm(pid);
        if (!comm.isEmpty() && comm != program)
            return false;
    }
    return true;
}

InstanceLock::InstanceLock(const QString &name)
    : m_path(QDir(QDir::tempPath()).filePath(safe_name_part(name) + QStringLiteral(".lock")))
{
}

InstanceLock::~InstanceLock()
{
    release();
}

InstanceLock::State InstanceLock::acquire()
{
    if (m_held)
        return State::Created;
    GuardFile guard(m_path + QStringLiteral(".guard"));
    if (write_record(m_path)) {
        m_held = true;
        return State::Created;
    }
    // Creation failed although no file is in the way, so the cause is the folder or the write and
    // not another owner.
    if (!QFileInfo::exists(m_path))
        return State::Failed;
    const LockRecord record = read_record(m_path);
    // A record with this process's own id does not block: after a crash the system may give the
    // same id to a new process.
    if (record.pid != qint64(::getpid()) && process_is_live(record.pid, record.program))
        return State::HeldByLive;
    QFile::remove(m_path);
    if (!write_record(m_path))
        return State::Failed;
    m_held = true;
    return State::TookOverStale;
}

bool InstanceLock::held_by_other_live_process() const
{
    const LockRecord record = read_record(m_path);
    return record.pid != qint64(::getpid()) && process_is_live(record.pid, record.program);
}

void InstanceLock::release()
{
    if (!m_held)
        return;
    m_held = false;
    GuardFile guard(m_path + QStringLiteral(".guard"));
    // The file is removed only while it still names this process, so a lock since taken by another
    // stays.
    if (read_record(m_path).pid == qint64(::getpid()))
        QFile::remove(m_path);
}

qint64 InstanceLock::owner_pid() const
{
    return read_record(m_path).pid;
}

} // namespace platform
