#pragma once
// Isolates a test from the user's files: LOCALAPPDATA, HOME and TMPDIR point
// into a fresh temporary folder, the XDG folders are unset. Restores on exit.
#include <QString>
#include <QTemporaryDir>

#include <map>
#include <optional>

class TestEnv
{
public:
    TestEnv();
    ~TestEnv();
    TestEnv(const TestEnv &) = delete;
    TestEnv &operator=(const TestEnv &) = delete;

    QString root() const { return m_dir.path(); }
    QString local_app_data() const; // $LOCALAPPDATA
    QString user_folder() const; // $LOCALAPPDATA/VADovada
    QString file(const QString &relative) const; // root()/relative
    // Writes "vadovada_service.ini" into the user folder (made when missing).
    void write_service_settings(const QByteArray &ini_text) const;
    void set(const char *name, const QString &value);
    void unset(const char *name);

private:
    void remember(const char *name);
    QTemporaryDir m_dir;
    std::map<QByteArray, std::optional<QByteArray>> m_saved;
};

// Absolute path of a file under tests/fixtures.
QString fixture_path(const QString &relative);
