/*
 * Holds the parts of the desktop that need no system calls of their own. RecordingDesktop guards
 * its lists and its counter with one mutex, for writing and for reading, so a test can look at
 * them while another thread makes requests.
 */
#include "platform/desktop.h"

// What both platforms share: the success rule of folder creation, the
// process's desktop and the recording one of the tests.
namespace platform {

bool folder_creation_succeeded(int code)
{
    return code == folder_code::kCreated || code == folder_code::kAlreadyExists || code == folder_code::kNotSubstituted;
}

Desktop &system_desktop()
{
    // Built at the first call, which C++ makes once even if threads race, and shared by later
    // callers.
    static Desktop desktop;
    return desktop;
}

int RecordingDesktop::create_directory(const QString &path)
{
    {
        // The lock ends with this block, before any work on disk. The request is recorded whatever
        // its result: with next_create_code at 5 the caller gets 5 and no folder is made.
        std::lock_guard lock(m_mutex);
        m_created.append(path);
    }
    return next_create_code >= 0 ? next_create_code : create_directory_with_parents(path);
}

bool RecordingDesktop::open_url(const QUrl &url)
{
    std::lock_guard lock(m_mutex);
    m_opened.append(url);
    return open_result;
}

void RecordingDesktop::beep()
{
    std::lock_guard lock(m_mutex);
    ++m_beeps;
}

void RecordingDesktop::show_error_box(const QString &title, const QString &text)
{
    std::lock_guard lock(m_mutex);
    m_boxes.append({title, text});
}

QStringList RecordingDesktop::created() const
{
    std::lock_guard lock(m_mutex);
    // The copy is made before the lock is released, so later requests do not change it.
    return m_created;
}
QList<QUrl> RecordingDesktop::opened() const
{
    std::lock_guard lock(m_mutex);
    return m_opened;
}
int RecordingDesktop::beeps() const
{
    std::lock_guard lock(m_mutex);
    return m_beeps;
}
QList<QStringList> RecordingDesktop::error_boxes() const
{
    std::lock_guard lock(m_mutex);
    return m_boxes;
}

} // namespace platform
