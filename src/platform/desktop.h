#pragma once
// What the program asks of the desktop shell: creating a folder with the
// shell's result codes, opening a file, folder or link with its default
// handler, the notification beep and the system error box. The controller and
// the crash handler get a Desktop by reference; tests use RecordingDesktop.
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <mutex>

namespace platform {

// Result codes of folder creation, as the Windows shell reports them.
namespace folder_code {
constexpr int kCreated = 0;
constexpr int kPathNotFound = 3; // a parent is missing or is not a folder
constexpr int kAccessDenied = 5;
constexpr int kFileExists = 80; // a file (not a folder) has that name
constexpr int kDiskFull = 112;
constexpr int kNotSubstituted = 137; // accepted as success by the callers
constexpr int kBadPathname = 161; // not an absolute path
constexpr int kAlreadyExists = 183; // the folder exists
constexpr int kNameTooLong = 206;
constexpr int kGeneralFailure = 31;
} // namespace folder_code

// 0, 183 and 137 mean the folder is there.
bool folder_creation_succeeded(int code);

// Creates `path` with every missing parent (SHCreateDirectoryExW semantics):
// 0 when created, 183 when the folder already existed, else an error code above.
int create_directory_with_parents(const QString &path);

class Desktop
{
public:
    virtual ~Desktop() = default;
    virtual int create_directory(const QString &path) { return create_directory_with_parents(path); }
    // A local file or folder (QUrl::fromLocalFile) or a web/app link; false when nothing handled it.
    virtual bool open_url(const QUrl &url);
    virtual void beep();
    // A modal error box with no owner window; falls back to standard error
    // when no widget application exists.
    virtual void show_error_box(const QString &title, const QString &text);
};

// The process's desktop, for code that has no Desktop handed to it (the crash handler).
Desktop &system_desktop();

// Records every request; folder creation answers with `next_create_code` when
// set (>= 0), else creates the folder for real.
class RecordingDesktop : public Desktop
{
public:
    int create_directory(const QString &path) override;
    bool open_url(const QUrl &url) override;
    void beep() override;
    void show_error_box(const QString &title, const QString &text) override;

    int next_create_code = -1;
    bool open_result = true;

    QStringList created() const;
    QList<QUrl> opened() const;
    int beeps() const;
    QList<QStringList> error_boxes() const; // {title, text}

private:
    mutable std::mutex m_mutex;
    QStringList m_created;
    QList<QUrl> m_opened;
    int m_beeps = 0;
    QList<QStringList> m_boxes;
};

} // namespace platform
