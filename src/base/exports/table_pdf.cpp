/*
 * Builds a cut-list report in memory on landscape A4: title, client data, a 17-column table with
 * two header rows and one row per piece, then the total of pieces. The page is laid out through a
 * FlowWriter into a buffer, and the output file is created only once painting has ended well, so a
 * failed layout never reaches the target path. The result carries the outcome, any log lines and
 * the file object. Columns are matched by index throughout, so widths, header texts, spans and row
 * keys must change together.
 */
#include "base/exports/table_pdf.h"

#include "base/core/numbers.h"
#include "base/exports/export_common.h"
#include "base/exports/pdf_flow.h"
#include "base/exports/pdf_fonts.h"
#include "base/paths/paths.h"
#include "base/settings/logger.h"
#include "base/theme/theme.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

namespace exports {
namespace {

const QString kDeniedText = QStringLiteral("Cierre el archivo PDF antes de intentar exportarlo nuevamente.");

// Column widths in mm (269 mm, the width between the side margins).
constexpr double kColumnsMm[17] = {8, 9, 12, 12, 14, 10, 10, 10, 10, 9, 9, 9, 9, 9, 9, 40, 80};
// Keys for columns 2 to 14, in column order: data_row puts key i in column i + 2, so "l1" (i = 3)
// lands in column 5, the first band column.
const char *const kRowKeys[13] = {"largo", "ancho", "veta", "l1", "l2", "a1", "a2", "bl", "bc", "rl", "rd", "rp", "re"};

// The values are indexes into the vector that table_styles returns, so both must keep the same
// order.
enum Style { Header = 0, DataCentre = 1, DataParagraph = 2, DataBand = 3 };
// The four 10 mm edge-band columns (L1, L2, A1, A2).
constexpr int kFirstBandColumn = 5, kLastBandColumn = 8;

std::vector<pdf::CellStyle> table_styles()
{
    pdf::CellStyle header;
    header.font = pdf_font(7, true);
    header.text_color = Qt::white;
    header.background = _hex(C_VERDE_OSCURO);
    header.align = Qt::AlignHCenter;
    header.pad_top = header.pad_bottom = 3;
    header.leading = 7 * 1.2;
    header.min_font_size = 5; // a text wider than its column wraps, then shrinks; never cut

    pdf::CellStyle centre;
    centre.font = pdf_font(7, false);
    centre.align = Qt::AlignHCenter;
    centre.pad_top = centre.pad_bottom = 4;
    centre.leading = 7 * 1.2;
    centre.min_font_size = 5;

    pdf::CellStyle paragraph = centre; // "CellText": 7 pt on 8 pt, left, wrapping
    paragraph.align = Qt::AlignLeft;
    paragraph.leading = 8;
    paragraph.wrap = true;
    // Copied from the centred style, so the shrinking limit has to be switched off here; this
    // style relies on `wrap` instead.
    paragraph.min_font_size = 0;

    pdf::CellStyle band = centre; // band codes are long: a narrow side padding
    band.pad_left = band.pad_right = 1.5;
    return {header, centre, paragraph, band};
}

// Always yields 17 cells, since a table row needs one per column even under a span; columns not
// named in `texts` stay empty but keep the header style.
pdf::Row header_row(const std::vector<std::pair<int, QString>> &texts)
{
    pdf::Row row;
    row.cells.resize(17);
    for (auto &cell : row.cells)
        cell.style = Header;
    for (const auto &[col, text] : texts)
        row.cells[size_t(col)].text = text;
    return row;
}

void add_header(pdf::Table &table)
{
    pdf::Row top = header_row({{0, QStringLiteral("N°")},
                               {1, QStringLiteral("CANT")},
                               {2, QStringLiteral("DIMENSIONES")},
                               {5, QStringLiteral("ENCHAPE")},
                               {9, QStringLiteral("BISAGRADO")},
                               {11, QStringLiteral("RANURAS")},
                               {15, QStringLiteral("CORTE ESPECIAL")},
                               {16, QStringLiteral("ETIQUETA")}});
    pdf::Row sub = header_row({{2, QStringLiteral("LARGO")},
                               {3, QStringLiteral("ANCHO")},
                               {4, QStringLiteral("VETA")},
                               {5, QStringLiteral("L1")},
                               {6, QStringLiteral("L2")},
                               {7, QStringLiteral("A1")},
                               {8, QStringLiteral("A2")},
                               {9, QStringLiteral("LADO")},
                               {10, QStringLiteral("CANT")},
                               {11, QStringLiteral("LADO")},
                               {12, QStringLiteral("DIST")},
                               {13, QStringLiteral("PROF")},
                               {14, QStringLiteral("ESP")}});
    // These columns have no sub-heading: the upper cell spans both header rows and the cell
    // beneath it is marked covered so that it isn't drawn over the span.
    for (int col : {0, 1, 15, 16}) {
        top.cells[size_t(col)].row_span = 2;
        sub.cells[size_t(col)].covered = true;
    }
    // First column and number of columns: {5, 4} stretches ENCHAPE over columns 5 to 8 and marks
    // 6, 7 and 8 as covered. Together with the four single columns above, the groups account for
    // all 17.
    const std::pair<int, int> groups[] = {{2, 3}, {5, 4}, {9, 2}, {11, 4}};
    for (const auto &[first, count] : groups) {
        top.cells[size_t(first)].col_span = count;
        for (int c = first + 1; c < first + count; ++c)
            top.cells[size_t(c)].covered = true;
    }
    table.add_header_row(std::move(top));
    table.add_header_row(std::move(sub));
}

pdf::Paragraph title_paragraph(const QString &material_name)
{
    pdf::Paragraph p;
    p.lines = {{{QStringLiteral("Reporte de Despiece - VA Dovada"), pdf_font(18, true)}},
               {{QStringLiteral("Material: ") + material_name, pdf_font(12, true)}}};
    // One leading serves both lines, so it has to leave room for the 18 pt title as well as the 12
    // pt material line.
    p.leading = 22;
    p.color = _hex(C_VERDE_OSCURO);
    p.space_after = 5;
    return p;
}

pdf::Paragraph client_paragraph(const Json &client_data, const QString &export_mode)
{
    const QFont bold = pdf_font(10, true);
    const QFont plain = pdf_font(10, false);
    const QString nbsp3 = QString(3, QChar(0x00A0));
    const QString separator = QStringLiteral(" ") + nbsp3 + QStringLiteral(" | ") + nbsp3 + QStringLiteral(" ");
    const QString mode = size_keys(export_mode).net
        ? QStringLiteral("CORTES NETOS (Sin considerar espesor de tapacantos)")
        : QStringLiteral("CORTES TOTALES (Incluyendo espesor de tapacantos)");
    pdf::Paragraph p;
    p.lines = {{{QStringLiteral("Cliente/Proyecto:"), bold},
                {QStringLiteral(" ") + field_text(client_data, "cliente") + separator, plain},
                {QStringLiteral("Fecha:"), bold},
                {QStringLiteral(" ") + field_text(client_data, "fecha"), plain}},
               {{QStringLiteral("Modo de Exportación:"), bold}, {QStringLiteral(" ") + mode, plain}}};
    p.leading = 12;
    p.color = _hex(C_TEXT_SECONDARY);
    p.space_after = 15;
    return p;
}

// `number` is the printed position, while `absolute_index` also counts the header rows and only
// drives the banding. The quantity comes in already parsed, so the figure printed is the same one
// the caller adds to the total.
pdf::Row data_row(const Json &piece, long long number, long long quantity, size_t absolute_index)
{
    pdf::Row row;
    row.cells.resize(17);
    row.cells[0] = {QString::number(number), DataCentre};
    row.cells[1] = {QString::number(quantity), DataCentre};
    for (int i = 0; i < 13; ++i) {
        const int col = i + 2;
        const bool band = col >= kFirstBandColumn && col <= kLastBandColumn;
        row.cells[size_t(col)] = {field_text(piece, kRowKeys[i]), band ? DataBand : DataCentre};
    }
    row.cells[15] = {field_text(piece, "corte"), DataParagraph};
    const QString etiq = field_text(piece, "etiq");
    row.cells[16] = {etiq.isEmpty() ? QStringLiteral("-") : etiq, DataParagraph};
    // Bands count the two header rows: the first data row (index 2) is white.
    row.background = absolute_index % 2 == 0 ? QColor(Qt::white) : _hex(C_BEIGE);
    return row;
}

} // namespace

// The explicit QString selects the overload below; passing the argument on unchanged would call
// this function again without end.
QColor _hex(QLatin1String hex_str)
{
    return _hex(QString(hex_str));
}

// Text without a leading '#', the empty string included, gives black, so colour names are not
// looked up. A '#' followed by unreadable digits gives an invalid QColor, which table cells and
// rows take as no background.
QColor _hex(const QString &hex_str)
{
    if (!hex_str.startsWith(QLatin1Char('#')))
        return QColor(Qt::black);
    return QColor::fromString(hex_str);
}

// The type is checked first because get<std::string>() throws on any other JSON type; null and
// numbers end as black.
QColor _hex(const Json &hex_str)
{
    if (!hex_str.is_string())
        return QColor(Qt::black);
    return _hex(QString::fromStdString(hex_str.get<std::string>()));
}

// An integer is taken as it stands, zero and negatives included, and a string goes through
// parse_int. Everything else counts as one piece: a missing value, a float such as 2.0 or text
// that doesn't parse.
long long pdf_row_quantity(const Json &cant)
{
    if (cant.is_number_integer())
        return cant.get<long long>();
    if (cant.is_string()) {
        if (const auto n = numbers::parse_int(QString::fromStdString(cant.get<std::string>())))
            return *n;
    }
    return 1;
}

BuiltFile build_pdf_despiece(const QString &output_path, const Json &client_data, const QString &material_name,
                             const std::vector<Json> &filas_pdf, const QString &export_mode,
                             OutputFile::StaleFiles stale)
{
    BuiltFile built;
    built.denied_text = kDeniedText;
    built.failure_log_prefix = QStringLiteral("Error construyendo PDF de la tabla de despiece: ");
    // Font registration needs a GUI application. The cast also yields null when no application
    // exists at all, so both cases end as an ordinary failed outcome.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        built.outcome = {WriteOutcome::Kind::Failed,
                         QStringLiteral("se necesita una QGuiApplication para las fuentes")};
        return built;
    }

    // Declared outside the inner block because the PDF writer writes into it until destroyed:
    // `flow` goes first, then `writer`, and only then is the buffer read.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // At 1200 dpi one point is 1200 / 72, about 16.7 device units; the layout itself stays in
        // points.
        writer.setResolution(1200);
        // The writer's own margins are zero so that the origin is the page corner, as the flow
        // expects; the real margins come from the frame below.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0),
                                         QPageLayout::Millimeter));
        pdf::PageFrame frame;
        // Must match the landscape A4 page set on the writer. The side margins leave 297 - 2 * 14
        // = 269 mm, exactly the sum of kColumnsMm.
        frame.width = pdf::mm_to_pt(297);
        frame.height = pdf::mm_to_pt(210);
        frame.left = frame.right = pdf::mm_to_pt(14);
        frame.top = frame.bottom = pdf::mm_to_pt(15);
        pdf::FlowWriter flow(&writer, frame);
        if (!flow.is_active()) {
            built.outcome = {WriteOutcome::Kind::Failed,
                             failure_text(output_path, QStringLiteral("no se pudo iniciar el PDF"))};
            return built;
        }
        flow.add_paragraph(title_paragraph(material_name));
        flow.add_paragraph(client_paragraph(client_data, export_mode));
        flow.add_space(10);

        std::vector<double> widths;
        for (double mm : kColumnsMm)
            widths.push_back(pdf::mm_to_pt(mm));
        pdf::Table table(std::move(widths), table_styles(), pdf::TableGrid{_hex(C_GRIS_OSCURO), 0.5});
        add_header(table);
        long long total = 0;
        for (size_t i = 0; i < filas_pdf.size(); ++i) {
            // value() throws on anything but an object, so other rows pass a null instead, as does
            // a missing "cant"; both then count as one piece.
            const long long quantity =
                pdf_row_quantity(filas_pdf[i].is_object() ? filas_pdf[i].value("cant", Json()) : Json());
            total += quantity;
            table.add_row(data_row(filas_pdf[i], static_cast<long long>(i + 1), quantity, i + 2));
        }
        flow.add_table(table);
        flow.add_space(15);

        pdf::Paragraph summary;
        summary.lines = {
            {{QStringLiteral("Total de piezas para ") + material_name + QStringLiteral(": ") + QString::number(total),
              pdf_font(11, true)}}};
        summary.leading = 12;
        summary.color = _hex(C_TEXT_PRIMARY);
        summary.align = Qt::AlignRight;
        flow.add_paragraph(summary);
        // Asked after the last block, when the count is complete. Clipping only adds a warning and
        // doesn't fail the export.
        if (flow.clipped_rows() > 0)
            built.log.push_back({vdlog::Level::Warning,
                                 QStringLiteral("PDF de despiece: ") + QString::number(flow.clipped_rows())
                                     + QStringLiteral(" fila(s) más altas que la página se recortaron: ")
                                     + sanitize_path_log(output_path)});
        // Ending the painting is what completes the PDF data, so it must succeed before the buffer
        // is written out.
        if (!flow.finish()) {
            built.outcome = {WriteOutcome::Kind::Failed,
                             failure_text(output_path, QStringLiteral("no se pudo generar el PDF"))};
            return built;
        }
    }

    // A relative path is placed by the output-path rule; an absolute one stays.
    const QString target = obtener_ruta_trabajo(output_path);
    // The caller's `stale` choice holds only when the path was used as given; a path that the
    // output rule changed gets RemoveNow.
    built.file =
        std::make_unique<OutputFile>(target, target == output_path ? stale : OutputFile::StaleFiles::RemoveNow);
    // `built` keeps the file object whatever write_all reports, so the caller must look at the
    // outcome and not just at whether a file is present.
    built.outcome = built.file->write_all(buffer.data());
    return built;
}

// Runs the same build as a batch of one, so the index is ignored. No `stale` argument is passed,
// which leaves the declared default in force.
WriteOutcome generar_pdf_despiece(const QString &output_path, const Json &client_data, const QString &material_name,
                                  const std::vector<Json> &filas_pdf, const QString &export_mode)
{
    return write_files_in_order(
               1,
               [&](size_t) {
                   return build_pdf_despiece(output_path, client_data, material_name, filas_pdf, export_mode);
               },
               ExportKind::Pdf)
        .outcome;
}

} // namespace exports
