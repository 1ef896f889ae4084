#include "base/exports/pdf_flow.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLineF>
#include <QRectF>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <optional>

namespace exports::pdf {

// Font measures in points, with a cache of text widths (cell values repeat a lot).
struct FlowWriter::Metrics
{
    Metrics(const QFont &font, QPaintDevice *device, double scale) : fm(font, device), scale(scale)
    {
        ascent = fm.ascent() / scale;
        descent = fm.descent() / scale;
        cap_height = fm.capHeight() / scale;
    }
    double width(const QString &text)
    {
        if (text.size() > 24)
            return fm.horizontalAdvance(text) / scale;
        auto it = cache.constFind(text);
        if (it != cache.constEnd())
            return *it;
        const double w = fm.horizontalAdvance(text) / scale;
        cache.insert(text, w);
        return w;
    }

    QFontMetricsF fm;
    double scale;
    double ascent = 0, descent = 0, cap_height = 0;
    QHash<QString, double> cache;
};

struct FlowWriter::CellLayout
{
    std::vector<QString> lines;
    std::optional<QFont> font; // set when the text had to be drawn smaller
    double leading = 0; // 0: the style's
};

namespace {

// A text fitted to its cell (CellStyle::min_font_size) keeps at most this
// much room (points) from each side of its cell, clear of the grid line.
constexpr double kFitGap = 1.5;

} // namespace

struct FlowWriter::RowLayout
{
    std::vector<CellLayout> cells;
    double height = 0;
};

Table::Table(std::vector<double> col_widths, std::vector<CellStyle> styles, TableGrid grid)
    : m_widths(std::move(col_widths)), m_styles(std::move(styles)), m_grid(grid)
{
}

double Table::width() const
{
    double w = 0;
    for (double c : m_widths)
        w += c;
    return w;
}

FlowWriter::FlowWriter(QPagedPaintDevice *device, PageFrame frame)
    : m_device(device), m_frame(frame), m_painter(std::make_unique<QPainter>())
{
    m_painter->begin(device);
    m_scale = device->logicalDpiY() / 72.0;
    m_y = body_top();
}

FlowWriter::~FlowWriter()
{
    if (m_painter->isActive())
        m_painter->end();
}

bool FlowWriter::is_active() const
{
    return m_painter->isActive();
}

bool FlowWriter::finish()
{
    return m_painter->isActive() && m_painter->end();
}

void FlowWriter::new_page()
{
    m_device->newPage();
    ++m_pages;
    m_y = body_top();
    m_page_fresh = true;
    start_page();
}

FlowWriter::Metrics &FlowWriter::metrics(const QFont &font)
{
    for (auto &[f, m] : m_metrics) {
        if (f == font)
            return *m;
    }
    m_metrics.emplace_back(font, std::make_unique<Metrics>(font, m_device, m_scale));
    return *m_metrics.back().second;
}

namespace {

// Offsets of the grapheme clusters of `text`: 0, each boundary, text.size().
// A line never breaks inside a cluster (a surrogate pair, a letter and its
// accent).
std::vector<qsizetype> cluster_bounds(const QString &text)
{
    std::vector<qsizetype> bounds{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0)
        bounds.push_back(finder.position());
    if (bounds.back() != text.size())
        bounds.push_back(text.size());
    return bounds;
}

} // namespace

// How many clusters from `first` fit in `width` with `suffix` after them (at
// least one, so that a line always moves on). One pass over the clusters'
// cumulative advances, each cluster measured once (the width cache keeps
// short texts); then the joined text is measured once, since kerning may
// make it differ from the sum, and shortened while it is too wide.
size_t FlowWriter::fit_clusters(const QString &text, const std::vector<qsizetype> &bounds, size_t first, Metrics &m,
                                double width, const QString &suffix)
{
    const size_t last = bounds.size() - 1;
    double sum = suffix.isEmpty() ? 0.0 : m.width(suffix);
    size_t end = first;
    while (end < last) {
        const double advance = m.width(text.mid(bounds[end], bounds[end + 1] - bounds[end]));
        if (end > first && sum + advance > width)
            break;
        sum += advance;
        ++end;
    }
    while (end > first + 1 && m.width(text.mid(bounds[first], bounds[end] - bounds[first]) + suffix) > width)
        --end;
    return end;
}

// A word wider than the line, cut between clusters into pieces that fit; the
// last piece may share its line with the words that follow.
std::vector<QString> FlowWriter::break_word(const QString &word, Metrics &m, double width)
{
    const std::vector<qsizetype> bounds = cluster_bounds(word);
    std::vector<QString> pieces;
    for (size_t first = 0; first + 1 < bounds.size();) {
        const size_t end = fit_clusters(word, bounds, first, m, width);
        pieces.push_back(word.mid(bounds[first], bounds[end] - bounds[first]));
        first = end;
    }
    return pieces;
}

// `text` cut to the clusters that fit in `width` together with a closing "…".
QString FlowWriter::clip_with_ellipsis(const QString &text, Metrics &m, double width)
{
    QString ellipsis = QStringLiteral("…");
    const std::vector<qsizetype> bounds = cluster_bounds(text);
    if (bounds.size() < 2 || m.width(ellipsis) > width)
        return ellipsis;
    size_t end = fit_clusters(text, bounds, 0, m, width, ellipsis);
    if (end == 1 && m.width(text.left(bounds[1]) + ellipsis) > width)
        end = 0;
    return text.left(bounds[end]) + ellipsis;
}

// Greedy word wrap at white space; a word wider than the line is broken
// between characters, so nothing runs past its column.
std::vector<QString> FlowWriter::wrap_text(const QString &text, const QFont &font, double width)
{
    std::vector<QString> lines;
    Metrics &m = metrics(font);
    const double space = m.width(QStringLiteral(" "));
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        double line_w = 0;
        const QStringList words = paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (QString word : words) {
            double w = m.width(word);
            if (!line.isEmpty() && line_w + space + w <= width) {
                line += QLatin1Char(' ') + word;
                line_w += space + w;
                continue;
            }
            if (!line.isEmpty())
                lines.push_back(line);
            if (w > width) {
                std::vector<QString> pieces = break_word(word, m, width);
                word = pieces.back();
                pieces.pop_back();
                for (QString &piece : pieces)
                    lines.push_back(std::move(piece));
                w = m.width(word);
            }
            line = word;
            line_w = w;
        }
        if (!line.isEmpty())
            lines.push_back(line);
    }
    return lines;
}

double FlowWriter::run_width(const std::vector<TextRun> &runs)
{
    double w = 0;
    for (const TextRun &r : runs)
        w += metrics(r.font).width(r.text);
    return w;
}

// Splits the runs into words at blanks (a non-breaking space joins), keeping
// each piece's font, and fills lines greedily.
std::vector<std::vector<TextRun>> FlowWriter::wrap_runs(const std::vector<TextRun> &runs, double width)
{
    struct Word
    {
        std::vector<TextRun> parts;
        QFont space_font;
    };
    std::vector<Word> words;
    bool open = false;
    for (const TextRun &run : runs) {
        const QStringList pieces = run.text.split(QLatin1Char(' '));
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                open = false;
            if (pieces[i].isEmpty())
                continue;
            if (!open)
                words.push_back(Word{{}, run.font});
            words.back().parts.push_back(TextRun{pieces[i], run.font, run.color});
            open = true;
        }
        if (!run.text.isEmpty() && run.text.endsWith(QLatin1Char(' ')))
            open = false;
    }
    // A word of one font wider than the line is cut between clusters, so it
    // stays inside its column or card.
    std::vector<Word> fitted;
    fitted.reserve(words.size());
    for (Word &word : words) {
        if (word.parts.size() == 1 && run_width(word.parts) > width && width > 0) {
            const TextRun &part = word.parts.front();
            for (QString &piece : break_word(part.text, metrics(part.font), width))
                fitted.push_back(Word{{TextRun{std::move(piece), part.font, part.color}}, word.space_font});
            continue;
        }
        fitted.push_back(std::move(word));
    }
    std::vector<std::vector<TextRun>> lines(1);
    double line_w = 0;
    for (const Word &word : fitted) {
        const double w = run_width(word.parts);
        const double space = metrics(word.space_font).width(QStringLiteral(" "));
        if (!lines.back().empty() && line_w + space + w > width) {
            lines.emplace_back();
            line_w = 0;
        }
        if (!lines.back().empty()) {
            lines.back().push_back(TextRun{QStringLiteral(" "), word.space_font});
            line_w += space;
        }
        for (const TextRun &part : word.parts)
            lines.back().push_back(part);
        line_w += w;
    }
    return lines;
}

void FlowWriter::draw_text(double x, double baseline, const QString &text, const QFont &font, const QColor &color)
{
    if (text.isEmpty())
        return;
    if (m_painter->font() != font)
        m_painter->setFont(font);
    if (m_painter->pen().color() != color)
        m_painter->setPen(color);
    m_painter->drawText(QPointF(x * m_scale, baseline * m_scale), text);
}

void FlowWriter::draw_paragraph_lines(const Paragraph &paragraph, const std::vector<std::vector<TextRun>> &lines,
                                      double x, double y, double width)
{
    if (lines.empty())
        return;
    double first_size = 0;
    for (const TextRun &r : lines.front())
        first_size = std::max(first_size, r.font.pointSizeF());
    for (size_t i = 0; i < lines.size(); ++i) {
        double lx = x;
        if (paragraph.align == Qt::AlignRight)
            lx = x + width - run_width(lines[i]);
        else if (paragraph.align == Qt::AlignHCenter)
            lx = x + (width - run_width(lines[i])) / 2;
        const double baseline = y + first_size + paragraph.leading * double(i);
        for (const TextRun &r : lines[i]) {
            draw_text(lx, baseline, r.text, r.font, r.color.isValid() ? r.color : paragraph.color);
            lx += metrics(r.font).width(r.text);
        }
    }
}

void FlowWriter::add_paragraph(const Paragraph &paragraph)
{
    const std::vector<std::vector<TextRun>> lines = paragraph_lines(paragraph, frame_width() - 2 * m_frame.padding);
    if (lines.empty())
        return;
    const double height = paragraph.leading * double(lines.size());
    if (!m_page_fresh && m_y + height > body_bottom())
        new_page();
    draw_paragraph_lines(paragraph, lines, m_frame.left + m_frame.padding, m_y, frame_width() - 2 * m_frame.padding);
    m_y += height + paragraph.space_after;
    m_page_fresh = false;
}

void FlowWriter::add_space(double height)
{
    if (m_page_fresh)
        return; // a space never opens a page
    m_y = std::min(m_y + height, body_bottom());
}

FlowWriter::RowLayout FlowWriter::layout_row(const Table &table, const Row &row, bool header)
{
    RowLayout layout;
    layout.cells.resize(row.cells.size());
    const auto &widths = table.col_widths();
    for (size_t c = 0; c < row.cells.size() && c < widths.size(); ++c) {
        const Cell &cell = row.cells[c];
        if (cell.covered)
            continue;
        const CellStyle &style = table.styles()[size_t(cell.style)];
        double w = 0;
        for (size_t k = c; k < c + size_t(std::max(1, cell.col_span)) && k < widths.size(); ++k)
            w += widths[k];
        auto &lines = layout.cells[c].lines;
        if (style.wrap) {
            lines = wrap_text(cell.text, style.font, w - style.pad_left - style.pad_right);
        } else {
            for (const QString &l : cell.text.split(QLatin1Char('\n')))
                lines.push_back(l);
            if (style.min_font_size > 0)
                fit_to_cell(layout.cells[c], style, cell.text, w);
        }
        if (cell.row_span > 1 && header)
            continue; // spread over the rows it spans
        const double leading = layout.cells[c].leading > 0 ? layout.cells[c].leading : style.leading;
        const double h = leading * double(lines.size()) + style.pad_top + style.pad_bottom;
        layout.height = std::max(layout.height, h);
    }
    return layout;
}

// A text that fits its cell on one line stays as it is. Any other wraps at
// blanks; when a word is wider than the room the cell's face shrinks in
// 0.1 pt steps until the widest word fits or the smallest size is reached,
// and there a word still too wide breaks between characters (wrap_text).
// Lines stand 1.2 times the size apart; the row grows to hold them.
void FlowWriter::fit_to_cell(CellLayout &cell, const CellStyle &style, const QString &text, double cell_width)
{
    const double room = cell_width - std::min(style.pad_left, kFitGap) - std::min(style.pad_right, kFitGap);
    Metrics &natural = metrics(style.font);
    auto widest = [](Metrics &m, const QStringList &items) {
        double w = 0;
        for (const QString &item : items)
            w = std::max(w, m.width(item));
        return w;
    };
    if (widest(natural, text.split(QLatin1Char('\n'))) <= room)
        return;
    static const QRegularExpression blanks(QStringLiteral("[ \n]+"));
    const QStringList words = text.split(blanks, Qt::SkipEmptyParts);
    // Sizes in tenths of a point. The width scales about with the size: start
    // a step above that estimate, then the measure at each size decides.
    const int largest = int(std::lround(style.font.pointSizeF() * 10));
    const int smallest = std::min(largest, int(std::ceil(style.min_font_size * 10)));
    const double word = widest(natural, words);
    int tenths = largest;
    if (word > room)
        tenths = std::clamp(int(std::floor(largest * room / word)) + 1, smallest, largest);
    QFont font = style.font;
    for (;; --tenths) {
        font.setPointSizeF(tenths / 10.0);
        if (tenths <= smallest || widest(metrics(font), words) <= room)
            break;
    }
    cell.lines = wrap_text(text, font, room);
    if (tenths != largest)
        cell.font = font;
    cell.leading = 1.2 * tenths / 10.0;
}

// A row taller than a whole page body: each cell keeps the lines that fit
// and its last kept line ends in "…".
void FlowWriter::clip_row(const Table &table, const Row &row, RowLayout &layout, double max_height)
{
    for (size_t c = 0; c < layout.cells.size(); ++c) {
        auto &lines = layout.cells[c].lines;
        if (c >= row.cells.size() || row.cells[c].covered)
            continue;
        const CellStyle &style = table.styles()[size_t(row.cells[c].style)];
        const double room = max_height - style.pad_top - style.pad_bottom;
        const double leading = layout.cells[c].leading > 0 ? layout.cells[c].leading : style.leading;
        const size_t fit = size_t(std::max(1.0, std::floor(room / leading)));
        if (lines.size() <= fit)
            continue;
        lines.resize(fit);
        Metrics &m = metrics(layout.cells[c].font.value_or(style.font));
        const double width = table.col_widths()[c] - style.pad_left - style.pad_right;
        lines.back() = clip_with_ellipsis(lines.back(), m, width);
    }
    layout.height = max_height;
    ++m_clipped_rows;
}

void FlowWriter::draw_rows(const Table &table, const std::vector<const Row *> &rows, std::vector<RowLayout> &layouts,
                           double top)
{
    const auto &widths = table.col_widths();
    const double left = m_frame.left + (frame_width() - table.width()) / 2;
    std::vector<double> xs(widths.size() + 1, left);
    for (size_t c = 0; c < widths.size(); ++c)
        xs[c + 1] = xs[c] + widths[c];
    std::vector<double> ys(rows.size() + 1, top);
    for (size_t r = 0; r < rows.size(); ++r)
        ys[r + 1] = ys[r] + layouts[r].height;
    const double s = m_scale;
    auto rect = [&](size_t r, size_t c, const Cell &cell) {
        const size_t r2 = std::min(rows.size(), r + size_t(std::max(1, cell.row_span)));
        const size_t c2 = std::min(widths.size(), c + size_t(std::max(1, cell.col_span)));
        return QRectF(xs[c], ys[r], xs[c2] - xs[c], ys[r2] - ys[r]);
    };

    // Backgrounds: the row's band, then a cell's own fill.
    m_painter->setPen(Qt::NoPen);
    for (size_t r = 0; r < rows.size(); ++r) {
        if (rows[r]->background.isValid() && rows[r]->background != QColor(Qt::white))
            m_painter->fillRect(QRectF(xs.front() * s, ys[r] * s, (xs.back() - xs.front()) * s, layouts[r].height * s),
                                rows[r]->background);
        for (size_t c = 0; c < rows[r]->cells.size() && c < widths.size(); ++c) {
            const Cell &cell = rows[r]->cells[c];
            const QColor &bg = table.styles()[size_t(cell.style)].background;
            if (!cell.covered && bg.isValid()) {
                const QRectF q = rect(r, c, cell);
                m_painter->fillRect(QRectF(q.x() * s, q.y() * s, q.width() * s, q.height() * s), bg);
            }
        }
    }

    // Texts, vertically centred on their cap height.
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r]->cells.size() && c < widths.size(); ++c) {
            const Cell &cell = rows[r]->cells[c];
            const auto &lines = layouts[r].cells[c].lines;
            if (cell.covered || lines.empty())
                continue;
            const CellStyle &style = table.styles()[size_t(cell.style)];
            const QFont font = layouts[r].cells[c].font.value_or(style.font);
            const double leading = layouts[r].cells[c].leading > 0 ? layouts[r].cells[c].leading : style.leading;
            Metrics &m = metrics(font);
            const QRectF q = rect(r, c, cell);
            const double content = leading * double(lines.size());
            const double inner = q.height() - style.pad_top - style.pad_bottom;
            double y = q.y() + style.pad_top + (inner - content) / 2;
            for (const QString &line : lines) {
                const double baseline = y + (leading + m.cap_height) / 2;
                const double w = m.width(line);
                double x = q.x() + style.pad_left;
                if (style.align == Qt::AlignHCenter)
                    x = q.x() + style.pad_left + (q.width() - style.pad_left - style.pad_right - w) / 2;
                else if (style.align == Qt::AlignRight)
                    x = q.right() - style.pad_right - w;
                // A text wider than the padded room may use the padding, not the neighbour.
                if (style.min_font_size > 0 && w > q.width() - style.pad_left - style.pad_right)
                    x = q.x() + (q.width() - w) / 2;
                draw_text(x, baseline, line, font, style.text_color);
                y += leading;
            }
        }
    }

    // Grid: a row with spans outlines each of its cells; a run of plain rows
    // gets its horizontal lines and one vertical line per column edge.
    std::vector<QLineF> lines;
    auto line = [&](double x1, double y1, double x2, double y2) { lines.emplace_back(x1 * s, y1 * s, x2 * s, y2 * s); };
    size_t run_start = rows.size();
    auto close_run = [&](size_t end) {
        if (run_start >= end)
            return;
        for (double x : xs)
            line(x, ys[run_start], x, ys[end]);
        line(xs.front(), ys[run_start], xs.back(), ys[run_start]);
        run_start = rows.size();
    };
    for (size_t r = 0; r < rows.size(); ++r) {
        const bool plain = std::all_of(rows[r]->cells.begin(), rows[r]->cells.end(), [](const Cell &cell) {
            return !cell.covered && cell.row_span == 1 && cell.col_span == 1;
        });
        if (plain) {
            if (run_start == rows.size())
                run_start = r;
            line(xs.front(), ys[r + 1], xs.back(), ys[r + 1]);
            continue;
        }
        close_run(r);
        for (size_t c = 0; c < rows[r]->cells.size() && c < widths.size(); ++c) {
            const Cell &cell = rows[r]->cells[c];
            if (cell.covered)
                continue;
            const QRectF q = rect(r, c, cell);
            line(q.left(), q.top(), q.right(), q.top());
            line(q.left(), q.bottom(), q.right(), q.bottom());
            line(q.left(), q.top(), q.left(), q.bottom());
            line(q.right(), q.top(), q.right(), q.bottom());
        }
    }
    close_run(rows.size());
    QPen pen(table.grid().color);
    pen.setWidthF(table.grid().width * s);
    pen.setCapStyle(Qt::SquareCap);
    m_painter->setPen(pen);
    m_painter->setBrush(Qt::NoBrush);
    m_painter->drawLines(lines.data(), int(lines.size()));
}

void FlowWriter::add_table(const Table &table)
{
    std::vector<RowLayout> header_layouts;
    double header_h = 0;
    for (const Row &row : table.header()) {
        header_layouts.push_back(layout_row(table, row, true));
        header_h += header_layouts.back().height;
    }
    std::vector<const Row *> page_rows;
    std::vector<RowLayout> page_layouts;
    auto start_page_rows = [&] {
        page_rows.clear();
        page_layouts = header_layouts;
        for (const Row &row : table.header())
            page_rows.push_back(&row);
    };
    auto flush = [&](double top) {
        draw_rows(table, page_rows, page_layouts, top);
        m_page_fresh = false;
    };

    const auto &rows = table.rows();
    if (!rows.empty() && !m_page_fresh) {
        const RowLayout first = layout_row(table, rows.front(), false);
        if (m_y + header_h + first.height > body_bottom())
            new_page();
    }
    start_page_rows();
    double top = m_y;
    double y = m_y + header_h;
    for (const Row &row : rows) {
        RowLayout layout = layout_row(table, row, false);
        if (y + layout.height > body_bottom() && page_rows.size() > table.header().size()) {
            flush(top);
            new_page();
            start_page_rows();
            top = m_y;
            y = m_y + header_h;
        }
        if (y + layout.height > body_bottom()) {
            clip_row(table, row, layout, body_bottom() - y);
        }
        page_rows.push_back(&row);
        page_layouts.push_back(std::move(layout));
        y += page_layouts.back().height;
    }
    flush(top);
    m_y = y;
}

} // namespace exports::pdf
