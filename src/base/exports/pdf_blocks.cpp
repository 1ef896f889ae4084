// The nested blocks of FlowWriter: measuring, splitting at a page end and
// drawing paragraphs, spaces, tables whose cells hold blocks, and groups
// kept together.
#include "base/exports/pdf_flow.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace exports::pdf {

namespace {

// Heights are sums of many small numbers: a block "fits" with this slack.
constexpr double kEps = 1e-6;

// Only paragraphs carry a space of their own after them. It is kept out of block_height(), so code
// that stacks blocks has to add it.
double space_after(const Block &block)
{
    const auto *p = std::get_if<Paragraph>(&block.item);
    return p ? p->space_after : 0.0;
}

// A plain-text cell drawn as a paragraph of its style.
Paragraph text_paragraph(const Cell &cell, const CellStyle &style)
{
    Paragraph p;
    if (cell.text.isEmpty())
        return p; // an empty cell has no content height
    // Each line break in the text starts a line of its own, which paragraph_lines() may wrap
    // further.
    for (const QString &line : cell.text.split(QLatin1Char('\n')))
        p.lines.push_back({TextRun{line, style.font, QColor()}});
    p.leading = style.leading;
    p.color = style.text_color;
    p.align = style.align;
    return p;
}

} // namespace

// The two parts of a block or block list cut at a page end. When `ok` is false the parts are not
// to be used: the caller goes on with its original blocks.
struct FlowWriter::Split
{
    bool ok = false; // something went into `first`
    Blocks first;
    Blocks rest;
};

// Copies everything but the rows, so each part of a split table keeps the column widths and styles
// and is drawn with a complete box of its own.
Table Table::with_rows(std::vector<Row> rows) const
{
    Table t(m_widths, m_styles, m_grid);
    t.m_box = m_box;
    t.m_header = m_header;
    t.m_rows = std::move(rows);
    return t;
}

// Also runs the callback at once for the current page, provided the painter is active.
void FlowWriter::set_page_callback(PageCallback callback)
{
    m_page_callback = std::move(callback);
    start_page();
}

void FlowWriter::start_page()
{
    if (!m_page_callback || !m_painter->isActive())
        return;
    // Saved and restored so that a pen, font or transform set by the callback does not carry over
    // into the flow's own drawing.
    m_painter->save();
    m_page_callback(*m_painter, m_scale, m_pages);
    m_painter->restore();
}

// Wraps each given line separately, so a break set by the caller is kept. Measuring, splitting and
// drawing all take their lines from here, which keeps the heights in step with what is drawn.
std::vector<std::vector<TextRun>> FlowWriter::paragraph_lines(const Paragraph &paragraph, double width)
{
    std::vector<std::vector<TextRun>> lines;
    for (const auto &line : paragraph.lines) {
        for (auto &wrapped : wrap_runs(line, width))
            lines.push_back(std::move(wrapped));
    }
    return lines;
}

// Adds up the columns a cell spans. A span below 1 counts as 1, and a span past the last column is
// cut there: with widths 50, 60 and 70, a cell in column 1 with span 3 is 130 wide.
double FlowWriter::cell_width(const Table &table, size_t column, const Cell &cell) const
{
    const auto &widths = table.col_widths();
    double w = 0;
    for (size_t k = column; k < column + size_t(std::max(1, cell.col_span)) && k < widths.size(); ++k)
        w += widths[k];
    return w;
}

// Height of one block without the space after it. `width` matters to paragraphs and groups; a
// table uses its own column widths, and spaces and images have a set height. draw_block() has to
// return the same figure, since the blocks below are placed by it.
double FlowWriter::block_height(const Block &block, double width)
{
    if (const auto *p = std::get_if<Paragraph>(&block.item))
        return p->leading * double(paragraph_lines(*p, width).size());
    if (const auto *s = std::get_if<Space>(&block.item))
        return s->height;
    if (const auto *t = std::get_if<std::shared_ptr<const Table>>(&block.item)) {
        double h = 0;
        for (const Row &row : (*t)->rows())
            h += row_height(**t, row);
        return h;
    }
    if (const auto *i = std::get_if<Image>(&block.item))
        return i->height;
    return blocks_height(std::get<KeepTogether>(block.item).blocks, width);
}

double FlowWriter::blocks_height(const Blocks &blocks, double width)
{
    double h = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        h += block_height(blocks[i], width);
        // The space after the last block is left out: two paragraphs 12 high with a space of 4
        // make 12 + 4 + 12 = 28, not 32.
        if (i + 1 < blocks.size())
            h += space_after(blocks[i]);
    }
    return h;
}

double FlowWriter::row_height(const Table &table, const Row &row)
{
    // A fixed height wins even over taller content and over min_height.
    if (row.fixed_height > 0)
        return row.fixed_height;
    double h = 0;
    for (size_t c = 0; c < row.cells.size() && c < table.col_widths().size(); ++c) {
        const Cell &cell = row.cells[c];
        // A covered cell adds no height here and is not drawn by draw_table().
        if (cell.covered)
            continue;
        const CellStyle &style = table.styles()[size_t(cell.style)];
        const double inner = cell_width(table, c, cell) - style.pad_left - style.pad_right;
        // An unwrapped text is measured at a width so large that only its own line breaks count.
        // draw_table() uses the same value, and the two must agree or the vertical alignment
        // drifts.
        const double content = cell.content.empty()
            ? block_height(Block(text_paragraph(cell, style)), style.wrap ? inner : 1e9)
            : blocks_height(cell.content, inner);
        // The tallest cell sets the row: content of 20 with paddings of 3 and 3 gives 26, which a
        // min_height of 30 raises to 30.
        h = std::max(h, content + style.pad_top + style.pad_bottom);
    }
    return std::max(h, row.min_height);
}

// ---- splitting ----------------------------------------------------------

FlowWriter::Split FlowWriter::split_block(const Block &block, double width, double room, bool split_rows)
{
    // Cuts a paragraph between lines, or a table between rows, so that the first part fits in
    // `room`. `ok` stays false when nothing fits and also when everything does, so a successful
    // split leaves something on both sides. split_blocks() calls this with a positive room, which
    // the conversion to size_t below needs.
    Split split;
    if (const auto *p = std::get_if<Paragraph>(&block.item)) {
        const auto lines = paragraph_lines(*p, width);
        // With a leading of 12 and a room of 40, floor(3.33) keeps 3 lines. The slack stops a
        // rounding error from losing a line that fits exactly. A leading of 0 counts every line as
        // fitting, so there is no split.
        const size_t fit = p->leading > 0 ? size_t(std::floor((room + kEps) / p->leading)) : lines.size();
        if (fit == 0 || fit >= lines.size())
            return split;
        Paragraph head = *p;
        Paragraph tail = *p;
        // The wrapped lines become the given lines of both parts, so the tail should be laid out
        // at the same width.
        head.lines.assign(lines.begin(), lines.begin() + std::ptrdiff_t(fit));
        // The paragraph goes on after the break, so only the tail keeps the space after it.
        head.space_after = 0;
        tail.lines.assign(lines.begin() + std::ptrdiff_t(fit), lines.end());
        split.ok = true;
        split.first.push_back(std::move(head));
        split.rest.push_back(std::move(tail));
        return split;
    }
    const auto *tp = std::get_if<std::shared_ptr<const Table>>(&block.item);
    if (!tp)
        return split; // spaces and groups do not split here
    const Table &table = **tp;
    const auto &rows = table.rows();
    size_t fit = 0;
    double used = 0;
    // Stops at the first row that does not fit, even if a later, lower one would, since rows keep
    // their order.
    while (fit < rows.size() && used + row_height(table, rows[fit]) <= room + kEps)
        used += row_height(table, rows[fit++]);
    if (fit > 0 && fit < rows.size()) {
        split.ok = true;
        split.first.push_back(table.with_rows({rows.begin(), rows.begin() + std::ptrdiff_t(fit)}));
        split.rest.push_back(table.with_rows({rows.begin() + std::ptrdiff_t(fit), rows.end()}));
        return split;
    }
    // The first row alone is too tall, so it is cut inside its cells if the caller allows it; its
    // remainder then leads the rows that follow.
    if (fit == 0 && !rows.empty() && split_rows) {
        if (auto parts = split_row(table, rows.front(), room)) {
            std::vector<Row> tail{std::move(parts->second)};
            tail.insert(tail.end(), rows.begin() + 1, rows.end());
            split.ok = true;
            split.first.push_back(table.with_rows({std::move(parts->first)}));
            split.rest.push_back(table.with_rows(std::move(tail)));
        }
    }
    return split;
}

// Keeps whole blocks while they fit, tries to cut the first one that does not, and hands over
// everything after it. With a room of 100 and 70 used, a paragraph of five lines with leading 10
// leaves three lines here and sends two on.
FlowWriter::Split FlowWriter::split_blocks(const Blocks &blocks, double width, double room)
{
    Split split;
    double used = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const double h = block_height(blocks[i], width);
        if (used + h <= room + kEps) {
            split.first.push_back(blocks[i]);
            // The space after a block counts only against the blocks that follow, so a last block
            // still fits when its trailing space would not.
            used += h + space_after(blocks[i]);
            continue;
        }
        size_t next = i;
        if (std::holds_alternative<Space>(blocks[i].item)) {
            next = i + 1; // a space at the break is dropped
        } else if (used < room) {
            // A small table after other blocks moves on whole (a card is not cut in two).
            Split part = split_block(blocks[i], width, room - used, split.first.empty());
            if (part.ok) {
                split.first.insert(split.first.end(), part.first.begin(), part.first.end());
                split.rest = std::move(part.rest);
                next = i + 1;
            }
        }
        split.rest.insert(split.rest.end(), blocks.begin() + std::ptrdiff_t(next), blocks.end());
        // False when not even a part of the first block fits; split_row() then moves the cell's
        // original content on whole.
        split.ok = !split.first.empty();
        return split;
    }
    // Everything fits: a success with an empty `rest`.
    split.ok = true;
    return split;
}

// A row of block cells split inside its cells: each cell keeps what fits in
// `room` and hands the rest to a second row. None when nothing would move on.
std::optional<std::pair<Row, Row>> FlowWriter::split_row(const Table &table, const Row &row, double room)
{
    // A row of fixed height ignores its content, so dividing the content would not make either
    // part lower.
    if (row.fixed_height > 0)
        return std::nullopt;
    Row head = row;
    // The tail starts as a copy to keep the cell styles, spans and covered flags, so the columns
    // still line up. The line above belongs to the row's real top, and min_height would stretch
    // what is left over.
    Row tail = row;
    tail.line_above = RowLine();
    tail.min_height = 0;
    bool progressed = false;
    for (size_t c = 0; c < row.cells.size() && c < table.col_widths().size(); ++c) {
        const Cell &cell = row.cells[c];
        if (cell.covered)
            continue;
        const CellStyle &style = table.styles()[size_t(cell.style)];
        const double inner_room = room - style.pad_top - style.pad_bottom;
        const double inner = cell_width(table, c, cell) - style.pad_left - style.pad_right;
        // Emptied first: a cell that fits whole in the head leaves an empty cell in the tail.
        tail.cells[c].text.clear();
        tail.cells[c].content.clear();
        if (cell.content.empty()) {
            const double h = block_height(Block(text_paragraph(cell, style)), style.wrap ? inner : 1e9);
            // One plain-text cell that does not fit refuses the split for the whole row, whatever
            // the other cells could do.
            if (h + style.pad_top + style.pad_bottom > room + kEps)
                return std::nullopt; // plain text is not split
            progressed = progressed || !cell.text.isEmpty();
            continue;
        }
        if (blocks_height(cell.content, inner) <= inner_room + kEps) {
            progressed = true;
            continue;
        }
        // A cell that cannot be cut moves to the tail whole and leaves its head cell without
        // blocks, while its neighbours may still keep a part.
        Split part = inner_room > 0 ? split_blocks(cell.content, inner, inner_room) : Split();
        if (part.ok)
            progressed = true;
        head.cells[c].content = part.ok ? std::move(part.first) : Blocks();
        if (part.ok)
            tail.cells[c].content = std::move(part.rest);
        else
            tail.cells[c].content = cell.content;
    }
    // Without this check flow_table() would get the same content back as the tail and start new
    // pages without end.
    if (!progressed)
        return std::nullopt;
    return std::make_pair(std::move(head), std::move(tail));
}

// ---- the flow -------------------------------------------------------------

void FlowWriter::add_block(const Block &block)
{
    flow_block(block);
}

void FlowWriter::flow_block(const Block &block)
{
    if (const auto *p = std::get_if<Paragraph>(&block.item))
        return flow_paragraph(*p);
    if (const auto *s = std::get_if<Space>(&block.item))
        return add_space(s->height);
    if (const auto *t = std::get_if<std::shared_ptr<const Table>>(&block.item))
        return flow_table(**t);
    if (const auto *i = std::get_if<Image>(&block.item)) {
        // On a fresh page the image is drawn even if it is too tall, since another page would
        // offer no more room and leave this one empty.
        if (m_y + i->height > body_bottom() + kEps && !m_page_fresh)
            new_page();
        draw_block(block, m_frame.left + m_frame.padding, m_y, frame_width() - 2 * m_frame.padding);
        m_y += i->height;
        m_page_fresh = false;
        return;
    }
    const KeepTogether &group = std::get<KeepTogether>(block.item);
    const double width = frame_width() - 2 * m_frame.padding;
    // The whole group is measured first: if it does not fit in what is left of a used page, it
    // starts on a new one. A group that fits is then laid out block by block without a break.
    const double h = blocks_height(group.blocks, width);
    if (m_y + h > body_bottom() + kEps && !m_page_fresh)
        new_page();
    // Taller than a whole page: its blocks split like any others.
    for (const Block &inner : group.blocks)
        flow_block(inner);
}

void FlowWriter::flow_paragraph(const Paragraph &paragraph)
{
    const double width = frame_width() - 2 * m_frame.padding;
    const auto lines = paragraph_lines(paragraph, width);
    size_t done = 0;
    while (done < lines.size()) {
        // The room can be negative, because the space after an earlier paragraph may push m_y past
        // the bottom. It is held at 0 before the conversion to size_t, where a negative value
        // would be undefined.
        size_t fit = paragraph.leading > 0
            ? size_t(std::max(0.0, std::floor((body_bottom() - m_y + kEps) / paragraph.leading)))
            : lines.size();
        // On a used page the rest is measured again on a new one; this relies on new_page()
        // marking the page as fresh. On a fresh page one line is forced through, so the loop
        // always moves forward even when the leading exceeds the page body.
        if (fit == 0) {
            if (!m_page_fresh) {
                new_page();
                continue;
            }
            fit = 1;
        }
        fit = std::min(fit, lines.size() - done);
        const std::vector<std::vector<TextRun>> part(lines.begin() + std::ptrdiff_t(done),
                                                     lines.begin() + std::ptrdiff_t(done + fit));
        draw_paragraph_lines(paragraph, part, m_frame.left + m_frame.padding, m_y, width);
        m_y += paragraph.leading * double(fit);
        m_page_fresh = false;
        done += fit;
        // Only when lines remain, so a paragraph ending exactly at the bottom does not open an
        // empty page.
        if (done < lines.size())
            new_page();
    }
    // Added without a check against the bottom; the next block finds no room and breaks the page
    // if it needs to.
    m_y += paragraph.space_after;
}

void FlowWriter::flow_table(const Table &table)
{
    // Centred in the full frame width, padding included: a frame at 50 that is 500 wide puts a
    // table of 400 at 50 + 50 = 100. A table wider than the frame sticks out equally on both
    // sides.
    const double x = m_frame.left + (frame_width() - table.width()) / 2;
    // A working copy, since rows are removed as they are drawn and a split row is replaced by its
    // remainder.
    std::vector<Row> rows = table.rows();
    while (!rows.empty()) {
        const double room = body_bottom() - m_y;
        size_t fit = 0;
        double used = 0;
        while (fit < rows.size() && used + row_height(table, rows[fit]) <= room + kEps)
            used += row_height(table, rows[fit++]);
        if (fit == 0) {
            // A row that might fit whole on the next page is moved there first; splitting is tried
            // only when a fresh page is too short for it.
            if (!m_page_fresh) {
                new_page();
                continue;
            }
            // The remainder becomes the first row again and is measured anew on the next page, so
            // one row can run over several pages. m_y is not moved on because the page is left
            // right away.
            if (auto parts = split_row(table, rows.front(), room)) {
                draw_table(table.with_rows({parts->first}), x, m_y);
                m_page_fresh = false;
                rows.front() = std::move(parts->second);
                new_page();
                continue;
            }
            fit = 1; // taller than a page and not splittable: drawn past the bottom
            ++m_clipped_rows;
            // Still 0 here, as the loop above accepted no row; m_y needs the real height.
            used = row_height(table, rows.front());
        }
        draw_table(table.with_rows({rows.begin(), rows.begin() + std::ptrdiff_t(fit)}), x, m_y);
        m_y += used;
        m_page_fresh = false;
        rows.erase(rows.begin(), rows.begin() + std::ptrdiff_t(fit));
        if (!rows.empty())
            new_page();
    }
}

// ---- drawing --------------------------------------------------------------

double FlowWriter::draw_block(const Block &block, double x, double y, double width)
{
    // Draws one block with its top left at x, y and returns the height it takes, without the space
    // after it. It does not check for a page end: the flow_ methods have already decided that.
    if (const auto *p = std::get_if<Paragraph>(&block.item)) {
        const auto lines = paragraph_lines(*p, width);
        draw_paragraph_lines(*p, lines, x, y, width);
        return p->leading * double(lines.size());
    }
    if (const auto *s = std::get_if<Space>(&block.item))
        return s->height;
    if (const auto *t = std::get_if<std::shared_ptr<const Table>>(&block.item)) {
        draw_table(**t, x, y);
        return block_height(block, width);
    }
    if (const auto *i = std::get_if<Image>(&block.item)) {
        // Positions are kept in layout units and multiplied by m_scale only when handed to the
        // painter.
        m_painter->drawImage(QRectF(x * m_scale, y * m_scale, i->width * m_scale, i->height * m_scale), i->image);
        return i->height;
    }
    const Blocks &blocks = std::get<KeepTogether>(block.item).blocks;
    draw_blocks(blocks, x, y, width);
    return blocks_height(blocks, width);
}

void FlowWriter::draw_blocks(const Blocks &blocks, double x, double y, double width)
{
    for (const Block &block : blocks)
        y += draw_block(block, x, y, width) + space_after(block);
}

// Paints in layers, each over the one before: box fill, row backgrounds, cell backgrounds,
// contents, row lines, grid and outline. Moving a background later would hide text or lines.
// Nothing here breaks pages; the caller passes only the rows meant for this spot.
void FlowWriter::draw_table(const Table &table, double x, double y)
{
    const auto &widths = table.col_widths();
    const auto &rows = table.rows();
    const double s = m_scale;
    // Column edges, one more than there are columns: x = 10 with widths 50 and 60 gives 10, 60 and
    // 120. `ys` holds the row edges in the same way, so row r lies between ys[r] and ys[r + 1].
    std::vector<double> xs(widths.size() + 1, x);
    for (size_t c = 0; c < widths.size(); ++c)
        xs[c + 1] = xs[c] + widths[c];
    std::vector<double> ys(rows.size() + 1, y);
    for (size_t r = 0; r < rows.size(); ++r)
        ys[r + 1] = ys[r] + row_height(table, rows[r]);
    auto device_rect = [s](double x0, double y0, double w, double h) { return QRectF(x0 * s, y0 * s, w * s, h * s); };
    const QRectF whole = device_rect(xs.front(), ys.front(), xs.back() - xs.front(), ys.back() - ys.front());
    const TableBox &box = table.box();
    QPainterPath outline;
    outline.addRoundedRect(whole, box.radius * s, box.radius * s);

    m_painter->setPen(Qt::NoPen);
    if (box.fill.isValid())
        m_painter->fillPath(outline, box.fill);
    for (size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].background.isValid())
            m_painter->fillRect(device_rect(xs.front(), ys[r], xs.back() - xs.front(), ys[r + 1] - ys[r]),
                                rows[r].background);
        for (size_t c = 0; c < rows[r].cells.size() && c < widths.size(); ++c) {
            const Cell &cell = rows[r].cells[c];
            const QColor &bg = table.styles()[size_t(cell.style)].background;
            // A cell's fill spans its columns, so filling a covered cell as well would paint over
            // the cell that covers it.
            if (!cell.covered && bg.isValid())
                m_painter->fillRect(device_rect(xs[c], ys[r], cell_width(table, c, cell), ys[r + 1] - ys[r]), bg);
        }
    }

    for (size_t r = 0; r < rows.size(); ++r) {
        const double rh = ys[r + 1] - ys[r];
        for (size_t c = 0; c < rows[r].cells.size() && c < widths.size(); ++c) {
            const Cell &cell = rows[r].cells[c];
            if (cell.covered)
                continue;
            const CellStyle &style = table.styles()[size_t(cell.style)];
            const double inner = cell_width(table, c, cell) - style.pad_left - style.pad_right;
            // A plain text is wrapped into a block list so that both kinds of cell are measured
            // alike. It needs a name of its own because `content` below refers to it without
            // copying.
            const Blocks text_blocks = cell.content.empty() ? Blocks{Block(text_paragraph(cell, style))} : Blocks();
            const Blocks &content = cell.content.empty() ? text_blocks : cell.content;
            const double measure_width = cell.content.empty() && !style.wrap ? 1e9 : inner;
            const double ch = blocks_height(content, measure_width);
            // Top alignment unless changed below. In a row 40 high with paddings of 4 and content
            // of 12, the middle starts at 4 + (40 - 8 - 12) / 2 = 14 and the bottom at 40 - 4 - 12
            // = 24.
            double cy = ys[r] + style.pad_top;
            if (style.valign == CellStyle::VAlign::Bottom)
                cy = ys[r] + rh - style.pad_bottom - ch;
            else if (style.valign == CellStyle::VAlign::Middle)
                cy = ys[r] + style.pad_top + (rh - style.pad_top - style.pad_bottom - ch) / 2;
            if (cell.content.empty() && !style.wrap) {
                // Unwrapped text aligns within the padded width, not the measuring one.
                Paragraph p = text_paragraph(cell, style);
                draw_paragraph_lines(p, paragraph_lines(p, 1e9), xs[c] + style.pad_left, cy, inner);
            } else {
                draw_blocks(content, xs[c] + style.pad_left, cy, inner);
            }
        }
    }

    for (size_t r = 0; r < rows.size(); ++r) {
        const RowLine &line = rows[r].line_above;
        // The width is checked because Qt draws a pen of width 0 as a thin line, not as nothing.
        if (!line.color.isValid() || line.width <= 0)
            continue;
        QPen pen(line.color);
        pen.setWidthF(line.width * s);
        m_painter->setPen(pen);
        m_painter->drawLine(QPointF(xs.front() * s, ys[r] * s), QPointF(xs.back() * s, ys[r] * s));
    }
    if (table.grid().width > 0 && table.grid().color.isValid()) {
        QPen pen(table.grid().color);
        pen.setWidthF(table.grid().width * s);
        m_painter->setPen(pen);
        m_painter->setBrush(Qt::NoBrush);
        // Uses every edge, the outer ones included, so the grid also frames the table.
        for (double gy : ys)
            m_painter->drawLine(QPointF(xs.front() * s, gy * s), QPointF(xs.back() * s, gy * s));
        for (double gx : xs)
            m_painter->drawLine(QPointF(gx * s, ys.front() * s), QPointF(gx * s, ys.back() * s));
    }
    if (box.outline.isValid() && box.outline_width > 0) {
        QPen pen(box.outline);
        pen.setWidthF(box.outline_width * s);
        m_painter->setPen(pen);
        // drawPath() fills with the current brush as well as stroking, so a brush left set would
        // cover the finished table.
        m_painter->setBrush(Qt::NoBrush);
        m_painter->drawPath(outline);
    }
}

} // namespace exports::pdf
