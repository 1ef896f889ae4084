#pragma once
// The commercial proposal as an A4 PDF (generate_pdf_quote): laid out whole
// in memory from a `propuesta` record, then written through the exports'
// output file, so a failure leaves an older file at the path untouched.
// Runs on a worker thread (needs a QGuiApplication for the fonts); reads
// the record only. Inter comes from the registered resource bundle
// (":/assets/fonts/..."), registered by the first call and kept for the
// process; Helvetica and Courier are vd_base's Liberation fonts.
#include "base/core/json.h"
#include "base/exports/export_common.h"

#include <QColor>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <optional>

namespace proposal {

struct QuotePdfOutcome
{
    bool written = false;
    // The write was refused: its message is the advice text the user sees.
    std::optional<exports::PermissionError> denied;
};

// Where the time of one call went, in milliseconds (for the benchmark).
struct QuotePdfStats
{
    double fonts_ms = 0;
    double logo_ms = 0;
    double layout_ms = 0; // blocks built, laid out and painted into memory
    double write_ms = 0; // the bytes written to the file
    int pages = 0;
    qint64 bytes = 0;
};

// written == true: the whole document is at out_path. false: nothing was
// written; the reason is logged ("Error generando PDF de cotización
// (QPdfWriter): ..."), except for a refused write, which comes back in
// `denied` with "Cierre el archivo PDF antes de intentar exportarlo nuevamente.".
QuotePdfOutcome generate_pdf_quote(const Json &propuesta, const QString &out_path, QuotePdfStats *stats = nullptr);

// Registers the three proposal faces from the resource bundle, once for the
// process: a face registered by an earlier call is not registered again, and
// none is ever removed (removing one rebuilds Qt's font database under the
// GUI thread's text). Returns the names registered, in the order
// Inter-Regular, Inter-Bold, Montserrat-Bold. A face that fails is logged,
// left out and tried again by the next call.
QStringList registrar_fuentes_desde_memoria();

// The footer band and its one centred line, on the page being started
// (painter in device units, `scale` device units per point).
void draw_header_footer(QPainter &canvas, double scale, const Json &data);

// "S/ 1,234,567.89": the amount read as a number (a text with a point), two
// decimals rounded from its binary value, comma thousands; anything
// unreadable, "nan" and "inf" included, gives symbol + " 0.00".
QString format_currency(const Json &val, const QString &symbol);

// The rate as Python writes it: 18.0 -> "18.0", 16 -> "16", a text as it is.
QString rate_text(const Json &rate);

} // namespace proposal
