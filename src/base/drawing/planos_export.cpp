#include "base/drawing/planos_export.h"

#include "base/core/atomic_file.h"
#include "base/drawing/cotas.h"
#include "base/drawing/canvas/pdf_pages.h"
#include "base/drawing/plano_cache.h"
#include "base/exports/export_common.h"
#include "base/exports/output_file.h"
#include "base/settings/logger.h"

#include <QFileInfo>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace drawing {
namespace {

std::mutex g_hook_mutex;
std::function<void()> g_consolidated_write_hook;

void run_consolidated_write_hook()
{
    std::function<void()> hook;
    {
        std::lock_guard lock(g_hook_mutex);
        hook = g_consolidated_write_hook;
    }
    if (hook)
        hook();
}

struct Prepared
{
    PlanoFile file;
    PlanoResult result;
};

// One run. First the consolidated document is drawn (or taken from the
// cache), and its pages give the pieces' one-page documents without drawing
// them again; then lanes on the pool take the next piece's file, write it and
// hand it to deliver(), which passes the finished files on in order to wait
// until they are flushed to disk together and renamed into place (at the
// end, or each time exports::max_waiting_files() are waiting). A lane starts
// no file that many files ahead of the first one not yet handed over: each
// file written ahead holds its temporary file open. When the consolidated
// document cannot be drawn, each piece is drawn on its own.
class ExportRun : public std::enable_shared_from_this<ExportRun>
{
public:
    ExportRun(QThreadPool &pool, std::vector<DrawingPieceSnapshot> piezas, const QString &folder,
              std::shared_ptr<PlanoCache> cache, PlanosExportCallbacks callbacks)
        : m_pool(pool), m_piezas(std::move(piezas)), m_names(planos_export_names(m_piezas)), m_folder(folder),
          m_cache(std::move(cache)), m_callbacks(std::move(callbacks)), m_count(m_piezas.size() + 1), m_slots(m_count)
    {
        m_report.folder = folder;
        m_report.total = int(m_count);
    }

    size_t count() const { return m_count; }

    // The consolidated file, then the lanes for the pieces' files.
    void head(int lanes)
    {
        remove_stale_files();
        std::vector<DrawingPageInput> pages;
        pages.reserve(m_piezas.size());
        for (const DrawingPieceSnapshot &p : m_piezas)
            pages.push_back({&p.datos_plano, p.id_mecanizado, p.etiq});
        const Result<QByteArray> unificado = documento_plano(pages, m_cache.get());
        if (unificado && !m_piezas.empty()) {
            if (Result<PdfPages> split = PdfPages::read(unificado.value());
                split && split->count() == int(pages.size()))
                m_pages.emplace(std::move(split).value());
        }
        // The pieces' lanes start while this one writes the consolidated
        // file; it counts as one more lane.
        m_next = 1;
        lanes = int(std::min<size_t>(size_t(std::max(1, lanes)), m_count - 1));
        m_lanes_left = lanes + 1;
        for (int i = 0; i < lanes; ++i)
            m_pool.start([run = shared_from_this()] { run->lane(); });
        run_consolidated_write_hook();
        Prepared prepared;
        prepared.result = prepared.file.prepare_document(unificado, target_of(0), false);
        deliver(0, std::move(prepared));
        end_of_lane(m_lanes_left--);
    }

private:
    void lane()
    {
        for (size_t i = m_next++; i < m_count && wait_for_room(i); i = m_next++)
            deliver(i, prepare_piece(i));
        end_of_lane(m_lanes_left--);
    }

    // Waits until the file at `index` is fewer than exports::max_waiting_files()
    // ahead of the cursor: each file written ahead of it holds its temporary
    // file open until it is handed over. The file at the cursor never waits,
    // so the cursor always moves on. False once the run has stopped.
    bool wait_for_room(size_t index)
    {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [&] { return m_stop || index < m_cursor + exports::max_waiting_files(); });
        return !m_stop;
    }

    // `left`: the lanes that were running before this one ended.
    void end_of_lane(int left)
    {
        if (left != 1)
            return;
        {
            std::lock_guard lock(m_mutex);
            place_waiting();
        }
        // The renames are flushed here, once for the whole run.
        for (const QString &file : m_renamed_folders)
            sync_folder_of(file);
        if (m_callbacks.finished)
            m_callbacks.finished(m_report);
        // The files are in place and on disk: freeing the ones they replaced
        // is the file system's work and need not hold the user.
        close_replaced_files();
    }

    QString target_of(size_t index) const { return exports::join_path(m_folder, m_names[qsizetype(index)]); }

    // What writers killed in an earlier export left beside these files, read
    // from the folder once. A file that a lane makes meanwhile is held by it
    // and stays.
    void remove_stale_files()
    {
        QStringList targets;
        targets.reserve(m_names.size());
        for (const QString &name : m_names)
            targets << exports::join_path(m_folder, name);
        remove_stale_temp_files_of(targets);
    }

    // A piece's one-page document: from the cache, else the page of the
    // consolidated document, else drawn.
    Prepared prepare_piece(size_t index)
    {
        const DrawingPieceSnapshot &p = m_piezas[index - 1];
        const std::vector<DrawingPageInput> page{{&p.datos_plano, p.id_mecanizado, p.etiq}};
        Prepared prepared;
        if (!m_pages) {
            prepared.result = prepared.file.prepare(page, target_of(index), m_cache.get(), false);
            return prepared;
        }
        QByteArray key;
        std::optional<QByteArray> kept;
        if (m_cache) {
            key = plano_document_key(page);
            kept = m_cache->find(key);
        }
        if (!kept) {
            kept = m_pages->page_document(int(index - 1));
            if (m_cache)
                m_cache->insert(key, *kept);
        }
        prepared.result = prepared.file.prepare_document(std::move(*kept), target_of(index), false);
        return prepared;
    }

    void deliver(size_t index, Prepared &&prepared)
    {
        std::lock_guard lock(m_mutex);
        hand_over(index, std::move(prepared));
        m_room.notify_all(); // the cursor moved on, or the run stopped
    }

    // Called with m_mutex held.
    void hand_over(size_t index, Prepared &&prepared)
    {
        if (m_stop)
            return; // the run has stopped: the temporary file goes with `prepared`
        m_slots[index] = std::move(prepared);
        while (m_cursor < m_count && m_slots[m_cursor]) {
            const bool denied = m_slots[m_cursor]->result.denied();
            m_waiting.push_back({m_cursor, std::move(*m_slots[m_cursor])});
            m_slots[m_cursor].reset();
            if (denied) {
                // Nothing after a denied file is put in place; those before it are.
                m_stop = true;
                for (std::optional<Prepared> &later : m_slots)
                    later.reset();
                place_waiting();
                return;
            }
            ++m_cursor;
            if (m_cursor > 1 && m_callbacks.progress)
                m_callbacks.progress(int(m_cursor - 1));
            if (m_waiting.size() >= exports::max_waiting_files())
                place_waiting();
        }
    }

    // Flushes the waiting files to disk together, then puts them in place in
    // order: a failed file is logged and skipped, a denied one stops the run.
    // Called with m_mutex held.
    void place_waiting()
    {
        std::vector<exports::OutputFile *> outputs;
        std::vector<size_t> flushed_of(m_waiting.size(), size_t(-1));
        for (size_t k = 0; k < m_waiting.size(); ++k) {
            if (exports::OutputFile *file = m_waiting[k].prepared.file.output();
                m_waiting[k].prepared.result.ok() && file) {
                flushed_of[k] = outputs.size();
                outputs.push_back(file);
            }
        }
        const std::vector<exports::WriteOutcome> flushed = exports::flush_together(outputs);
        for (size_t k = 0; k < m_waiting.size() && !m_report.denied; ++k) {
            Waiting &waiting = m_waiting[k];
            PlanoResult result = waiting.prepared.result;
            if (flushed_of[k] != size_t(-1))
                result = flushed[flushed_of[k]].ok() ? waiting.prepared.file.rename_into_place()
                                                     : from_outcome(flushed[flushed_of[k]]);
            if (result.ok()) {
                ++m_report.written;
                note_renamed(waiting.prepared.file.resolved_path());
            } else if (result.denied()) {
                m_report.denied = true;
                m_report.error = result.error;
                m_report.cause = result.cause;
                m_stop = true;
            } else {
                vdlog::error((waiting.index == 0 ? QStringLiteral("Error crítico al generar planos consolidados: ")
                                                 : QStringLiteral("Error crítico al generar plano individual: "))
                             + result.error);
                m_report.failed << m_names[qsizetype(waiting.index)];
            }
        }
        m_waiting.clear(); // the files not put in place go with their temporary files
    }

    static PlanoResult from_outcome(const exports::WriteOutcome &out)
    {
        if (out.denied())
            return {PlanoResult::Kind::Denied, plano_permission_advice(), out.error};
        return PlanoResult::failure(out.error);
    }

    // One file per folder that received a renamed file.
    void note_renamed(const QString &target)
    {
        const QString folder = QFileInfo(target).absolutePath();
        for (const QString &file : m_renamed_folders) {
            if (QFileInfo(file).absolutePath() == folder)
                return;
        }
        m_renamed_folders << target;
    }

    struct Waiting
    {
        size_t index;
        Prepared prepared;
    };

    QThreadPool &m_pool;
    const std::vector<DrawingPieceSnapshot> m_piezas;
    const QStringList m_names;
    const QString m_folder;
    const std::shared_ptr<PlanoCache> m_cache;
    const PlanosExportCallbacks m_callbacks;
    const size_t m_count;
    std::optional<PdfPages> m_pages; // the consolidated document's pages, set before the lanes start

    std::atomic<size_t> m_next{0};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_lanes_left{0};
    std::mutex m_mutex; // guards the slots, the cursor, the waiting files and the report
    std::condition_variable m_room; // the cursor moved on, or the run stopped
    std::vector<std::optional<Prepared>> m_slots;
    size_t m_cursor = 0;
    std::vector<Waiting> m_waiting; // delivered in order, not yet put in place
    PlanosExportReport m_report;
    QStringList m_renamed_folders; // a renamed file per folder that received one
};

const QString kUnificadosStem = QStringLiteral("00_PLANOS_UNIFICADOS");
const QString kPdfSuffix = QStringLiteral(".pdf");

} // namespace

QString planos_unificados_name()
{
    return kUnificadosStem + kPdfSuffix;
}

QString plano_file_stem(const QString &id_mecanizado)
{
    QString safe = exports::safe_file_name_part(id_mecanizado);
    if (safe.size() > kPlanoStemMax || safe.toUtf8().size() > kPlanoStemMaxBytes) {
        // A file name holds 255 bytes: 120 characters of three bytes each would not fit.
        int n = kPlanoStemMax;
        safe = left_code_points(safe, n);
        while (safe.toUtf8().size() > kPlanoStemMaxBytes)
            safe = left_code_points(safe, --n);
        safe = safe.trimmed();
    }
    return safe.isEmpty() ? QStringLiteral("M-XX") : safe;
}

QStringList planos_export_names(const std::vector<DrawingPieceSnapshot> &piezas)
{
    exports::UniqueFileNames unique;
    QStringList names;
    names.reserve(qsizetype(piezas.size()) + 1);
    names << unique.claim(kUnificadosStem, kPdfSuffix);
    for (const DrawingPieceSnapshot &p : piezas)
        names << unique.claim(plano_file_stem(p.id_mecanizado), kPdfSuffix);
    return names;
}

void set_consolidated_write_hook(std::function<void()> hook)
{
    std::lock_guard lock(g_hook_mutex);
    g_consolidated_write_hook = std::move(hook);
}

void start_planos_export(QThreadPool &pool, std::vector<DrawingPieceSnapshot> piezas, const QString &folder,
                         std::shared_ptr<PlanoCache> cache, PlanosExportCallbacks callbacks)
{
    auto run = std::make_shared<ExportRun>(pool, std::move(piezas), folder, std::move(cache), std::move(callbacks));
    // One core is left to the calling (GUI) thread, which keeps painting meanwhile.
    const int cores = std::max(1, QThread::idealThreadCount() - 1);
    const int lanes = std::max(1, std::min(pool.maxThreadCount(), cores));
    pool.start([run, lanes] { run->head(lanes); });
}

} // namespace drawing
