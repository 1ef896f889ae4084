/*
 * Judges whether the texts of a drawn page can be read and belong to what they stand by, working
 * purely from the canvas records. check_page() finds the frame, title block and panel, turns text
 * records into labels, tests each label against the others and against the drawn lines and
 * circles, then hands the report on to the checks for expected values, bores, grooves, depths and
 * dimensions. Faults are kept as indexes into the report's labels, so that list must not be
 * reordered once testing starts. check_item() draws one item from JSON and runs the same check
 * with expectations taken from its plan.
 */
#include "label_check.h"
#include "label_check_parts.h"

#include "base/drawing/plano_taller.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace label_check {

using namespace detail;

namespace {

// The box may be turned, so its corners are tested rather than its bounds; a rectangle is convex,
// so four corners inside mean the whole box is. A corner exactly on the widened edge counts as
// inside.
bool inside(const InkBox &box, const QRectF &rect, double tolerance)
{
    const QRectF r = rect.adjusted(-tolerance, -tolerance, tolerance, tolerance);
    for (const QPointF &p : box.corners())
        if (p.x() < r.left() || p.x() > r.right() || p.y() < r.top() || p.y() > r.bottom())
            return false;
    return true;
}

QString quoted(const Label &l)
{
    return QStringLiteral("\"%1\" (%2)").arg(l.text, kind_name(l.kind));
}

struct Circle
{
    QPointF centre;
    double r = 0;
};

} // namespace

// Counts findings, not labels: one label in three lists adds three. A new list must be added both
// here and in describe(), or the count and the text no longer agree.
int PageReport::fault_count() const
{
    return int(overlaps.size() + side_by_side.size() + too_close.size() + outside_frame.size() + over_title_block.size()
               + outside_cell.size() + on_outline.size() + on_contour.size() + near_circle.size() + far_from_bore.size()
               + other_feature.size() + on_line.size() + crossed.size() + extension_crossed.size() + unregistered.size()
               + (register_missing ? 1 : 0) + missing.size() + miscounted.size() + unlocated.size()
               + grooves_unlocated.size() + depth_astray.size() + dimensions_close.size() + stretch_astray.size()
               + crowded_field.size());
}

// Gives one line per finding, so the text is empty exactly when fault_count() is 0. The stored
// indexes are looked up in `labels`, which must still be the list they were made from.
QString PageReport::describe() const
{
    QStringList lines;
    const auto pairs = [&](const char *what, const std::vector<std::pair<int, int>> &list) {
        for (const auto &[a, b] : list)
            lines << QLatin1String(what)
                    + QStringLiteral(": %1 and %2").arg(quoted(labels[size_t(a)]), quoted(labels[size_t(b)]));
    };
    const auto singles = [&](const char *what, const std::vector<int> &list) {
        for (int i : list)
            lines << QLatin1String(what) + QStringLiteral(": ") + quoted(labels[size_t(i)]);
    };
    const auto texts = [&](const char *what, const QStringList &list) {
        for (const QString &m : list)
            lines << QLatin1String(what) + QStringLiteral(": ") + m;
    };
    pairs("over each other", overlaps);
    pairs("side by side closer than a character", side_by_side);
    pairs("under 0.8 mm apart", too_close);
    singles("outside the frame", outside_frame);
    singles("over the title block", over_title_block);
    singles("past its title-block cell", outside_cell);
    singles("on the panel outline", on_outline);
    singles("on a contour", on_contour);
    singles("under 0.8 mm from another bore's circle", near_circle);
    singles("far from every bore of its diameter", far_from_bore);
    singles("nearer another bore than its own", other_feature);
    singles("a drawn line through", on_line);
    singles("a dimension line or tick through", crossed);
    singles("an extension line through", extension_crossed);
    singles("not in the register", unregistered);
    if (register_missing)
        lines << QStringLiteral("no register handed over");
    texts("missing", missing);
    texts("miscounted", miscounted);
    texts("not located", unlocated);
    texts("cut-out not located", grooves_unlocated);
    singles("nearer another pocket than its own", depth_astray);
    pairs("dimension texts closer than a character", dimensions_close);
    singles("not alone in its own stretch of the chain", stretch_astray);
    singles("other ink within 1.5 mm", crowded_field);
    return lines.join(QLatin1Char('\n'));
}

std::map<QString, int> PageReport::pairs_by_kind() const
{
    std::map<QString, int> out;
    for (const auto &[a, b] : overlaps) {
        // The two names are put in order first, so a pair found as A over B and one found as B
        // over A add to the same key.
        QString ka = kind_name(labels[size_t(a)].kind), kb = kind_name(labels[size_t(b)].kind);
        if (kb < ka)
            std::swap(ka, kb);
        ++out[ka + QStringLiteral("–") + kb];
    }
    return out;
}

PageReport check_page(std::span<const CanvasRecord> records, const std::vector<ExpectedValue> &expected,
                      const Options &options)
{
    // Only the values are filled in; the other members of Wanted keep their defaults.
    Wanted wanted;
    wanted.values = expected;
    return check_page(records, wanted, options);
}

PageReport check_page(std::span<const CanvasRecord> records, const Wanted &wanted, const Options &options)
{
    PageReport report;
    report.frame = find_frame(records);
    // Holds the block's rectangle and the index of the record that drew it; the index later
    // separates texts drawn after the block from earlier ones at the same place.
    const auto block = find_title_block(records, report.frame);
    if (block)
        report.title_block = block->first;
    report.panel = find_panel(records);
    const std::vector<QRectF> cells =
        report.title_block ? find_cells(records, *report.title_block) : std::vector<QRectF>{};
    std::set<size_t> not_contours; // the frame, the title block and the panel outline
    std::vector<Circle> circles;
    for (size_t i = 0; i < records.size(); ++i) {
        const CanvasRecord &r = records[i];
        // The found rectangles are matched back to their records by exact equality. A filled
        // rectangle of the frame's size is not taken for the frame, and the panel also needs its
        // 1.5 stroke, so other rectangles stay among the contours.
        if (r.op == Op::Rect && r.angle == 0
            && ((report.frame && rect_of(r) == *report.frame && !r.fill) || (block && i == block->second)
                || (report.panel && r.line_width == 1.5 && rect_of(r) == *report.panel)))
            not_contours.insert(i);
        if (r.op == Op::Circle)
            circles.push_back({r.points[0], std::abs(r.r)});
        // Blank texts leave no ink and get no label, so label numbers and record numbers drift
        // apart: with records rect, text, blank, text the labels 0 and 1 point to records 1 and 3.
        // Label::record keeps the way back to the font size and anchor.
        if (r.op != Op::Text || r.text.trimmed().isEmpty())
            continue;
        const bool title = block && i > block->second && block->first.contains(r.points[0]);
        Label l{int(i), r.text, classify(r, title), ink_box(r)};
        if (!l.box.local.isEmpty())
            report.labels.push_back(std::move(l));
    }

    const double tol = options.tolerance;
    const auto marks = dimension_marks(records);
    const auto extensions = extension_lines(records);
    const auto contours = contour_bands(records, not_contours);
    const auto other_lines = plain_lines(records, block ? std::optional<QRectF>(block->first) : std::nullopt);
    // Runs parallel to report.labels, one bounding box per label, so the pair loop can reject
    // distant pairs before the costlier tests on turned boxes.
    std::vector<QRectF> bounds;
    bounds.reserve(report.labels.size());
    for (const Label &l : report.labels)
        bounds.push_back(l.box.bounds());
    // The widest gap looked for: a character of the page's largest text.
    double largest = 0;
    for (const Label &l : report.labels)
        largest = std::max(largest, records[size_t(l.record)].font_size);
    // Pairs whose bounding boxes lie farther apart than this are skipped untested. With
    // character_em 0.5 and a largest font of 12, a character counts as 6, and the reach is 6
    // unless a fixed gap is larger.
    const double reach = std::max({options.side_gap, options.clearance, options.character_em * largest});
    for (size_t i = 0; i < report.labels.size(); ++i) {
        const Label &a = report.labels[i];
        const auto ca = a.box.corners();
        const QRectF near_a = bounds[i].adjusted(-reach, -reach, reach, reach);
        // Starting at i + 1 tests each pair once and never a label against itself.
        for (size_t j = i + 1; j < report.labels.size(); ++j) {
            const Label &b = report.labels[j];
            if (!near_a.intersects(bounds[j]))
                continue; // farther apart than any gap asked for
            // The larger font of the two sets the gap, so a small text beside a large one needs
            // the large one's spacing.
            const double character = options.character_em
                * std::max(records[size_t(a.record)].font_size, records[size_t(b.record)].font_size);
            // The tests go from worst to mildest and stop at the first hit, so a pair lands in one
            // list at most. Texts that run together within line_gap count as overlapping even
            // without shared ink. Two title-block texts are excused from the clearance test only.
            if (overlap(a.box, b.box, tol) || run_together(a.box, b.box, options.line_gap))
                report.overlaps.emplace_back(int(i), int(j));
            else if (run_together(a.box, b.box, std::max(options.side_gap, character) - tol))
                report.side_by_side.emplace_back(int(i), int(j));
            else if ((a.kind != Kind::TitleBlock || b.kind != Kind::TitleBlock)
                     && distance(ca, b.box.corners()) < options.clearance - tol)
                report.too_close.emplace_back(int(i), int(j));
        }
        if (report.frame && !inside(a.box, *report.frame, tol))
            report.outside_frame.push_back(int(i));
        // Title-block texts stop here, after the pair and frame tests: the rest concerns the
        // drawing area. The cell is the one holding the text's anchor; if no cell holds it,
        // nothing is reported.
        if (a.kind == Kind::TitleBlock) {
            const QPointF at = records[size_t(a.record)].points[0];
            const auto cell = std::find_if(cells.begin(), cells.end(), [&](const QRectF &c) { return c.contains(at); });
            if (cell != cells.end() && !inside(a.box, *cell, tol))
                report.outside_cell.push_back(int(i));
            continue;
        }
        // Penetration is a depth, so a label may reach up to `tol` into the block before it
        // counts.
        if (report.title_block && penetration(ca, rect_corners(*report.title_block)) > tol)
            report.over_title_block.push_back(int(i));
        if (report.panel) {
            // A label on a panel corner can hit two bands; the break records it once.
            for (const QRectF &band : outline_bands(*report.panel, 1.5))
                if (penetration(ca, rect_corners(band)) > tol) {
                    report.on_outline.push_back(int(i));
                    break;
                }
        }
        if (touches(a, contours, tol))
            report.on_contour.push_back(int(i));
        // A bore label's own circle is the nearest one; every other keeps its distance.
        std::vector<double> gaps;
        gaps.reserve(circles.size());
        for (const Circle &c : circles)
            gaps.push_back(distance_to_circle(ca, c.centre, c.r));
        // Only one circle is excused. Gaps of 0.5 and 9 become infinity and 9, so just the second
        // is tested; of two equally near circles the other still counts.
        if (a.kind == Kind::Bore && !gaps.empty())
            *std::min_element(gaps.begin(), gaps.end()) = INFINITY;
        if (std::any_of(gaps.begin(), gaps.end(), [&](double g) { return g < options.clearance - tol; }))
            report.near_circle.push_back(int(i));
        // Without a positive scale a diameter in mm cannot be compared with drawn radii, so the
        // ownership test is left out.
        if (a.kind == Kind::Bore && wanted.points_per_mm > 0) {
            // "Ø5", "Ø5 ×23" and "Ø5 P=12mm" stand by a circle of radius 2.5 mm on the plan's
            // scale, unless such a bore lies beyond the frame (its label is kept inside);
            // nearer one of those than any other circle, or joined to one by a leader.
            const double r = bore_diameter(a.text) / 2 * wanted.points_per_mm;
            // The slack is 0.05 mm on the plan's scale plus 0.01. At 0.5 points per mm, "Ø5" gives
            // a radius of 1.25 and accepts 1.215 to 1.285.
            const auto its_own = [&](const Circle &c) {
                return std::abs(c.r - r) <= 0.05 * wanted.points_per_mm + 0.01;
            };
            bool by_its_bore = false, own_outside = false, led = false;
            // Infinity stands for no such circle: a label whose page has no circle of another size
            // is never found nearer to one.
            double own = INFINITY, other = INFINITY;
            for (const Circle &c : circles) {
                const double d = distance_to_circle(ca, c.centre, c.r);
                if (!its_own(c)) {
                    other = std::min(other, d);
                    continue;
                }
                own = std::min(own, d);
                // Once one matching bore lies beyond the frame this stays true, and it satisfies
                // by_its_bore whatever the distance.
                own_outside = own_outside || (report.frame && !report.frame->contains(c.centre));
                by_its_bore = by_its_bore || d <= options.label_reach || own_outside;
                led = led || leads_to(records, ca, c.centre, c.r);
            }
            // A leader settles both questions. Otherwise a label out of reach of its bores is far
            // from them, and one within reach must be strictly nearer its own: at 4 from both
            // kinds it is reported as the other's.
            if (!by_its_bore && !led)
                report.far_from_bore.push_back(int(i));
            else if (!(own < other) && !led && !own_outside)
                report.other_feature.push_back(int(i));
        }
        if (touches(a, other_lines, tol))
            report.on_line.push_back(int(i));
        if (std::any_of(marks.begin(), marks.end(), [&](const auto &m) { return penetration(ca, m) > tol; }))
            report.crossed.push_back(int(i));
        if (touches(a, extensions, tol))
            report.extension_crossed.push_back(int(i));
    }
    // From here on the checks receive the report with all its labels collected, which is why they
    // follow the loop.
    if (!wanted.values.empty())
        look_for_values(report, wanted.values);
    locate_bores(report, wanted.bores);
    locate_grooves(report, wanted.grooves);
    tie_depths(report, records, wanted.pockets);
    dimensions_apart(report, records, options);
    chain_stretches(report, records);
    if (options.check_fields)
        check_fields(report, records, options.field);
    // A register that was handed over but is empty is still compared; one that is absent is a
    // finding only if the caller requires it.
    if (wanted.registered)
        compare_register(report, records, *wanted.registered, options);
    else
        report.register_missing = wanted.register_required;
    return report;
}

std::vector<std::span<const CanvasRecord>> split_pages(const std::vector<CanvasRecord> &records)
{
    std::vector<std::span<const CanvasRecord>> pages;
    size_t start = 0;
    // Runs one step past the last record so that the final page is closed too. Page, Text, Text,
    // Page, Text gives the ranges 0 to 2 and 3 to 4. A Page record opens its page, and one at
    // index 0 does not leave an empty page before it. The spans view `records`, which must outlive
    // them unchanged.
    for (size_t i = 0; i <= records.size(); ++i) {
        if (i == records.size() || (records[i].op == Op::Page && i > 0)) {
            if (i > start)
                pages.emplace_back(records.data() + start, i - start);
            start = i;
        }
    }
    return pages;
}

namespace {

// Draws the page and takes the register's texts, every one the page drew.
VoidResult draw_registered(drawing::PageCanvas &c, const Json &datos, const QString &id, const QString &etiq,
                           Wanted &wanted)
{
    // The register is stored even when drawing fails, so check_page() then compares whatever texts
    // were handed over instead of treating the register as absent.
    std::vector<drawing::RecordedText> recorded;
    const VoidResult drawn = drawing::dibujar_plano_en_canvas(c, datos, id, etiq, &recorded);
    std::vector<RegisteredText> texts;
    texts.reserve(recorded.size());
    for (const drawing::RecordedText &t : recorded)
        texts.push_back({t.text, t.anchor, t.angle, t.font, t.size, t.centred});
    wanted.registered = std::move(texts);
    return drawn;
}

} // namespace

PageReport check_item(const Json &item, QString *error, const Options &options)
{
    // A missing or null key yields the fallback; a value that is not a string is written as JSON,
    // so the number 12 becomes "12".
    const auto text = [&](const char *key, const char *fallback) {
        const auto it = item.find(key);
        if (it == item.end() || it->is_null())
            return QString::fromUtf8(fallback);
        return QString::fromStdString(it->is_string() ? it->get<std::string>() : it->dump());
    };
    static const Json nothing;
    const auto datos = item.find("datos_plano");
    // Both branches are existing objects, so the plan is referred to without a copy; an item
    // without one is drawn from a null value.
    const Json &plano = datos == item.end() ? nothing : *datos;
    drawing::RecordingCanvas canvas;
    canvas.begin_page();
    Wanted wanted;
    // The expectations come from the plan's data, not from the drawing, so a value the drawing
    // left out can be noticed.
    wanted.values = expected_values(plano);
    wanted.bores = bores_to_locate(plano);
    wanted.grooves = grooves_to_locate(plano);
    wanted.pockets = side_pockets(plano);
    wanted.register_required = true;
    wanted.points_per_mm = plan_scale(plano);
    const VoidResult drawn = draw_registered(canvas, plano, text("id_mecanizado", "S/D"), text("etiq", ""), wanted);
    // A failed drawing does not end the check: the error goes to the caller, and the records made
    // so far are still judged. On success the string is emptied, so an old message does not
    // linger.
    if (error)
        *error = drawn.ok() ? QString() : drawn.error();
    return check_page(canvas.records(), wanted, options);
}

} // namespace label_check
