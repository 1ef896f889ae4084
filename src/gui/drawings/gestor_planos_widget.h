#pragma once
// The drawings manager panel: of the whole piece list it keeps the pieces
// that need a workshop drawing, one ticked row each, counts the detected and
// the ticked ones, and tells its owner whether anything is ticked. It also
// runs the previews (one piece, or the ticked ones in one document) and the
// export of the ticked pieces.
//
// Previews and the export run on a thread pool on copies of the pieces'
// drawing data, taken on the GUI thread at the click (an export's a few
// milliseconds at a time right after it, the window greyed out); the GUI
// thread only starts them and takes their results back (queued), so the
// window stays responsive with hundreds of pieces. Finished documents are kept in a bounded cache by their inputs.
#include "base/core/result.h"
#include "base/cutlist/pieza.h"
#include "gui/drawings/card_shadow.h"
#include "gui/drawings/planos_list_widget.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <map>
#include <memory>
#include <vector>

class PiezaItemWidget;
class PlanosJobRelay;
class Prompts;
class QLabel;
class QProgressBar;
class QThreadPool;
class QTimer;
namespace drawing {
class PlanoCache;
struct PlanoResult;
struct PlanosExportReport;
} // namespace drawing
namespace platform {
class Desktop;
}

class GestorPlanosWidget : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GestorPlanosWidget)

public:
    using PiezaList = std::vector<std::shared_ptr<Pieza>>;

    explicit GestorPlanosWidget(QWidget *parent = nullptr);
    ~GestorPlanosWidget() override;

    // Services; each defaults to the process's own (Qt's dialogs, the system
    // desktop, Qt's global pool) until set. Null restores the default.
    void set_prompts(Prompts *prompts);
    void set_desktop(platform::Desktop *desktop);
    void set_thread_pool(QThreadPool *pool);

    // Rebuilds the rows from the pieces whose requiere_plano is set, all
    // ticked; ends with exactly one sig_state_changed. The same pieces loaded
    // again keep the rows that still show them as they are.
    void load_piezas(const PiezaList &piezas_totales, const QString &base_path);
    void _update_summary();
    // The pieces of the ticked rows, in list order (the very objects loaded).
    PiezaList _get_selected_piezas() const;

    // Preview of one piece (the slot of each row's preview request; the
    // emitting row's button shows "⏳" until the file has been opened).
    void _on_preview_individual(const std::shared_ptr<Pieza> &pieza);
    // Preview of the ticked pieces in one document. The error is one that
    // came before any writing (the temporary folder); the rest is told in
    // the panel's own boxes.
    VoidResult _on_preview();
    // Export of the ticked pieces into a folder the user picks. The error is
    // one before any writing (the folder could not be made).
    VoidResult _on_export();

    std::shared_ptr<drawing::PlanoCache> cache() const { return m_cache; }

    PiezaList piezas_complejas;
    std::vector<PiezaItemWidget *> widgets_visuales;
    QString base_path;
    PlanosListWidget *list_widget = nullptr;
    QLabel *lbl_badge = nullptr;
    QLabel *lbl_count_num = nullptr;
    QProgressBar *progress_bar = nullptr;
    // A preview of the ticked pieces or an export is running.
    bool _is_working = false;

signals:
    void sig_state_changed(bool has_items);
    // A preview has ended: its file was opened (true) or its box shown.
    void sig_preview_finished(const QString &path, bool opened);
    // An export has ended and the window is usable again; its box follows
    // after 100 ms.
    void sig_export_finished(int written, int total);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void init_ui();
    QWidget *build_list_card();
    QWidget *build_export_card();
    QSize row_size_hint(const std::shared_ptr<Pieza> &pieza);
    PiezaItemWidget *make_row(const std::shared_ptr<Pieza> &pieza);
    // With the same pieces in the same order as the rows: keeps or replaces
    // each row and answers true; else changes nothing and answers false.
    bool reload_rows(const PiezaList &kept);
    Prompts &prompts() const;
    platform::Desktop &desktop() const;
    QThreadPool &pool() const;

    void set_bar(int maximum, int value); // a negative maximum keeps the bar's
    void connect_relay();
    void release_running_jobs();
    void _on_preview_written(quint64 job, const QString &path, const drawing::PlanoResult &result);
    void copy_export_pieces();
    void _on_export_progress(int done);
    void show_export_progress();
    void _on_export_done(const drawing::PlanosExportReport &report);

    // A preview on its way: what to give back and what to say when it ends.
    struct PreviewJob
    {
        QPointer<PiezaItemWidget> row;
        QString button_text;
        QString box_text;
        bool ticked = false; // the preview of the ticked pieces (clears _is_working)
    };

    QWidget *m_list_card = nullptr;
    QWidget *m_export_card = nullptr;
    CardShadow m_list_shadow{12};
    CardShadow m_export_shadow{12};
    Prompts *m_prompts = nullptr;
    platform::Desktop *m_desktop = nullptr;
    QThreadPool *m_pool = nullptr;
    std::shared_ptr<drawing::PlanoCache> m_cache;
    QPointer<QWidget> m_disabled_window;
    std::shared_ptr<PlanosJobRelay> m_relay;
    std::map<quint64, PreviewJob> m_previews;
    // An export whose pieces are being copied, a few milliseconds' worth at a
    // time, after the greyed-out window has been painted.
    struct PendingExport;
    std::shared_ptr<PendingExport> m_pending_export;
    quint64 m_last_job = 0;
    bool m_exporting = false;
    // The bar follows an export at most 30 times a second: each step would
    // repaint it, and its card, for every file.
    QTimer *m_bar_timer = nullptr;
    QElapsedTimer m_bar_shown;
    int m_bar_pending = -1;
    std::vector<std::pair<QString, QSize>> m_probe_sizes; // by machining summary, for one load
};
