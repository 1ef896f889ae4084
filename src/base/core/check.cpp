/*
 * Formats a failed condition into one line and hands it to the registered reporter, or to Qt's
 * warning output while none is set.
 */
#include "base/core/check.h"

#include <QString>
#include <QDebug>

#include <atomic>

namespace {

// Atomic because a check can fail on one thread while another sets the reporter.
std::atomic<CheckReporter> g_reporter{nullptr};

} // namespace

void set_check_reporter(CheckReporter reporter)
{
    g_reporter = reporter;
}

void vd_soft_check_failed(const char *condition, const char *file, int line)
{
    const QString text = QStringLiteral("Comprobación fallida: %1 (%2:%3)")
                             .arg(QString::fromUtf8(condition), QString::fromUtf8(file))
                             .arg(line);
    if (const CheckReporter reporter = g_reporter.load())
        reporter(text);
    else
        qWarning().noquote() << text;
}
