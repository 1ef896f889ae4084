#pragma once
// A small flowing-document writer over QPainter on a paged device (QPdfWriter):
// paragraphs of styled runs that wrap, vertical spaces, and tables with fixed
// column widths, cell spans, header rows repeated on every page, rows that
// never split and wrapped cells. All lengths are in points (1/72 in); the
// origin is the page's top-left corner. Texts are drawn as given, never read
// as markup. Used on one thread at a time.
//
// Blocks (add_block) add nesting: cells that hold blocks (paragraphs,
// spaces, tables), cell backgrounds and vertical alignment, fixed row
// heights, a line above a row, a table box with fill, outline and rounded
// corners, groups kept together on one page, and a callback at the start of
// every page. A block that does not fit splits where it can: a paragraph
// between lines, a table between rows, a row of block cells inside its cells'
// blocks; a group taller than a whole page starts on a new page and splits
// like its blocks.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace exports::pdf {

constexpr double mm_to_pt(double mm)
{
    return mm * 72.0 / 25.4;
}

struct TextRun
{
    QString text;
    QFont font;
    QColor color = QColor(); // invalid: the paragraph's colour
};

// One paragraph: explicit lines (line breaks), each a list of runs that
// wraps at blanks inside the frame width. Every line is `leading` high; the
// first baseline stands one font size below the paragraph's top.
struct Paragraph
{
    std::vector<std::vector<TextRun>> lines;
    double leading = 12;
    QColor color = Qt::black;
    Qt::AlignmentFlag align = Qt::AlignLeft;
    double space_after = 0;
};

struct CellStyle
{
    QFont font;
    QColor text_color = Qt::black;
    QColor background; // invalid: none (the row's background shows)
    Qt::AlignmentFlag align = Qt::AlignHCenter;
    double pad_top = 3, pad_bottom = 3, pad_left = 6, pad_right = 6;
    double leading = 8.4;
    // Where a cell's content stands between its top and bottom padding.
    enum class VAlign { Top, Middle, Bottom };
    VAlign valign = VAlign::Middle;
    bool wrap = false; // a paragraph wrapping inside its column
    // A text that does not fit its cell on one line (the cell's width less
    // at most 1.5 pt on each side) wraps at blanks over as many lines as it
    // needs, 1.2 times the size apart, and the row grows; a word wider than
    // that room draws the whole cell smaller, in 0.1 pt steps down to this
    // size, and a word still too wide there breaks between characters.
    // Nothing is cut. 0: one line at the style's size whatever its width.
    double min_font_size = 0;
};

struct Block;
using Blocks = std::vector<Block>;

struct Cell
{
    QString text;
    int style = 0; // index into the table's styles
    int row_span = 1;
    int col_span = 1;
    bool covered = false; // lies under another cell's span: not drawn
    Blocks content = {}; // blocks (add_block only); then `text` is unused
};

struct RowLine
{
    QColor color; // invalid: no line
    double width = 0;
};

struct Row
{
    std::vector<Cell> cells; // one per column
    QColor background = QColor(); // invalid: none
    double fixed_height = 0; // 0: as tall as its content (add_block only)
    double min_height = 0; // with no fixed height: at least this tall (add_block only)
    RowLine line_above = {}; // across the whole row, along its top (add_block only)
};

// A table's own box (add_block only): a fill under every cell and an outline
// around the whole table, both with rounded corners when radius > 0.
struct TableBox
{
    QColor fill; // invalid: none
    QColor outline; // invalid: none
    double outline_width = 0;
    double radius = 0;
};

struct TableGrid
{
    QColor color = Qt::black;
    double width = 0.5;
};

class Table
{
public:
    Table(std::vector<double> col_widths, std::vector<CellStyle> styles, TableGrid grid);

    void add_header_row(Row row) { m_header.push_back(std::move(row)); }
    void add_row(Row row) { m_rows.push_back(std::move(row)); }
    void set_box(TableBox box) { m_box = box; }
    const TableBox &box() const { return m_box; }
    // The same table with other body rows (the parts of a split).
    Table with_rows(std::vector<Row> rows) const;

    const std::vector<double> &col_widths() const { return m_widths; }
    double width() const;
    const std::vector<CellStyle> &styles() const { return m_styles; }
    const TableGrid &grid() const { return m_grid; }
    const std::vector<Row> &header() const { return m_header; }
    const std::vector<Row> &rows() const { return m_rows; }

private:
    std::vector<double> m_widths;
    std::vector<CellStyle> m_styles;
    TableGrid m_grid;
    TableBox m_box;
    std::vector<Row> m_header;
    std::vector<Row> m_rows;
};

struct Space
{
    double height = 0;
};

// An image drawn at a size in points, at the top left of its place.
struct Image
{
    QImage image;
    double width = 0, height = 0;
};

// Blocks placed on one page when they fit together.
struct KeepTogether
{
    Blocks blocks;
};

struct Block
{
    std::variant<Paragraph, Space, std::shared_ptr<const Table>, KeepTogether, Image> item;

    Block(Paragraph p) : item(std::move(p)) {}
    Block(Space s) : item(s) {}
    Block(Table t) : item(std::make_shared<const Table>(std::move(t))) {}
    Block(std::shared_ptr<const Table> t) : item(std::move(t)) {}
    Block(KeepTogether k) : item(std::move(k)) {}
    Block(Image i) : item(std::move(i)) {}
};

struct PageFrame
{
    double width = 0, height = 0; // the page
    double left = 0, right = 0, top = 0, bottom = 0; // margins
    // Inner padding of the text area: blocks start this far below the top
    // margin and end this far above the bottom one; a paragraph in the flow
    // keeps it on both sides. Tables are centred on the unpadded area.
    double padding = 0;
};

// Drawn at the start of every page, before anything else: the painter (in
// device units; `scale` device units per point) and the 1-based page number.
using PageCallback = std::function<void(QPainter &painter, double scale, int page)>;

// Lays out and paints onto `device` (already set to its page size), which
// must outlive the writer. Starts on the first page.
class FlowWriter
{
public:
    FlowWriter(QPagedPaintDevice *device, PageFrame frame);
    ~FlowWriter();
    FlowWriter(const FlowWriter &) = delete;
    FlowWriter &operator=(const FlowWriter &) = delete;

    bool is_active() const;
    // Set before the first block: it is called for the current page at once.
    void set_page_callback(PageCallback callback);
    void add_block(const Block &block);
    void add_paragraph(const Paragraph &paragraph);
    void add_space(double height);
    void add_table(const Table &table);
    // Ends painting; false when the device reported a failure.
    bool finish();

    int page_count() const { return m_pages; }
    int clipped_rows() const { return m_clipped_rows; }

private:
    struct Metrics;
    struct CellLayout;
    struct RowLayout;
    struct Split;

    double frame_width() const { return m_frame.width - m_frame.left - m_frame.right; }
    double body_top() const { return m_frame.top + m_frame.padding; }
    double body_bottom() const { return m_frame.height - m_frame.bottom - m_frame.padding; }
    // Blocks: measures, splits and drawing (pdf_blocks.cpp).
    std::vector<std::vector<TextRun>> paragraph_lines(const Paragraph &paragraph, double width);
    double block_height(const Block &block, double width);
    double blocks_height(const Blocks &blocks, double width);
    double cell_width(const Table &table, size_t column, const Cell &cell) const;
    double row_height(const Table &table, const Row &row);
    Split split_block(const Block &block, double width, double room, bool split_rows);
    Split split_blocks(const Blocks &blocks, double width, double room);
    std::optional<std::pair<Row, Row>> split_row(const Table &table, const Row &row, double room);
    void flow_block(const Block &block);
    void flow_paragraph(const Paragraph &paragraph);
    void flow_table(const Table &table);
    void draw_paragraph_lines(const Paragraph &paragraph, const std::vector<std::vector<TextRun>> &lines, double x,
                              double y, double width);
    double draw_block(const Block &block, double x, double y, double width);
    void draw_blocks(const Blocks &blocks, double x, double y, double width);
    void draw_table(const Table &table, double x, double y);
    void start_page();
    void new_page();
    Metrics &metrics(const QFont &font);
    std::vector<QString> wrap_text(const QString &text, const QFont &font, double width);
    size_t fit_clusters(const QString &text, const std::vector<qsizetype> &bounds, size_t first, Metrics &m,
                        double width, const QString &suffix = QString());
    std::vector<QString> break_word(const QString &word, Metrics &m, double width);
    QString clip_with_ellipsis(const QString &text, Metrics &m, double width);
    void fit_to_cell(CellLayout &cell, const CellStyle &style, const QString &text, double cell_width);
    std::vector<std::vector<TextRun>> wrap_runs(const std::vector<TextRun> &runs, double width);
    double run_width(const std::vector<TextRun> &runs);
    RowLayout layout_row(const Table &table, const Row &row, bool header);
    void clip_row(const Table &table, const Row &row, RowLayout &layout, double max_height);
    void draw_rows(const Table &table, const std::vector<const Row *> &rows, std::vector<RowLayout> &layouts,
                   double top);
    void draw_text(double x, double baseline, const QString &text, const QFont &font, const QColor &color);

    QPagedPaintDevice *m_device;
    PageFrame m_frame;
    std::unique_ptr<QPainter> m_painter;
    double m_scale = 1; // device units per point
    double m_y = 0; // cursor, points from the page top
    bool m_page_fresh = true;
    int m_pages = 1;
    int m_clipped_rows = 0;
    PageCallback m_page_callback;
    std::vector<std::pair<QFont, std::unique_ptr<Metrics>>> m_metrics;
};

} // namespace exports::pdf
