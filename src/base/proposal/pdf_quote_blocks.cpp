/*
 * Turns a proposal record into the list of blocks that make up its PDF, without painting anything.
 * Fields are read through small checked accessors, texts become paragraphs from a style, and
 * paragraphs go into tables nested in other tables, with column widths given in millimetres. The
 * heading takes a logo decoded beforehand, and the body adds one group per area, then the totals
 * and the payment details. A field of the wrong kind throws and ends the whole document, while a
 * logo that can't be read is logged and left out. Blocks come out in reading order, and the
 * amounts are printed as the record holds them, not computed again.
 */
#include "base/proposal/pdf_quote_blocks.h"

#include "base/exports/pdf_fonts.h"
#include "base/exports/table_pdf.h"
#include "base/proposal/pdf_quote.h"
#include "base/proposal/proposal_values.h"
#include "base/settings/logger.h"
#include "base/theme/theme.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

#include <stdexcept>

namespace proposal::quote {

using namespace exports::pdf;
using VAlign = CellStyle::VAlign;

namespace {

constexpr double kLogoBoxMm = 25;
// Pixels beyond this add bytes to the file but hardly any detail: 600 px across 25 mm is already
// about 610 dots per inch.
constexpr int kLogoMaxPixels = 600;

QColor hex(QLatin1String colour)
{
    return exports::_hex(QString(colour));
}

// Filled by position in the lists below (font, colour, alignment, space after, leading), so a
// member inserted or moved here shifts the values of each of those lists. Members left out of a
// list keep the defaults: left, no space after, 12 pt leading.
struct Style
{
    QFont font;
    QColor color;
    Qt::AlignmentFlag align = Qt::AlignLeft;
    double space_after = 0;
    double leading = 12;
};

// A user text in a paragraph: printed as typed, its line breaks and tabs read as blanks.
QString flat(QString text)
{
    // The pair goes first so that a Windows line end becomes one blank; taken singly, its two
    // characters would leave two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar c : {QLatin1Char('\n'), QLatin1Char('\r'), QLatin1Char('\t')})
        text.replace(c, QLatin1Char(' '));
    return text;
}

// The base for the two text overloads below: the lines are already split into runs, and the style
// supplies the rest. The style's font isn't used here, so each run has to bring its own, as the
// bank card does to mix bold and regular.
Paragraph para(const Style &st, std::vector<std::vector<TextRun>> lines)
{
    Paragraph p;
    p.lines = std::move(lines);
    p.leading = st.leading;
    p.color = st.color;
    p.align = st.align;
    p.space_after = st.space_after;
    return p;
}

// One logical line with a single run. Line feeds typed by the user turn into blanks here; a text
// whose breaks must survive goes through para_lines instead.
Paragraph para(const Style &st, const QString &text)
{
    return para(st, {{TextRun{flat(text), st.font, QColor()}}});
}

// One explicit line per line feed of `text`.
Paragraph para_lines(const Style &st, const QString &text)
{
    // Windows line ends are reduced to a line feed before the split, and flat then turns a lone
    // carriage return into a blank: "a\r\nb\rc" gives the two lines "a" and "b c". Blank lines are
    // kept as empty ones, so spacing typed between paragraphs is printed.
    std::vector<std::vector<TextRun>> lines;
    for (const QString &line :
         QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n')))
        lines.push_back({TextRun{flat(line), st.font, QColor()}});
    return para(st, std::move(lines));
}

// The order is left, right, top, bottom, in points, unlike the column widths, which are in
// millimetres.
CellStyle cell_style(double pl = 6, double pr = 6, double pt = 3, double pb = 3, VAlign v = VAlign::Bottom,
                     QColor background = QColor())
{
    CellStyle s;
    s.pad_left = pl;
    s.pad_right = pr;
    s.pad_top = pt;
    s.pad_bottom = pb;
    s.valign = v;
    s.background = background;
    return s;
}

// The styles are addressed by position: the `style` number of a cell is an index into this list,
// so a table that uses style 2 must be given at least three. The grid has no colour and no width;
// visible lines come from a row's line_above or from the table's box.
Table table(std::initializer_list<double> widths_mm, std::vector<CellStyle> styles)
{
    std::vector<double> widths;
    for (double mm : widths_mm)
        widths.push_back(mm_to_pt(mm));
    return Table(std::move(widths), std::move(styles), TableGrid{QColor(), 0});
}

// Style 0 by default, which is why tables with a single style never name it.
Cell cell(Blocks content, int style = 0)
{
    Cell c;
    c.content = std::move(content);
    c.style = style;
    return c;
}

Cell empty_cell(int style = 0)
{
    Cell c;
    c.style = style;
    return c;
}

Block space_mm(double mm)
{
    return Space{mm_to_pt(mm)};
}

// A strip of `width_mm` whose top edge carries a line.
Table rule(double width_mm, double height_mm, double line_pt, QColor colour)
{
    // The line is drawn as the upper border of one empty row, so the strip takes up its full
    // height in the flow and not just the thickness of the line. rule(180, 1, 1.5, ...) is a 1.5
    // pt line over a strip 1 mm high.
    Table t = table({width_mm}, {cell_style()});
    Row row;
    row.cells = {empty_cell()};
    row.fixed_height = mm_to_pt(height_mm);
    row.line_above = RowLine{colour, line_pt};
    t.add_row(std::move(row));
    return t;
}

QString money(const Json &value, const QString &symbol)
{
    return format_currency(value, symbol);
}

// Treats a missing key like an explicit null, which lets the callers accept both as "nothing
// there" with one test. The result refers into `object` or to a shared null, so the object has to
// outlive it.
const Json &value_of(const Json &object, const char *key)
{
    static const Json null_value;
    const auto it = object.find(key);
    return it == object.end() ? null_value : *it;
}

// The logo text as image bytes (a file, a data URL or bare base64), or an empty array after a logged warning.
std::optional<QImage> decode_logo(const QString &text)
{
    QByteArray bytes;
    QString source;
    if (text.startsWith(QLatin1String("file:"))) {
        // The file is opened directly here, without the base64 steps further down. Each failure in
        // this function is logged and gives no image, so the proposal is still printed, only
        // without its logo.
        const QUrl url(text);
        const QString path = url.isValid() ? QUrl::fromPercentEncoding(url.path().toUtf8()) : QString();
        QString local = path;
        if (local.size() >= 3 && local[0] == QLatin1Char('/') && local[2] == QLatin1Char(':'))
            local = local.mid(1); // "/C:/x" names "C:/x"
        if (local.isEmpty() || !QFileInfo::exists(local)) {
            vdlog::warning(QStringLiteral("El logo no existe en la ruta: ") + local);
            return std::nullopt;
        }
        QImageReader reader(local);
        QImage image = reader.read();
        if (image.isNull()) {
            vdlog::warning(QStringLiteral("Error cargando logo en PDF: ") + reader.errorString());
            return std::nullopt;
        }
        return image;
    }
    QString payload = text;
    // The image type named in a data URL is ignored: everything up to the first comma is dropped
    // and the reader works from the bytes. Without a comma nothing is left, and the empty payload
    // ends in the warning below.
    if (text.startsWith(QLatin1String("data:image"))) {
        const qsizetype comma = text.indexOf(QLatin1Char(','));
        payload = comma < 0 ? QString() : text.mid(comma + 1);
    }
    // Base64 copied from elsewhere may be wrapped over several lines; the breaks have to go before
    // the length is measured for the padding.
    payload = payload.trimmed();
    payload.remove(QLatin1Char('\n'));
    payload.remove(QLatin1Char('\r'));
    // Restores padding that was cut off: 10 characters leave a remainder of 2, so two "=" are
    // added to reach 12.
    if (payload.size() % 4 != 0)
        payload += QString(4 - payload.size() % 4, QLatin1Char('='));
    bytes = QByteArray::fromBase64(payload.toLatin1());
    // The buffer reads from `bytes` by pointer, so the array must stay alive and unchanged until
    // the image has been read.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image = reader.read();
    if (image.isNull()) {
        vdlog::warning(QStringLiteral("Error cargando logo en PDF: ") + reader.errorString());
        return std::nullopt;
    }
    return image;
}

} // namespace

namespace {

// Inter's contextual alternates (a colon after capitals, a hyphen between
// figures) are glyphs without a character of their own: their text would be
// lost when the PDF is searched or copied from. Latin text needs no shaping.
QFont inter(const QString &family, double size, bool bold)
{
    // Starts from the export font so that all its other settings carry over and only the family
    // differs. The strategy is OR-ed in for the same reason: assigning it alone would drop the
    // flags already set.
    QFont f = exports::pdf_font(size, bold);
    f.setFamily(family);
    f.setStyleStrategy(QFont::StyleStrategy(f.styleStrategy() | QFont::PreferNoShaping));
    return f;
}

} // namespace

// Each face falls back by itself: if only the bold one failed to register, regular text still uses
// Inter.
QFont Faces::regular(double size) const
{
    return regular_family.isEmpty() ? exports::pdf_font(size, false) : inter(regular_family, size, false);
}

QFont Faces::bold(double size) const
{
    return bold_family.isEmpty() ? exports::pdf_font(size, true) : inter(bold_family, size, true);
}

// The fallback stands in for a missing key only. A key that holds an empty text returns that empty
// text, and one that holds null throws, so whoever builds the record must write texts or leave the
// key out.
QString text_field(const Json &object, const char *key, const QString &fallback)
{
    const auto it = object.find(key);
    if (it == object.end())
        return fallback;
    if (!it->is_string())
        throw std::runtime_error(std::string("valor no válido en ") + key);
    return QString::fromStdString(it->get<std::string>());
}

// Returns a reference into `object`, or to one shared empty map, so that later lookups on a
// missing part simply find nothing. Don't call it on a temporary record: the reference would
// outlive it.
const Json &map_field(const Json &object, const char *key)
{
    static const Json empty = Json::object();
    const auto it = object.find(key);
    if (it == object.end())
        return empty;
    if (!it->is_object())
        throw std::runtime_error(std::string("valor no válido en ") + key);
    return *it;
}

std::optional<Logo> read_logo(const QString &logo_text)
{
    if (logo_text.isEmpty())
        return std::nullopt;
    std::optional<QImage> image = decode_logo(logo_text);
    if (!image || image->width() <= 0 || image->height() <= 0)
        return std::nullopt;
    // The smaller of the two ratios makes the image fit the box both ways and keeps its shape. For
    // 1200 x 600 px and a box of 70.87 pt the factor is 0.059, giving 70.87 x 35.43 pt. The factor
    // may be above 1, so a 50 x 50 px logo is enlarged to fill the box.
    const double box = mm_to_pt(kLogoBoxMm);
    const double factor = std::min(box / image->width(), box / image->height());
    Logo logo;
    logo.width_pt = image->width() * factor;
    logo.height_pt = image->height() * factor;
    // The printed size was taken from the original pixels above, so shrinking the image here
    // changes its resolution and not its place on the page. The 1200 x 600 example is stored as
    // 600 x 300.
    logo.image = image->width() > kLogoMaxPixels || image->height() > kLogoMaxPixels
        ? image->scaled(kLogoMaxPixels, kLogoMaxPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        : *image;
    return logo;
}

// ---- heading ------------------------------------------------------------------

Blocks heading_blocks(const Json &propuesta, const Faces &faces, const std::optional<Logo> &logo)
{
    // Both parts may be missing, in which case their texts come out empty; the labels and the
    // frame of the heading are still printed.
    const Json &company = map_field(propuesta, "company");
    const Json &client = map_field(propuesta, "client");
    // A wrapped name needs the title's spacing: at 12 pt its 18 pt lines overprint each other and the id line.
    const Style comp_name{faces.bold(18), hex(C_TEXT_PRIMARY), Qt::AlignLeft, 6, 22};
    const Style comp_sub{faces.regular(9), hex(C_TEXT_MUTED), Qt::AlignLeft, 4};
    const Style prop_id{exports::pdf_mono_font(10), hex(C_TEXT_MUTED), Qt::AlignRight, 0};
    const Style cli_lbl{faces.bold(8), hex(C_TEXT_MUTED), Qt::AlignLeft, 4};
    const Style cli_val{faces.bold(14), hex(C_TEXT_PRIMARY), Qt::AlignLeft, 4};
    const Style cli_sub{faces.regular(10), hex(C_TEXT_SECONDARY), Qt::AlignLeft, 0};
    const Style date_lbl{faces.bold(8), hex(C_TEXT_MUTED), Qt::AlignRight, 0};
    const Style date_val{faces.bold(10), hex(C_TEXT_PRIMARY), Qt::AlignRight, 0};
    const Style prj_title{faces.bold(18), hex(C_TEXT_PRIMARY), Qt::AlignLeft, 6, 22};
    const Style prj_desc{exports::pdf_italic_font(10), hex(C_TEXT_SECONDARY), Qt::AlignLeft, 0, 14};

    const QString name = text_field(company, "name");
    const QString id = text_field(company, "id");
    const QString contact = text_field(company, "contact");
    Blocks blocks;

    // Company header: logo | name over (id and contact | number).
    Table sub = table({90, 62}, {cell_style(0, 0, 0, 0, VAlign::Top)});
    // Empty lines are left out instead of being printed blank, so the contact moves up when there
    // is no id.
    Blocks lines;
    if (!id.isEmpty())
        lines.push_back(para(comp_sub, id));
    if (!contact.isEmpty())
        lines.push_back(para(comp_sub, contact));
    // A record without the key prints the legacy number; one whose number is an empty text prints
    // nothing there.
    const QString number = text_field(client, "numero", QString::fromLatin1(kLegacyProposalNumber));
    sub.add_row(Row{{cell(std::move(lines)), cell({space_mm(4), para(prop_id, number)})}});
    // The widths depend on each other: the inner table is 90 + 62 = 152 mm, exactly the second
    // column here, whose side padding is 0, and 28 + 152 = 180 mm matches the rule below. The
    // first column leaves 3 mm beside a logo 25 mm wide.
    Table header = table({28, 152}, {cell_style(0, 0, 3, 3, VAlign::Top)});
    Blocks logo_cell;
    // The cell is added even without a logo, so the company name keeps its position on the page.
    if (logo)
        logo_cell.push_back(Image{logo->image, logo->width_pt, logo->height_pt});
    header.add_row(Row{{cell(std::move(logo_cell)), cell({para(comp_name, name.toUpper()), std::move(sub)})}});
    blocks.push_back(std::move(header));

    blocks.push_back(space_mm(2));
    blocks.push_back(rule(180, 1, 1.5, hex(C_TEXT_PRIMARY)));
    blocks.push_back(space_mm(5));

    // Client and dates.
    Table dates = table({35, 30}, {cell_style(6, 6, 3, 3, VAlign::Top)});
    dates.add_row(Row{{cell({para(date_lbl, QStringLiteral("FECHA EMISIÓN:"))}),
                       cell({para(date_val, text_field(client, "date"))})}});
    dates.add_row(Row{{cell({para(date_lbl, QStringLiteral("VALIDEZ HASTA:"))}),
                       cell({para(date_val, text_field(client, "validUntil"))})}});
    // Again 110 + 70 = 180 mm, in line with the header. The dates table inside is 35 + 30 = 65 mm
    // and so fits the 70 mm column.
    Table client_block = table({110, 70}, {cell_style(0, 0, 3, 3, VAlign::Top)});
    client_block.add_row(
        Row{{cell({para(cli_lbl, QStringLiteral("PREPARADO PARA")), para(cli_val, text_field(client, "name")),
                   para(cli_sub, text_field(client, "email"))}),
             cell({std::move(dates)})}});
    blocks.push_back(std::move(client_block));
    blocks.push_back(space_mm(10));

    // Project.
    const QString project = text_field(client, "project");
    const QString description = text_field(client, "description");
    if (!project.isEmpty())
        blocks.push_back(para(prj_title, project));
    if (!description.isEmpty()) {
        Table desc = table(
            {2, 175}, {cell_style(6, 6, 3, 3, VAlign::Top, hex(C_BORDER_DARK)), cell_style(10, 6, 3, 3, VAlign::Top)});
        // The first cell is empty on purpose: its dark background, 2 mm wide and as high as the
        // row, is the vertical bar beside the description. It therefore grows with the text.
        desc.add_row(Row{{empty_cell(0), cell({para_lines(prj_desc, description)}, 1)}});
        blocks.push_back(std::move(desc));
    }
    return blocks;
}

// ---- body ------------------------------------------------------------------------

namespace {

// Built once in body_blocks and passed by reference, so the fonts aren't made again for each area
// or bank card.
struct BodyStyles
{
    Style mod_title, mod_val, mod_desc, sc, sd, col_tit, notxt, bnk;
};

Blocks area_blocks(const Json &area, const QString &symbol, const BodyStyles &st)
{
    if (!area.is_object())
        throw std::runtime_error("valor no válido en areas");
    Blocks blocks;
    Table bar = table({130, 50}, {cell_style(2, 2, 3, 3, VAlign::Middle)});
    // A border without a fill, 1 pt wide and with square corners.
    bar.set_box(TableBox{QColor(), hex(C_BORDER), 1, 0});
    Row row{{cell({para(st.mod_title,
                        QStringLiteral("■ ") + text_field(area, "name", QStringLiteral("Área sin nombre")).toUpper())}),
             cell({para(st.mod_val, money(area.contains("investment") ? area["investment"] : Json(0.0), symbol))})}};
    row.min_height = mm_to_pt(8); // a long name wraps and the bar grows with it
    bar.add_row(std::move(row));
    blocks.push_back(KeepTogether{{std::move(bar)}});

    // The bar stands in its own KeepTogether; the description and the specs are pushed as separate
    // blocks after it, so a long area isn't tied into one piece.
    const QString description = text_field(area, "description");
    if (!description.isEmpty()) {
        blocks.push_back(space_mm(2));
        blocks.push_back(para(st.mod_desc, description));
    }
    // Missing, null and empty specs all mean that no table is drawn. Any other kind that isn't a
    // list stops the document, as does an entry that isn't a map.
    const Json &specs = value_of(area, "specs");
    if (!specs.is_null() && !specs.is_array())
        throw std::runtime_error("valor no válido en specs");
    if (specs.is_array() && !specs.empty()) {
        Table t = table({30, 145}, {cell_style(6, 6, 3, 4, VAlign::Top)});
        for (const Json &spec : specs) {
            if (!spec.is_object())
                throw std::runtime_error("valor no válido en specs");
            t.add_row(Row{{cell({para(st.sc, text_field(spec, "category") + QStringLiteral(":"))}),
                           cell({para(st.sd, text_field(spec, "details"))})}});
        }
        blocks.push_back(std::move(t));
    }
    // The closing gap belongs to the area, so the summary after the last one gets the same
    // distance as the next area would.
    blocks.push_back(space_mm(8));
    return blocks;
}

Block summary_block(const Json &financial, const QString &symbol, const Faces &faces)
{
    // Only a real `true` counts: a missing, null or wrongly typed switch prints the summary
    // without the tax row. The lookup by key comes after that test because reading a missing key
    // of a const record isn't allowed; the `contains` checks below serve the same purpose.
    const bool include_tax = value_of(financial, "includeTax").is_boolean() && financial["includeTax"].get<bool>();
    const Style t_lbl{faces.bold(9), hex(C_SURFACE_ALT)};
    const Style t_val{faces.regular(10), hex(C_SURFACE_ALT), Qt::AlignRight};
    const Style t_mut{faces.regular(10), hex(C_TEXT_MUTED)};
    const Style t_mut_v{faces.regular(10), hex(C_TEXT_MUTED), Qt::AlignRight};
    const Style f_lbl{faces.bold(12), hex(C_SURFACE_BG)};
    const Style f_val{faces.bold(16), hex(C_SURFACE_BG), Qt::AlignRight};
    auto amount = [&](const char *key) { return money(financial.contains(key) ? financial[key] : Json(0), symbol); };

    // Styles: 0 first row, 1 middle row, 2 last row.
    Table summary = table({100, 60},
                          {cell_style(15, 15, 12, 4, VAlign::Middle), cell_style(15, 15, 4, 4, VAlign::Middle),
                           cell_style(15, 15, 4, 12, VAlign::Middle)});
    // The box is filled with the dark text colour, which is why the styles above use the surface
    // colours for their letters.
    summary.set_box(TableBox{hex(C_TEXT_PRIMARY), QColor(), 0, 6});
    summary.add_row(
        Row{{cell({para(t_lbl, QStringLiteral("Subtotal"))}), cell({para(t_val, amount("baseInvestment"))})}});
    if (include_tax) {
        // A rate of 18.0 without a label of its own gives "Impuestos (IGV 18.0%)".
        const QString label = QStringLiteral("Impuestos (") + text_field(financial, "taxLabel", QStringLiteral("IGV"))
            + QStringLiteral(" ") + rate_text(financial.contains("taxRate") ? financial["taxRate"] : Json("0"))
            + QStringLiteral("%)");
        summary.add_row(Row{{cell({para(t_mut, label)}, 1), cell({para(t_mut_v, amount("taxAmount"))}, 1)}});
    }
    Row total{{cell({para(f_lbl, QStringLiteral("INVERSIÓN TOTAL"))}, 2), cell({para(f_val, amount("total"))}, 2)}};
    // The separating line is needed only when there is a tax row above it. The total itself is the
    // record's value in both cases, so the record has to hold a total that agrees with the switch.
    if (include_tax)
        total.line_above = RowLine{hex(C_TEXT_SECONDARY), 0.5};
    summary.add_row(std::move(total));

    // The empty side columns set the box in from both edges: 10 + 160 + 10 = 180 mm, the width of
    // the other tables.
    Table holder = table({10, 160, 10}, {cell_style()});
    holder.add_row(Row{{empty_cell(), cell({std::move(summary)}), empty_cell()}});
    return KeepTogether{{std::move(holder)}};
}

Table card(const Json &bank, const BodyStyles &st, const Faces &faces)
{
    if (!bank.is_object())
        throw std::runtime_error("valor no válido en banks");
    // Name and account number are bold, type and CCI regular. A missing name, type or number
    // leaves its line in place with no value, whereas the CCI line disappears when it is empty.
    const QFont bold = faces.bold(8);
    std::vector<std::vector<TextRun>> lines;
    lines.push_back({TextRun{flat(text_field(bank, "bankName").toUpper()), bold, QColor()}});
    lines.push_back({TextRun{QStringLiteral("Tipo: ") + flat(text_field(bank, "accountType")), st.bnk.font, QColor()}});
    lines.push_back({TextRun{QStringLiteral("Cta: ") + flat(text_field(bank, "accountNumber")), bold, QColor()}});
    const QString cci = text_field(bank, "cci");
    if (!cci.isEmpty())
        lines.push_back({TextRun{QStringLiteral("CCI: ") + flat(cci), st.bnk.font, hex(C_TEXT_MUTED)}});
    Table t = table({80}, {cell_style(6, 6, 6, 6)});
    t.set_box(TableBox{hex(C_SURFACE_ALT), hex(C_BORDER), 1, 4});
    t.add_row(Row{{cell({para(st.bnk, std::move(lines))})}});
    return t;
}

Block conditions_block(const Json &propuesta, const BodyStyles &st, const Faces &faces)
{
    Blocks left;
    // Trimmed first, so notes made of blanks or line breaks alone don't print a title with nothing
    // under it.
    const QString notes = text_field(propuesta, "notes").trimmed();
    if (!notes.isEmpty()) {
        left.push_back(para(st.col_tit, QStringLiteral("CONDICIONES COMERCIALES")));
        left.push_back(space_mm(2));
        left.push_back(rule(80, 0.5, 1, hex(C_BORDER_DARK)));
        left.push_back(space_mm(3));
        left.push_back(para_lines(st.notxt, notes));
    }
    Blocks right;
    // Printed even when there are no banks, unlike the conditions on the left.
    right.push_back(para(st.col_tit, QStringLiteral("INFORMACIÓN DE PAGO")));
    right.push_back(space_mm(2));
    right.push_back(rule(80, 0.5, 1, hex(C_BORDER_DARK)));
    right.push_back(space_mm(3));
    const Json &banks = value_of(propuesta, "banks");
    if (!banks.is_null() && !banks.is_array())
        throw std::runtime_error("valor no válido en banks");
    if (banks.is_array()) {
        for (const Json &bank : banks) {
            right.push_back(card(bank, st, faces));
            right.push_back(space_mm(3));
        }
    }
    // The left cell is added even when it is empty, which keeps the payment details in the
    // right-hand column. Each side is 85 mm wide and holds rules and cards of 80 mm.
    Table t = table({85, 10, 85}, {cell_style(0, 0, 3, 3, VAlign::Top)});
    t.add_row(Row{{cell(std::move(left)), empty_cell(), cell(std::move(right))}});
    return KeepTogether{{std::move(t)}};
}

} // namespace

Blocks body_blocks(const Json &propuesta, const Faces &faces)
{
    // Currency and styles are settled before the loop, so a bad currency field fails before any
    // area is built.
    const Json &financial = map_field(propuesta, "financial");
    const QString symbol = text_field(financial, "currencySymbol", QStringLiteral("$"));
    BodyStyles st;
    st.mod_title = {faces.bold(11), hex(C_TEXT_PRIMARY)};
    st.mod_val = {faces.bold(11), hex(C_TEXT_PRIMARY), Qt::AlignRight};
    st.mod_desc = {faces.regular(9.5), hex(C_TEXT_SECONDARY), Qt::AlignLeft, 4};
    st.sc = {faces.bold(8), hex(C_TEXT_SECONDARY)};
    st.sd = {faces.regular(8), hex(C_TEXT_SECONDARY)};
    st.col_tit = {faces.bold(9), hex(C_TEXT_PRIMARY)};
    st.notxt = {faces.regular(8.5), hex(C_TEXT_SECONDARY)};
    st.bnk = {faces.regular(8), hex(C_TEXT_PRIMARY)};

    Blocks blocks;
    blocks.push_back(space_mm(10));
    const Json &areas = value_of(propuesta, "areas");
    if (!areas.is_null() && !areas.is_array())
        throw std::runtime_error("valor no válido en areas");
    if (areas.is_array()) {
        for (const Json &area : areas) {
            // An area yields several blocks; they are moved one by one into the flat list to avoid
            // copying whole tables.
            for (Block &b : area_blocks(area, symbol, st))
                blocks.push_back(std::move(b));
        }
    }
    // Summary and conditions are added even when there are no areas, so the body always ends with
    // the totals and the payment details.
    blocks.push_back(summary_block(financial, symbol, faces));
    blocks.push_back(space_mm(15));
    blocks.push_back(conditions_block(propuesta, st, faces));
    return blocks;
}

} // namespace proposal::quote
