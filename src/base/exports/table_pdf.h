#pragma once
// The PDF cut-list table of one material: landscape A4, title block, client
// and mode lines, a 17-column table under a two-row header repeated on every
// page, banded rows and the total of pieces. Runs on the caller's thread
// (needs a QGuiApplication for its fonts); each call is independent.
#include "base/core/json.h"
#include "base/exports/ordered_files.h"

#include <QColor>
#include <QString>

#include <vector>

namespace exports {

// Black unless `hex_str` is a text starting with "#"; then the colour of the
// hexadecimal digits after it ("#40684D").
QColor _hex(const QString &hex_str);
QColor _hex(QLatin1String hex_str);
QColor _hex(const Json &hex_str);

// Writes the document to obtener_ruta_trabajo(output_path) (through a temporary file; an existing
// file is replaced only when the new one is complete). Denied: the error text
// is "Cierre el archivo PDF antes de intentar exportarlo nuevamente.".
// Failed: logged as "Error construyendo PDF de la tabla de despiece: ...".
// `filas_pdf`: row maps with the keys "mat", "cant", "largo", "ancho", "veta",
// "l1", "l2", "a1", "a2", "bl", "bc", "rl", "rd", "rp", "re", "corte", "etiq".
WriteOutcome generar_pdf_despiece(const QString &output_path, const Json &client_data, const QString &material_name,
                                  const std::vector<Json> &filas_pdf, const QString &export_mode);
// The same document built into its temporary file, to be put in place (with
// its log lines) by write_files_in_order; runs on any thread. `stale` as for
// OutputFile (a path that the output-path rule moves is cleaned here).
BuiltFile build_pdf_despiece(const QString &output_path, const Json &client_data, const QString &material_name,
                             const std::vector<Json> &filas_pdf, const QString &export_mode,
                             OutputFile::StaleFiles stale = OutputFile::StaleFiles::RemoveNow);

// The CANT of a row: a whole number as is, a text reading as a whole decimal
// number (sign and blanks allowed), anything else 1.
long long pdf_row_quantity(const Json &cant);

} // namespace exports
