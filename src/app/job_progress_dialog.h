#pragma once
// The window-modal progress dialog of one controller job (report import,
// project save or open, PDF export). Only its job closes it, through finish():
// Escape, the title bar's close button and "Cancelar" never hide it, so the
// window stays held back until the job's result has been applied. Cancelling
// relabels it "Cancelando..." and takes the button away; the job decides when
// to stop.
#include <QProgressDialog>
#include <QString>

class QCloseEvent;

class JobProgressDialog : public QProgressDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JobProgressDialog)

public:
    // An empty `cancel_text` gives a dialog without a cancel button. The range
    // is 0..maximum (0 for a busy bar). Deleted when finished.
    JobProgressDialog(const QString &label, const QString &cancel_text, int maximum, QWidget *parent);

    bool finished() const { return m_finished; }
    // Ends the dialog: hides and deletes it.
    void finish();

signals:
    // "Cancelar", Escape or the close button of a cancellable dialog; once.
    void cancel_requested_by_user();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void request_cancel();

    bool m_cancellable = false;
    bool m_cancel_requested = false;
    bool m_finished = false;
};
