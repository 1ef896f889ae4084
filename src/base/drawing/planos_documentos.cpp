/*
 * Turns pieces into PDF documents and puts them on disk. Items become page inputs, the inputs are
 * hashed to look the document up in an optional cache, and on a miss the pages are drawn into
 * memory. PlanoFile then writes the bytes to a temporary file and, as a separate step, moves it
 * into place. Page inputs only point at the drawing data, so the items must outlive them. Errors
 * travel as values, with a denied write kept apart from other failures.
 */
#include "base/drawing/planos_documentos.h"

#include "base/drawing/canvas/drawing_document.h"
#include "base/drawing/plano_cache.h"
#include "base/drawing/plano_taller.h"
#include "base/exports/export_common.h"
#include "base/exports/output_file.h"
#include "base/paths/paths.h"
#include "base/settings/logger.h"
#include "platform/desktop.h"

#include <QCryptographicHash>
#include <QFileInfo>

namespace drawing {
namespace {

const Json &empty_map()
{
    // Static because a page input keeps a pointer to it; a temporary object would leave that
    // pointer dangling.
    static const Json empty = Json::object();
    return empty;
}

QString item_text(const Json &map, const char *key, const QString &fallback)
{
    const auto it = map.find(key);
    // The fallback serves only an absent key; a key that is present, even with a null value, goes
    // through value_text.
    return it == map.end() ? fallback : exports::value_text(*it);
}

void add_field(QCryptographicHash &hash, const QByteArray &bytes)
{
    // The byte count in front keeps neighbouring fields apart: "ab" then "c" feeds 2:ab1:c, while
    // "a" then "bc" feeds 1:a2:bc.
    hash.addData(QByteArray::number(bytes.size()));
    hash.addData(QByteArrayView(":"));
    hash.addData(bytes);
}

PlanoResult from_outcome(const exports::WriteOutcome &out)
{
    if (out.ok())
        return PlanoResult::written();
    // For a denied write the user's advice takes the place of the error, and the system's reason
    // moves to `cause`.
    if (out.denied())
        return {PlanoResult::Kind::Denied, plano_permission_advice(), out.error};
    return PlanoResult::failure(out.error);
}

PlanoResult make_folder(const QString &folder)
{
    // An empty folder name or an existing directory needs no work and counts as success.
    if (folder.isEmpty() || QFileInfo(folder).isDir())
        return PlanoResult::written();
    const int code = platform::create_directory_with_parents(folder);
    if (platform::folder_creation_succeeded(code))
        return PlanoResult::written();
    const QString reason =
        exports::failure_text(folder, QStringLiteral("no se pudo crear la carpeta (código %1)").arg(code));
    // Only this code becomes Denied; other unsuccessful codes are plain failures, which
    // write_logged logs.
    if (code == platform::folder_code::kAccessDenied)
        return {PlanoResult::Kind::Denied, plano_permission_advice(), reason};
    return PlanoResult::failure(reason);
}

PlanoResult write_logged(const std::vector<DrawingPageInput> &pages, const QString &output_path, PlanoCache *cache,
                         const QString &log_prefix)
{
    PlanoFile file;
    PlanoResult result = file.prepare(pages, output_path, cache);
    if (result.ok())
        result = file.commit();
    // failed() is false for a denied write, so that result is returned without a log line.
    if (result.failed())
        vdlog::error(log_prefix + result.error);
    return result;
}

} // namespace

QString plano_permission_advice()
{
    return QStringLiteral("Cierre el archivo PDF antes de intentar exportarlo nuevamente.");
}

std::vector<DrawingPageInput> paginas_de(const std::vector<PlanoItem> &items)
{
    // Each page points into `items` or at the shared empty object, so `items` must stay alive and
    // unchanged while the pages are in use.
    std::vector<DrawingPageInput> pages;
    pages.reserve(items.size());
    for (const PlanoItem &item : items) {
        if (const auto *pieza = std::get_if<DrawingPieceSnapshot>(&item)) {
            pages.push_back({&pieza->datos_plano, pieza->id_mecanizado, pieza->etiq});
            continue;
        }
        const Json &value = std::get<Json>(item);
        // Skipping makes the result shorter than `items`, so a page's index need not be its item's
        // index.
        if (!value.is_object())
            continue;
        const auto datos = value.find("datos_plano");
        pages.push_back({datos == value.end() ? &empty_map() : &*datos,
                         item_text(value, "id_mecanizado", QStringLiteral("S/D")),
                         item_text(value, "etiq", QString())});
    }
    return pages;
}

QByteArray plano_document_key(const std::vector<DrawingPageInput> &pages)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The page count, page order and contents all enter the key; the data is hashed as text, not
    // by its address, so equal copies share a key.
    hash.addData(QByteArray::number(qsizetype(pages.size())));
    for (const DrawingPageInput &page : pages) {
        add_field(hash, QByteArray::fromStdString(page.datos_plano->dump()));
        add_field(hash, page.id_mecanizado.toUtf8());
        add_field(hash, page.etiq.toUtf8());
    }
    // These are the 32 raw bytes of the digest, not hexadecimal text.
    return hash.result();
}

Result<QByteArray> dibujar_documento(const std::vector<DrawingPageInput> &pages)
{
    DrawingDocument document;
    if (!document.is_open())
        return Result<QByteArray>::failure(QStringLiteral("no se pudo iniciar el documento PDF"));
    for (const DrawingPageInput &page : pages) {
        const VoidResult drawn =
            dibujar_plano_en_canvas(document.canvas(), *page.datos_plano, page.id_mecanizado, page.etiq);
        // The first page that fails abandons the document. The renderer's error already names the
        // piece, whereas the end_page() error below gets the id put in front.
        if (!drawn)
            return Result<QByteArray>::failure(drawn.error());
        if (const VoidResult ended = document.end_page(); !ended)
            return Result<QByteArray>::failure(page.id_mecanizado + QStringLiteral(": ") + ended.error());
    }
    return document.finish();
}

Result<QByteArray> documento_plano(const std::vector<DrawingPageInput> &pages, PlanoCache *cache)
{
    // Without a cache the key is not computed, which saves dumping and hashing every page.
    if (!cache)
        return dibujar_documento(pages);
    const QByteArray key = plano_document_key(pages);
    if (std::optional<QByteArray> kept = cache->find(key))
        return *kept;
    Result<QByteArray> drawn = dibujar_documento(pages);
    // Only a finished document is kept, so a failed one is drawn again at the next request.
    if (drawn)
        cache->insert(key, drawn.value());
    return drawn;
}

// Defaulted here rather than in the header, where OutputFile is only declared: unique_ptr needs
// the complete type to destroy it.
PlanoFile::PlanoFile() = default;
PlanoFile::~PlanoFile() = default;
PlanoFile::PlanoFile(PlanoFile &&) noexcept = default;
PlanoFile &PlanoFile::operator=(PlanoFile &&) noexcept = default;

PlanoResult PlanoFile::prepare(const std::vector<DrawingPageInput> &pages, const QString &output_path,
                               PlanoCache *cache, bool remove_stale_files)
{
    // Dropping any earlier file first means that a failure below leaves output() null and commit()
    // refusing, instead of offering the previous document.
    m_file.reset();
    m_resolved = obtener_ruta_trabajo(output_path);
    // The folder comes before the drawing, so a folder that cannot be made costs no drawing work.
    if (PlanoResult folder = make_folder(QFileInfo(m_resolved).absolutePath()); !folder.ok())
        return folder;
    return write_document(documento_plano(pages, cache), output_path, remove_stale_files);
}

PlanoResult PlanoFile::prepare_document(const Result<QByteArray> &pdf, const QString &output_path,
                                        bool remove_stale_files)
{
    m_file.reset();
    m_resolved = obtener_ruta_trabajo(output_path);
    // The folder is made even when `pdf` holds an error; write_document reports that error
    // afterwards.
    if (PlanoResult folder = make_folder(QFileInfo(m_resolved).absolutePath()); !folder.ok())
        return folder;
    return write_document(pdf, output_path, remove_stale_files);
}

PlanoResult PlanoFile::write_document(const Result<QByteArray> &pdf, const QString &output_path,
                                      bool remove_stale_files)
{
    if (!pdf)
        return PlanoResult::failure(pdf.error());
    // A caller's word that stale files are gone holds only for the path it gave. If that path
    // resolved to a different one, they are removed here even with `remove_stale_files` false.
    auto file = std::make_unique<exports::OutputFile>(m_resolved,
                                                      remove_stale_files || m_resolved != output_path
                                                          ? exports::OutputFile::StaleFiles::RemoveNow
                                                          : exports::OutputFile::StaleFiles::AlreadyRemoved);
    if (PlanoResult written = from_outcome(file->write_all(pdf.value())); !written.ok())
        return written;
    // Kept only after the whole document was written; on a failed write the local object is
    // destroyed and m_file stays null.
    m_file = std::move(file);
    return PlanoResult::written();
}

PlanoResult PlanoFile::commit()
{
    if (!m_file)
        return PlanoResult::failure(exports::failure_text(m_resolved, QStringLiteral("el documento no se preparó")));
    PlanoResult result = from_outcome(m_file->commit());
    // Released whether or not the commit worked, so a second call reports that nothing was
    // prepared; a retry needs a new prepare. The resolved path stays readable.
    m_file.reset();
    return result;
}

PlanoResult PlanoFile::rename_into_place()
{
    if (!m_file)
        return PlanoResult::failure(exports::failure_text(m_resolved, QStringLiteral("el documento no se preparó")));
    PlanoResult result = from_outcome(m_file->rename_into_place());
    // output() is null from here on, so a caller must flush the file before this call, not after
    // it.
    m_file.reset();
    return result;
}

PlanoResult generar_plano_mecanizado(const Json &cid_data, const QString &id_mecanizado, const QString &output_path,
                                     const QString &etiq, PlanoCache *cache)
{
    // The page borrows `cid_data` by address, which is enough because the document is drawn and
    // written before this returns.
    const std::vector<DrawingPageInput> page{{&cid_data, id_mecanizado, etiq}};
    return write_logged(page, output_path, cache, QStringLiteral("Error crítico al generar plano individual: "));
}

PlanoResult generar_planos_consolidados(const std::vector<PlanoItem> &lista_piezas, const QString &output_path,
                                        PlanoCache *cache)
{
    // A list that yields no page is not refused; it still goes on to be drawn and written.
    return write_logged(paginas_de(lista_piezas), output_path, cache,
                        QStringLiteral("Error crítico al generar planos consolidados: "));
}

} // namespace drawing
