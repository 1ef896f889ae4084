#pragma once
// The workshop drawing documents: one piece as a one-page PDF
// (generar_plano_mecanizado) and a list of pieces as one PDF with a page per
// piece (generar_planos_consolidados). Every page is drawn by
// dibujar_plano_en_canvas; these functions resolve the path with the
// output-path rule, make the folder, end the pages and write the file through
// the exports' output file, so a failure leaves no file and an older one
// intact. They keep no state and take no lock: any thread, one call per
// document (a QGuiApplication must exist for the fonts).
#include "base/core/json.h"
#include "base/core/result.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <variant>
#include <vector>

namespace exports {
class OutputFile;
}

namespace drawing {

class PlanoCache;

// What a denied write of a drawing file tells the user.
QString plano_permission_advice(); // "Cierre el archivo PDF antes de intentar exportarlo nuevamente."

// A piece as the documents read it: copies of its drawing data, machining id
// and label, taken when the user asked (never the live piece).
struct DrawingPieceSnapshot
{
    Json datos_plano = Json::object();
    QString id_mecanizado;
    QString etiq;
};

// An item of a consolidated document: a piece snapshot, or a JSON value. An
// object gives a page from "datos_plano" ({} when absent), "id_mecanizado"
// ("S/D" when absent) and "etiq" ("" when absent), handed on unchecked; any
// other value gives no page.
using PlanoItem = std::variant<DrawingPieceSnapshot, Json>;

// The inputs of one page; `datos_plano` points into the item it came from.
struct DrawingPageInput
{
    const Json *datos_plano = nullptr;
    QString id_mecanizado;
    QString etiq;
};

// The pages of a consolidated list, in list order (items without a page skipped).
std::vector<DrawingPageInput> paginas_de(const std::vector<PlanoItem> &items);

// A key naming a document by its exact inputs: each page's drawing data as
// JSON text, its id and its label.
QByteArray plano_document_key(const std::vector<DrawingPageInput> &pages);

// Draws the pages into an A4-portrait PDF in memory (no page: one blank
// page). Fails with the renderer's error naming the piece.
Result<QByteArray> dibujar_documento(const std::vector<DrawingPageInput> &pages);
// The document from `cache` when it holds one for these pages, else drawn and
// kept there. `cache` may be null.
Result<QByteArray> documento_plano(const std::vector<DrawingPageInput> &pages, PlanoCache *cache);

// How a drawing file ended.
struct PlanoResult
{
    enum class Kind { Written, Failed, Denied };
    Kind kind = Kind::Written;
    QString error; // Failed: the reason (paths hidden). Denied: plano_permission_advice().
    QString cause; // Denied: the target and the system's reason.

    bool ok() const { return kind == Kind::Written; }
    bool denied() const { return kind == Kind::Denied; }
    bool failed() const { return kind == Kind::Failed; }
    static PlanoResult written() { return {}; }
    static PlanoResult failure(QString reason) { return {Kind::Failed, std::move(reason), {}}; }
};

// One drawing file in two steps, so that several can be drawn side by side
// and still be put in place in order: prepare() resolves the path, makes the
// folder and writes the complete document into a temporary file beside the
// target (its way to disk started); commit() flushes it, renames it over the
// target and flushes the folder; a run of many files flushes their output
// files together (exports::flush_together on output()), then calls
// rename_into_place() on each and flushes its folder once at the end. None
// logs. Destroying it uncommitted removes the temporary file.
class PlanoFile
{
public:
    PlanoFile();
    ~PlanoFile();
    PlanoFile(PlanoFile &&) noexcept;
    PlanoFile &operator=(PlanoFile &&) noexcept;

    // `remove_stale_files`: whether the target's stale temporary files are
    // removed here (a run of many files removes them once for all).
    PlanoResult prepare(const std::vector<DrawingPageInput> &pages, const QString &output_path, PlanoCache *cache,
                        bool remove_stale_files = true);
    // The same with a document already made (or the reason it could not be).
    PlanoResult prepare_document(const Result<QByteArray> &pdf, const QString &output_path,
                                 bool remove_stale_files = true);
    PlanoResult commit();
    PlanoResult rename_into_place();
    QString resolved_path() const { return m_resolved; }
    // The prepared temporary file; null before a successful prepare().
    exports::OutputFile *output() const { return m_file.get(); }

private:
    PlanoResult write_document(const Result<QByteArray> &pdf, const QString &output_path, bool remove_stale_files);

    QString m_resolved;
    std::unique_ptr<exports::OutputFile> m_file;
};

// One piece, one page. A failure other than a denied write is logged as
// "Error crítico al generar plano individual: " + the reason; a denied write
// is not logged. `cache` (optional) supplies or keeps the document.
PlanoResult generar_plano_mecanizado(const Json &cid_data, const QString &id_mecanizado, const QString &output_path,
                                     const QString &etiq = {}, PlanoCache *cache = nullptr);

// One page per item that gives a page, in list order; the same results, the
// log line "Error crítico al generar planos consolidados: " + the reason. A
// page that cannot be drawn abandons the whole document.
PlanoResult generar_planos_consolidados(const std::vector<PlanoItem> &lista_piezas, const QString &output_path,
                                        PlanoCache *cache = nullptr);

} // namespace drawing
