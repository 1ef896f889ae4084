#pragma once
// Shared set-up of the screenshot and session drivers under bench/.
#include "gui/mainwindow/prompts.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QWidget;

// Fresh per-user folders, made before the QApplication: LOCALAPPDATA and HOME
// point at one throw-away folder (removed at exit), or, given `kept_root`, at
// kept_root/env/local and kept_root/env/home with TMPDIR at kept_root/env/tmp
// (kept for looking at afterwards). The XDG folders are unset; the per-user
// folder "VADovada" exists.
class ShotUserFolders
{
public:
    ShotUserFolders();
    explicit ShotUserFolders(const QString &kept_root);
    ShotUserFolders(const ShotUserFolders &) = delete;
    ShotUserFolders &operator=(const ShotUserFolders &) = delete;

    QString home() const { return m_home; }
    QString local_app_data() const { return m_local; }
    QString user_folder() const { return m_local + QStringLiteral("/VADovada"); }

private:
    std::unique_ptr<QTemporaryDir> m_temp;
    QString m_home;
    QString m_local;
};

// Registers build/resources.rcc (style sheet, QML, icons, fonts).
void load_app_resources();

// A window as on a 16:9 screen `screen_height` pixels high.
void size_like_screen(QWidget &window, int screen_height);

// The widget, or the whole primary screen (dialogs and boxes included), into a PNG.
bool grab_widget(QWidget &widget, const QString &png);
bool grab_screen(const QString &png);

// Runs the event loop for `ms` milliseconds (layouts, paints, queued results).
void settle(int ms = 250);

// Writes `bytes` to `path`; false when the file could not be written.
bool write_file(const QString &path, const QByteArray &bytes);

// Numbered screenshots of a session: folder/[prefix_]NN_name.png, after the
// window has settled, with the given widget also grabbed as NN_name_detail.png.
class ShotSeries
{
public:
    ShotSeries(QString folder, QString prefix = {});
    void take(const QString &name, QWidget *detail = nullptr);

private:
    QString m_folder;
    QString m_prefix;
    int m_step = 0;
};

// A session's boxes printed as "BOX [title] text" (lines joined by " / ")
// and answered OK; pickers answer cancelled.
class PrintingPrompts : public Prompts
{
public:
    int message(QWidget *parent, const MessageSpec &spec) override;
    QStringList pick(QWidget *parent, const PickerSpec &spec) override;
};
