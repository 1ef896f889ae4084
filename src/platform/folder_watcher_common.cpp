/*
 * Passes folder events to a handler and turns whatever it throws into one line on standard error,
 * so a failing handler does not unwind into the thread that called it.
 */
#include "platform/folder_watcher_common.h"

#include <QByteArray>

#include <cstdio>
#include <exception>

namespace platform::folder_watch {

void report_error(const QString &text)
{
    const QByteArray line = QStringLiteral("FolderObserver: ").toUtf8() + text.toUtf8() + '\n';
    // The line goes out in a single call, so lines from several threads do not mix.
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

void deliver(FolderEventHandler &handler, const FolderEvent &event, bool created)
{
    try {
        if (created)
            handler.on_created(event);
        else
            handler.on_modified(event);
    } catch (const std::exception &e) {
        report_error(QStringLiteral("handler failed: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        report_error(QStringLiteral("handler failed"));
    }
}

} // namespace platform::folder_watch
