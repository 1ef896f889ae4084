#include "app/job_progress_dialog.h"

#include <QCloseEvent>
#include <QPushButton>

JobProgressDialog::JobProgressDialog(const QString &label, const QString &cancel_text, int maximum, QWidget *parent)
    : QProgressDialog(label, QString(), 0, maximum, parent), m_cancellable(!cancel_text.isEmpty())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setMinimumDuration(0);
    setAutoClose(false);
    setAutoReset(false);
    // canceled() is wired to cancel() by default, which hides the dialog while
    // the job still runs: the job ends the dialog, not the button.
    disconnect(this, SIGNAL(canceled()), this, SLOT(cancel()));
    if (m_cancellable) {
        setCancelButton(new QPushButton(cancel_text, this));
        connect(this, &QProgressDialog::canceled, this, &JobProgressDialog::request_cancel);
    } else {
        setCancelButton(nullptr);
    }
}

void JobProgressDialog::finish()
{
    m_finished = true;
    close();
}

void JobProgressDialog::request_cancel()
{
    if (m_cancel_requested || m_finished)
        return;
    m_cancel_requested = true;
    setLabelText(QStringLiteral("Cancelando..."));
    // Gone rather than greyed: the palette draws a disabled button as an enabled one.
    if (auto *button = findChild<QPushButton *>()) {
        button->setEnabled(false);
        button->hide();
    }
    emit cancel_requested_by_user();
}

void JobProgressDialog::reject()
{
    // Escape on a dialog without a cancel button: the job is not to be stopped.
    if (m_finished)
        QProgressDialog::reject();
    else if (m_cancellable)
        request_cancel();
}

void JobProgressDialog::closeEvent(QCloseEvent *event)
{
    if (m_finished) {
        // Past QProgressDialog's own handling, which would report a cancel.
        QDialog::closeEvent(event); // NOLINT(bugprone-parent-virtual-call)
        return;
    }
    event->ignore();
    if (m_cancellable)
        request_cancel();
}
