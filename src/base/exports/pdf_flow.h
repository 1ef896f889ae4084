#pragma once
// A small flowing-document writer over QPainter on a paged device (QPdfWriter):
// paragraphs of styled runs that wrap, vertical spaces, and tables with fixed
// column widths, cell spans, header rows repeated on every page, rows that
// never split and wrapped cells. All lengths are in points (1/72 in); the
// origin is the page's top-left corner. Texts are drawn as given, never read
// as markup. Used on one thread at a time.
#include <QColor>
#include <QFont>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QString>

#include <memory>
#include <vector>

namespace exports::pdf {

constexpr double mm_to_pt(double mm) { return mm * 72.0 / 25.4; }

struct TextRun
{
    QString text;
    QFont font;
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
    QColor background;            // invalid: none (the row's background shows)
    Qt::AlignmentFlag align = Qt::AlignHCenter;
    double pad_top = 3, pad_bottom = 3, pad_left = 6, pad_right = 6;
    double leading = 8.4;
    bool wrap = false;            // a paragraph wrapping inside its column
    // A single-line text wider than its cell is drawn smaller, down to this
    // size, then cut with "…". 0: drawn at the style's size whatever its width.
    double min_font_size = 0;
};

struct Cell
{
    QString text;
    int style = 0;                // index into the table's styles
    int row_span = 1;
    int col_span = 1;
    bool covered = false;         // lies under another cell's span: not drawn
};

struct Row
{
    std::vector<Cell> cells;      // one per column
    QColor background;            // invalid: none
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
    std::vector<Row> m_header;
    std::vector<Row> m_rows;
};

struct PageFrame
{
    double width = 0, height = 0;                  // the page
    double left = 0, right = 0, top = 0, bottom = 0;  // margins
};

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

    double frame_width() const { return m_frame.width - m_frame.left - m_frame.right; }
    double body_bottom() const { return m_frame.height - m_frame.bottom; }
    void new_page();
    Metrics &metrics(const QFont &font);
    std::vector<QString> wrap_text(const QString &text, const QFont &font, double width);
    size_t fit_clusters(const QString &text, const std::vector<qsizetype> &bounds, size_t first, Metrics &m,
                        double width, const QString &suffix = QString());
    std::vector<QString> break_word(const QString &word, Metrics &m, double width);
    QString clip_with_ellipsis(const QString &text, Metrics &m, double width);
    void fit_to_cell(CellLayout &cell, const CellStyle &style, double cell_width);
    std::vector<std::vector<TextRun>> wrap_runs(const std::vector<TextRun> &runs, double width);
    double run_width(const std::vector<TextRun> &runs);
    RowLayout layout_row(const Table &table, const Row &row, bool header);
    void clip_row(const Table &table, const Row &row, RowLayout &layout, double max_height);
    void draw_rows(const Table &table, const std::vector<const Row *> &rows,
                   std::vector<RowLayout> &layouts, double top);
    void draw_text(double x, double baseline, const QString &text, const QFont &font, const QColor &color);

    QPagedPaintDevice *m_device;
    PageFrame m_frame;
    std::unique_ptr<QPainter> m_painter;
    double m_scale = 1;     // device units per point
    double m_y = 0;         // cursor, points from the page top
    bool m_page_fresh = true;
    int m_pages = 1;
    int m_clipped_rows = 0;
    std::vector<std::pair<QFont, std::unique_ptr<Metrics>>> m_metrics;
};

} // namespace exports::pdf
