#pragma once
// The parts the page check is built from, shared by its files: the geometry
// of ink boxes and the register's texts (label_check_texts.cpp), the page's
// lines and rectangles (label_check_lines.cpp), and the values and bores a
// page must show (label_check_values.cpp). check_page (label_check.cpp) puts
// them together. Each is described where it is defined.
#include "label_check.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <array>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

namespace label_check::detail {

using Op = CanvasRecord::Op;

// Ink boxes and texts.
QPointF turn(QPointF p, double degrees);
std::array<QPointF, 4> rect_corners(const QRectF &r);
double penetration(const std::array<QPointF, 4> &a, const std::array<QPointF, 4> &b);
void compare_register(PageReport &report, std::span<const CanvasRecord> records,
                      const std::vector<RegisteredText> &registered, const Options &options);

// The page's lines and rectangles.
struct Band
{
    std::array<QPointF, 4> corners;
    QRectF bounds;
};

bool near(double a, double b, double tol = 0.5);
QRectF rect_of(const CanvasRecord &r);
std::optional<QRectF> find_frame(std::span<const CanvasRecord> records);
std::optional<std::pair<QRectF, size_t>> find_title_block(std::span<const CanvasRecord> records,
                                                          const std::optional<QRectF> &frame);
std::optional<QRectF> find_panel(std::span<const CanvasRecord> records);
std::vector<QRectF> find_cells(std::span<const CanvasRecord> records, const QRectF &block);
std::vector<QRectF> outline_bands(const QRectF &r, double width);
std::vector<std::array<QPointF, 4>> dimension_marks(std::span<const CanvasRecord> records);
double distance(const std::array<QPointF, 4> &a, const std::array<QPointF, 4> &b);
double distance_to_circle(const std::array<QPointF, 4> &box, QPointF centre, double r);
std::vector<Band> contour_bands(std::span<const CanvasRecord> records, const std::set<size_t> &skip);
std::vector<Band> extension_lines(std::span<const CanvasRecord> records);
bool touches(const Label &l, const std::vector<Band> &bands, double tol);
// The page's straight lines that are neither dimension marks nor extension
// lines (centre lines, guides, leaders), the title block's left out.
std::vector<Band> plain_lines(std::span<const CanvasRecord> records, const std::optional<QRectF> &title_block);
// Whether a line runs from the rim of the circle (centre, r) to within
// 2 mm of the box: a leader joining a label to its bore (it ends short of
// the label, out of the label's field).
bool leads_to(std::span<const CanvasRecord> records, const std::array<QPointF, 4> &box, QPointF centre, double r);
// The diameter a bore label prints: 5 for "Ø5", "Ø5 ×23" and "Ø5 P=12mm".
double bore_diameter(const QString &text);

// Values and bores.
QString printed(double value);
void look_for_values(PageReport &report, const std::vector<ExpectedValue> &expected);
void locate_bores(PageReport &report, const std::vector<BoreCentre> &bores);
// Cut-outs and side-view depths.
void locate_grooves(PageReport &report, const std::vector<GrooveStrip> &grooves);
void tie_depths(PageReport &report, std::span<const CanvasRecord> records, const std::vector<SidePocket> &pockets);
// Dimension texts run together, and chains (label_check_dimensions.cpp).
void dimensions_apart(PageReport &report, std::span<const CanvasRecord> records, const Options &options);
void chain_stretches(PageReport &report, std::span<const CanvasRecord> records);
// Bore and radius labels with other ink within `gap` of their ink box (label_check_field.cpp).
void check_fields(PageReport &report, std::span<const CanvasRecord> records, double gap);

} // namespace label_check::detail
