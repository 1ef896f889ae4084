/*
 * Turns a proposal record into an A4 PDF, built in memory and handed to the file writer only once
 * it is complete. Fonts are registered first, then the logo is read, the heading and body become
 * blocks, and a flow writer spreads these over pages while a callback draws the footer. The
 * registered font families are shared by the whole process behind a mutex. Failures inside the run
 * travel as exceptions to one handler, which logs them; a denied write is reported separately so
 * that the user can be told.
 */
#include "base/proposal/pdf_quote.h"

#include "base/core/numbers.h"
#include "base/exports/output_file.h"
#include "base/exports/pdf_flow.h"
#include "base/exports/pdf_fonts.h"
#include "base/exports/table_pdf.h"
#include "base/proposal/pdf_quote_blocks.h"
#include "base/proposal/proposal_values.h"
#include "base/settings/logger.h"
#include "base/theme/theme.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>

namespace proposal {

using namespace exports::pdf;

namespace {

const QString kDeniedText = QStringLiteral("Cierre el archivo PDF antes de intentar exportarlo nuevamente.");

// name is the key in g_font_families and in the returned list; resource is the Qt resource path
// the bytes are read from.
struct Face
{
    const char *name;
    const char *resource;
};
constexpr Face kFaces[] = {
    {"Inter-Regular", ":/assets/fonts/Inter-Regular.ttf"},
    {"Inter-Bold", ":/assets/fonts/Inter-Bold.ttf"},
    {"Montserrat-Bold", ":/assets/fonts/Montserrat-Bold.ttf"},
};

// The faces registered so far (name -> family). A face stays registered for
// the rest of the process: removing an application font makes Qt rebuild its
// whole font database, which the GUI thread's text (the proposal view's among
// it) is still drawn from, and this runs on a worker thread.
std::mutex g_fonts_mutex;
QHash<QString, QString> g_font_families;

// Gives an empty string for a face that is not in names. It takes g_fonts_mutex itself, so it must
// not be called with that mutex held.
QString family_of(const QStringList &names, const char *name)
{
    std::lock_guard lock(g_fonts_mutex);
    return names.contains(QString::fromLatin1(name)) ? g_font_families.value(QString::fromLatin1(name)) : QString();
}

// Restarts the timer, so each call measures only the stage since the previous one.
double elapsed_ms(QElapsedTimer &timer)
{
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    return ms;
}

} // namespace

// Returns the faces usable now, which may be fewer than kFaces. The lock covers the whole loop, so
// two threads cannot register the same face twice. A face that fails is logged and not remembered,
// so the next call tries it again.
QStringList registrar_fuentes_desde_memoria()
{
    std::lock_guard lock(g_fonts_mutex);
    QStringList names;
    for (const Face &face : kFaces) {
        const QString name = QString::fromLatin1(face.name);
        if (g_font_families.contains(name)) {
            names << name;
            continue;
        }
        const QString resource = QString::fromLatin1(face.resource);
        QFile in(resource);
        if (!in.open(QIODevice::ReadOnly)) {
            vdlog::warning(QStringLiteral("No se pudo extraer la fuente del .rcc: ") + resource);
            continue;
        }
        // Qt returns -1 when it cannot load the data, and a loaded font may still report no
        // family; both cases count as a failure.
        const int id = QFontDatabase::addApplicationFontFromData(in.readAll());
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            if (id >= 0)
                QFontDatabase::removeApplicationFont(id);
            vdlog::error(QStringLiteral("Error registrando fuente ") + name + QStringLiteral(" extraída: ")
                         + QStringLiteral("el archivo no es una fuente TrueType válida"));
            continue;
        }
        g_font_families.insert(name, families.first());
        names << name;
    }
    return names;
}

// An unreadable amount prints as zero. The sign is taken off before grouping and put back after
// the symbol: with "S/", -1234567.5 becomes "-1234567.50", then "1,234,567" and finally "S/
// -1,234,567.50".
QString format_currency(const Json &val, const QString &symbol)
{
    const std::optional<double> amount = read_amount(val);
    if (!amount)
        return symbol + QStringLiteral(" 0.00");
    QString digits = QString::fromStdString(numbers::fixed_decimals(*amount, 2));
    QString sign;
    if (digits.startsWith(QLatin1Char('-'))) {
        sign = QStringLiteral("-");
        digits.remove(0, 1);
    }
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    QString whole = digits.left(point);
    // Works from the right, so earlier insertions don't shift later positions. For "1234567"
    // commas go in at 4 and then 1; for "999" i starts at 0 and none is added.
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(','));
    return symbol + QStringLiteral(" ") + sign + whole + digits.mid(point);
}

QString rate_text(const Json &rate)
{
    // Floats are tested first because is_number() is true for them too, and dump() would then
    // format them instead of python_float_str.
    if (rate.is_number_float())
        return numbers::python_float_str(rate.get<double>());
    if (rate.is_number())
        return QString::fromStdString(rate.dump());
    if (rate.is_string())
        return QString::fromStdString(rate.get<std::string>());
    throw std::runtime_error("valor no válido en taxRate");
}

void draw_header_footer(QPainter &canvas, double scale, const Json &data)
{
    canvas.save();
    const Json empty = Json::object();
    // The key is checked before data["company"] because operator[] on a const object requires it
    // to exist. Both branches are lvalues, so company refers to existing data without a copy.
    const Json &company =
        data.is_object() && data.contains("company") && data["company"].is_object() ? data["company"] : empty;
    const double page_w = mm_to_pt(210), page_h = mm_to_pt(297);
    canvas.setPen(Qt::NoPen);
    // Positions are worked out in points and multiplied by scale for the painter. The band fills
    // the lowest 12 mm of the page, inside the 20 mm bottom margin that generate_pdf_quote keeps
    // free of blocks.
    canvas.fillRect(QRectF(0, (page_h - mm_to_pt(12)) * scale, page_w * scale, mm_to_pt(12) * scale),
                    exports::_hex(C_TEXT_PRIMARY));
    const QFont font = exports::pdf_font(7.5, false);
    canvas.setFont(font);
    canvas.setPen(exports::_hex(C_TEXT_MUTED));
    // Measured against the painter's device, so text widths are in the same units as the scaled
    // lengths below.
    const QFontMetricsF fm(font, canvas.device());
    // The line stays within the text area's width: a name too long for it is
    // shortened, never the id and the closing words after it.
    const QString tail = (QStringLiteral(" • ") + quote::text_field(company, "id")
                          + QStringLiteral(" • DOCUMENTO GENERADO ELECTRÓNICAMENTE"))
                             .toUpper();
    const QString name = quote::text_field(company, "name").toUpper();
    // 180 mm is the page width less two 15 mm margins. Room goes negative when the tail alone is
    // wider, hence the clamp to 0 before eliding.
    const double room = mm_to_pt(180) * scale - fm.horizontalAdvance(tail);
    const QString text = fm.elidedText(name, Qt::ElideRight, std::max(room, 0.0)) + tail;
    const double width = fm.horizontalAdvance(text);
    canvas.drawText(QPointF(mm_to_pt(105) * scale - width / 2, (page_h - mm_to_pt(5)) * scale), text);
    canvas.restore();
}

// Returns written = true only after the file was written. Each std::exception is caught here, so
// callers check the outcome instead. Stats are filled stage by stage; after a failure the later
// ones keep the values they had.
QuotePdfOutcome generate_pdf_quote(const Json &propuesta, const QString &out_path, QuotePdfStats *stats)
{
    QuotePdfOutcome outcome;
    QStringList font_names;
    QuotePdfStats local;
    QuotePdfStats &st = stats ? *stats : local;
    QElapsedTimer timer;
    timer.start();
    try {
        // Qt's font database needs a QGuiApplication; a QCoreApplication alone is not enough.
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            throw std::runtime_error("se necesita una QGuiApplication para las fuentes");
        if (!propuesta.is_object())
            throw std::runtime_error("la propuesta no es un mapa");
        font_names = registrar_fuentes_desde_memoria();
        quote::Faces faces;
        faces.regular_family = family_of(font_names, "Inter-Regular");
        faces.bold_family = family_of(font_names, "Inter-Bold");
        exports::pdf_sans_family();
        st.fonts_ms = elapsed_ms(timer);

        const std::optional<quote::Logo> logo =
            quote::read_logo(quote::text_field(quote::map_field(propuesta, "company"), "logo"));
        st.logo_ms = elapsed_ms(timer);

        // Declared outside the inner scope because the writer holds a pointer to it and its bytes
        // are read after the writer is gone.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&buffer);
            writer.setResolution(1200);
            // The page itself has no margins, so the footer band can reach the edges; the text
            // margins come from the frame instead.
            writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                             QPageLayout::Millimeter));
            PageFrame frame;
            frame.width = mm_to_pt(210);
            frame.height = mm_to_pt(297);
            frame.left = frame.right = frame.top = mm_to_pt(15);
            frame.bottom = mm_to_pt(20);
            frame.padding = 6;
            Blocks blocks = quote::heading_blocks(propuesta, faces, logo);
            for (Block &b : quote::body_blocks(propuesta, faces))
                blocks.push_back(std::move(b));
            FlowWriter flow(&writer, frame);
            if (!flow.is_active())
                throw std::runtime_error("no se pudo iniciar el PDF");
            // Set before the first block, as adding blocks can already start new pages. The lambda
            // holds propuesta by reference, which is valid because flow ends within this call.
            flow.set_page_callback(
                [&propuesta](QPainter &painter, double scale, int) { draw_header_footer(painter, scale, propuesta); });
            for (const Block &block : blocks)
                flow.add_block(block);
            st.pages = flow.page_count();
            if (!flow.finish())
                throw std::runtime_error("no se pudo generar el PDF");
        }
        st.layout_ms = elapsed_ms(timer);
        st.bytes = buffer.data().size();

        const exports::WriteOutcome written = exports::write_output_bytes(out_path, buffer.data());
        st.write_ms = elapsed_ms(timer);
        // A denied write is tested before the general failure, so it returns kDeniedText and the
        // path for the user and is not thrown; written stays false.
        if (written.denied())
            outcome.denied = exports::PermissionError{kDeniedText, out_path};
        else if (!written.ok())
            throw std::runtime_error(written.error.toStdString());
        else
            outcome.written = true;
    } catch (const std::exception &e) {
        vdlog::error(QStringLiteral("Error generando PDF de cotización (QPdfWriter): ") + QString::fromUtf8(e.what()));
        outcome.written = false;
    }
    return outcome;
}

} // namespace proposal
