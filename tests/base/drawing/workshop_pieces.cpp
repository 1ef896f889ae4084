/*
 * Builds sample furniture panels as JSON drawing data for tests of the drawing. Some kinds are put
 * together directly from bores and routed paths; others are written as CIX program text by
 * CixProgram and passed through enrich_pieza_from_cix, so their data has the reader's own form.
 * The shape builders take sizes as parameters, and both the fixed list in named() and the seeded
 * random_piece() call them, so changing a builder changes both sets. piece() then wraps the data
 * with its code and label. fixtures() takes another path: it searches JSON files on disk and
 * collect() picks out the pieces they hold.
 */
#include "workshop_pieces.h"

#include "base/cutlist/cix_reader.h"
#include "base/cutlist/pieza.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace workshop_pieces {
namespace {

// A bore in panel mm. The position is not held to the panel, which drills_near_edges relies on to
// put one outside it.
Json drill(double x, double y, double dia, double dp)
{
    return {{"x", x}, {"y", y}, {"dia", dia}, {"dp", dp}};
}

// One step of a "paths" list: a start or a straight line. Arcs also need a centre and a direction,
// so the functions that use them build their own.
Json cmd(const char *type, double x, double y)
{
    return {{"type", type}, {"x", x}, {"y", y}};
}

// A straight routed groove from (x0, y0) to (x1, y1).
Json groove(double x0, double y0, double x1, double y1, double dp)
{
    return {{"dp", dp}, {"paths", Json::array({cmd("start", x0, y0), cmd("line", x1, y1)})}};
}

// The three machining lists are present even when empty, and "corte" starts empty for door() to
// overwrite. The lists are taken by value so that callers can move theirs in.
Json panel(double lpx, double lpy, double lpz, Json taladros, Json rutas = Json::array(), Json cortes = Json::array())
{
    return {{"lpx", lpx},
            {"lpy", lpy},
            {"lpz", lpz},
            {"corte", ""},
            {"cortes", std::move(cortes)},
            {"taladros", std::move(taladros)},
            {"rutas", std::move(rutas)}};
}

// toStdString gives UTF-8, which keeps accents such as the one in "Frente cajón" intact in the
// JSON.
Piece piece(const QString &name, Json datos, const QString &id, const QString &etiq)
{
    return {name,
            Json{{"datos_plano", std::move(datos)}, {"id_mecanizado", id.toStdString()}, {"etiq", etiq.toStdString()}}};
}

// ---- The kinds, with their sizes as parameters ------------------------------

// A cabinet side standing on its front edge: x across the depth, y down the
// height. Shelf pins in rows of `pins` at a 32 mm pitch from `first` on both
// columns 37 mm in; dowels for the top and bottom 9 mm from those edges.
Json cabinet_side(double depth, double height, double first, int pins)
{
    // Nothing checks that the pins fit: the last one lies at first + 32 * (pins - 1), so 23 pins
    // from 324 end at 1028 and the caller must choose a height beyond that.
    Json t = Json::array();
    for (double x : {37.0, depth - 37})
        for (int k = 0; k < pins; ++k)
            t.push_back(drill(x, first + 32 * k, 5, 12));
    // Two rows of three dowels: both pin columns and the middle of the depth, once near the top
    // and once near the bottom.
    for (double y : {9.0, height - 9})
        for (double x : {37.0, depth / 2, depth - 37})
            t.push_back(drill(x, y, 8, 12));
    return panel(depth, height, 18, std::move(t));
}

// A wardrobe side standing on its front edge (x across the depth, y down
// the height), drilled as a cabinet shop drills it: 32 mm shelf-pin rows
// (Ø5 x 12) 37 mm in from both edges, `pins` from `first`; near each corner
// a cam (Ø15 x 13) 41 mm from the end with its Ø8 dowel 32 mm nearer the end
// and the Ø8 bolt hole beside that one, 32 mm farther in; drawer-runner rows
// (Ø5 x 12 at 37, 261 and 293 from the front) at `runners` heights from the
// bottom; an end pin (Ø5 x 10) 9 mm from the top, halfway across.
Json wardrobe_side(double depth, double height, double first, int pins, int runners)
{
    Json t = Json::array();
    for (double x : {37.0, depth - 37})
        for (int k = 0; k < pins; ++k)
            t.push_back(drill(x, first + 32 * k, 5, 12));
    // Both ends share one set of offsets, with s turning them inward. At a height of 2400 the cams
    // lie at 41 and 2359, the dowels at 9 and 2391. The exact test against 0 works because the
    // list holds the literal 0.0.
    for (const double end : {0.0, height}) {
        const double s = end == 0 ? 1 : -1; // from the end inward
        for (const double x : {37.0, depth - 37}) {
            // Turns the bolt hole's 32 mm towards the middle of the depth: on a 580 side the holes
            // fall at 69 beside column 37 and at 511 beside column 543.
            const double in = x < depth / 2 ? 1 : -1;
            t.push_back(drill(x, end + s * 41, 15, 13));
            t.push_back(drill(x, end + s * 9, 8, 12));
            t.push_back(drill(x + in * 32, end + s * 9, 8, 12));
        }
    }
    // y grows downwards, so heights from the bottom are taken off `height`: 2400 gives rows at
    // 2300, 2140 and 1980. With `runners` 0 no row is added, as the kitchen side needs.
    for (int k = 0; k < runners; ++k)
        for (const double x : {37.0, 261.0, 293.0})
            t.push_back(drill(x, height - 100 - 160 * k, 5, 12));
    t.push_back(drill(depth / 2, 9, 5, 10));
    return panel(depth, height, 18, std::move(t));
}

// A door with its hinges spread evenly, the first cup 100 mm from the top and the last 100 mm from
// the bottom. `cup_in` is the distance from the x = 0 edge to the cup centres.
Json door(double width, double height, int hinges, double cup_in)
{
    Json t = Json::array();
    for (int h = 0; h < hinges; ++h) {
        // Three hinges on a 700 door give 100, 350 and 600. The max keeps a single hinge from
        // dividing by zero and leaves it at 100. The product is a double before the division, so
        // no fraction is lost.
        const double y = 100 + (height - 200) * h / std::max(1, hinges - 1);
        t.push_back(drill(cup_in, y, 35, 13));
        // The two screws sit 9.5 mm farther in than the cup centre and 45 mm apart, centred on it.
        t.push_back(drill(cup_in + 9.5, y - 22.5, 8, 10));
        t.push_back(drill(cup_in + 9.5, y + 22.5, 8, 10));
    }
    Json d = panel(width, height, 18, std::move(t));
    // Names the hinge cut on the piece; imported_door makes the same bores without setting it.
    d["corte"] = "Bisagrado";
    return d;
}

// Six bores in one row at y = 150. From 100 at a 6 mm pitch the last is at 130, with 1 mm left
// between the Ø5 holes; at a pitch of 5 their rims touch.
Json six_close_bores(double first, double pitch)
{
    Json t = Json::array();
    for (int k = 0; k < 6; ++k)
        t.push_back(drill(first + pitch * k, 150, 5, 12));
    return panel(600, 400, 18, std::move(t));
}

// Handle bores `near` and `far` mm from each end, halfway up.
Json drawer_front(double width, double height, double near, double far)
{
    // The list runs from left to right as long as `far` is under half the width: 600 wide with 30
    // and 88 gives 30, 88, 512 and 570. The bores are as deep as the 18 mm panel is thick.
    Json t = Json::array();
    for (double x : {near, far, width - far, width - near})
        t.push_back(drill(x, height / 2, 5, 18));
    return panel(width, height, 18, std::move(t));
}

// Two grooves along the whole width, 20 mm from the top and bottom edges; `dp_a` is the depth of
// the top one and `dp_b` of the bottom one.
Json grooved_back(double width, double height, double dp_a, double dp_b)
{
    return panel(width, height, 18, Json::array(),
                 Json::array({groove(0, 20, width, 20, dp_a), groove(0, height - 20, width, height - 20, dp_b)}));
}

// Parallel grooves from y = 50 to y = 350, `pitch` apart in x: five from 100 at 12 mm lie at 100,
// 112, 124, 136 and 148.
Json pockets(int count, double first, double pitch, double dp)
{
    Json r = Json::array();
    for (int k = 0; k < count; ++k)
        r.push_back(groove(first + pitch * k, 50, first + pitch * k, 350, dp));
    return panel(600, 400, 18, Json::array(), std::move(r));
}

// A rounded worktop contour and a rebate `inset` mm inside it with the same
// radius: arcs of one radius about centres `inset` mm apart on each axis.
Json rounded_worktop(double width, double depth, double radius, double inset)
{
    // The outer contour is routed 30 deep, the full thickness, and the inner one 10. With R97.5
    // and an inset of 3 the first corner's centres are (97.5, 97.5) and (100.5, 100.5).
    return panel(width, depth, 30, Json::array(),
                 Json::array({rounded_contour(0, 0, width, depth, radius, 30),
                              rounded_contour(inset, inset, width - inset, depth - inset, radius, 10)}));
}

// Four dowels `in` mm from the top, right, left and bottom edges, then one `outside` mm beyond the
// right edge. On 600 x 400 with 9 and 120 that last one is at (720, 200), on the same height as
// the right-hand dowel.
Json drills_near_edges(double width, double height, double in, double outside)
{
    return panel(
        width, height, 18,
        Json::array({drill(width / 2, in, 8, 12), drill(width - in, height / 2, 8, 12), drill(in, height / 3, 8, 12),
                     drill(width / 3, height - in, 8, 12), drill(width + outside, height / 2, 8, 12)}));
}

// Both dowels share y = 200, so only their distances from the left edge differ.
Json dowels_from_edge(double a, double b)
{
    return panel(600, 400, 18, Json::array({drill(a, 200, 8, 12), drill(b, 200, 8, 12)}));
}

// A 600 x 400 panel with a closed route of ten straight sides (dimensioned
// by its bounding box) and Ø5 drills under the box and beside it.
Json route_with_drills(double box_x, double box_y, double box_w, double box_h,
                       std::vector<std::pair<double, double>> drills)
{
    // The box with a notch in each long side: ten sides.
    const double n = box_w / 5;
    // Twelve corners in walking order, the notches 15 mm deep and a fifth of the box wide. A box
    // 200 wide from x = 200 has them between 280 and 320. They reach inwards, so the bounding box
    // stays box_w by box_h; box_h must be over 30 or the notches would meet.
    const std::vector<std::pair<double, double>> corners{{box_x, box_y},
                                                         {box_x + 2 * n, box_y},
                                                         {box_x + 2 * n, box_y + 15},
                                                         {box_x + 3 * n, box_y + 15},
                                                         {box_x + 3 * n, box_y},
                                                         {box_x + box_w, box_y},
                                                         {box_x + box_w, box_y + box_h},
                                                         {box_x + 3 * n, box_y + box_h},
                                                         {box_x + 3 * n, box_y + box_h - 15},
                                                         {box_x + 2 * n, box_y + box_h - 15},
                                                         {box_x + 2 * n, box_y + box_h},
                                                         {box_x, box_y + box_h}};
    // The first corner is the start, so the loop begins at index 1.
    Json paths = Json::array({cmd("start", corners[0].first, corners[0].second)});
    for (size_t i = 1; i < corners.size(); ++i)
        paths.push_back(cmd("line", corners[i].first, corners[i].second));
    // Closes the route by returning to the first corner; without it the left side would be
    // missing.
    paths.push_back(cmd("line", corners[0].first, corners[0].second));
    Json t = Json::array();
    for (const auto &[x, y] : drills)
        t.push_back(drill(x, y, 5, 12));
    return panel(600, 400, 18, std::move(t), Json::array({Json{{"dp", 10}, {"paths", std::move(paths)}}}));
}

// Slots `length` long and `width` wide with rounded ends, routed 10 deep, `count` side by side.
Json rounded_slots(int count, double length, double width, double first_x, double y)
{
    // The radius is half the width, so each end is a half circle and `length` includes both. A 200
    // x 60 slot at (120, 100) has its straight sides from y = 130 to 270 and its ends reach 100
    // and 300.
    const double r = width / 2;
    // Turning counter-clockwise on the page, each end bulges out of the slot.
    const auto arc = [](double x, double y, double xc, double yc) {
        return Json{{"type", "arc"}, {"x", x}, {"y", y}, {"xc", xc}, {"yc", yc}, {"dir", "dirCCW"}};
    };
    Json rutas = Json::array();
    for (int k = 0; k < count; ++k) {
        // The gap between neighbouring slots is 40 mm whatever their width; 60 mm slots from 120
        // start at 120, 220 and 320.
        const double x = first_x + k * (width + 40);
        rutas.push_back({{"dp", 10},
                         {"paths",
                          Json::array({cmd("start", x, y + r), cmd("line", x, y + length - r),
                                       arc(x + width, y + length - r, x + r, y + length - r),
                                       cmd("line", x + width, y + r), arc(x, y + r, x + r, y + r)})}});
    }
    return panel(800, 500, 18, Json::array(), std::move(rutas));
}

// ---- Pieces as the CIX reader makes them from a machining file ---------------

// A CIX program as the CNC post-processor writes it: the panel size, then one
// macro block per machining, values in the parameter form.
class CixProgram
{
public:
    // LPZ is written as 18 for each program, whatever thickness the material text given to
    // read_by_the_cix_reader names.
    CixProgram(double lpx, double lpy)
    {
        m_text = QStringLiteral("BEGIN ID CID3\n\tREL= 5.0\nEND ID\n\nBEGIN MAINDATA\n\tLPX=%1\n\tLPY=%2\n\tLPZ=18\n"
                                "END MAINDATA\n")
                     .arg(num(lpx), num(lpy));
    }
    void bore(double x, double y, double dia, double dp)
    {
        block(QStringLiteral("BG"), {{"X", x}, {"Y", y}, {"DP", dp}, {"DIA", dia}}, QStringLiteral("Taladro"));
    }
    // A straight cut from (x, y) to (xe, ye). It goes out as CUT_G on the "Ranura" layer, not as a
    // routed path, so the reader meets a different macro from the one route() writes.
    void saw_cut(double x, double y, double xe, double ye, double dp)
    {
        block(QStringLiteral("CUT_G"), {{"X", x}, {"Y", y}, {"XE", xe}, {"YE", ye}, {"DP", dp}, {"DIA", 4}},
              QStringLiteral("Ranura"));
    }
    // A routed contour: its start, then lines and arcs ({x, y} or {x, y, xc, yc, cw}).
    struct Step
    {
        // The point where the step ends; it begins where the step before ended, or at route()'s
        // start point.
        double x, y;
        // The centre and the direction count only when this is set, so a line can be written as
        // {x, y}.
        bool arc = false;
        double xc = 0, yc = 0;
        bool clockwise = true;
    };
    // Writes the macros in a fixed order: ROUT with the depth and layer, START_POINT, one macro
    // per step, then ENDPATH. Nothing closes the contour, so a caller who wants it closed must end
    // at the start point.
    void route(const QString &layer, double dp, double x0, double y0, const std::vector<Step> &steps)
    {
        block(QStringLiteral("ROUT"), {{"DP", dp}}, layer);
        block(QStringLiteral("START_POINT"), {{"X", x0}, {"Y", y0}});
        for (const Step &s : steps) {
            // An arc carries its end, centre and direction; the radius is not written and follows
            // from the points.
            if (s.arc)
                block(QStringLiteral("ARC_EPCE"), {{"XE", s.x}, {"YE", s.y}, {"XC", s.xc}, {"YC", s.yc}}, QString(),
                      s.clockwise ? QStringLiteral("dirCW") : QStringLiteral("dirCCW"));
            else
                block(QStringLiteral("LINE_EP"), {{"XE", s.x}, {"YE", s.y}});
        }
        block(QStringLiteral("ENDPATH"), {});
    }
    QByteArray bytes() const { return m_text.toUtf8(); }

private:
    // Fixed notation with three decimals: QString::number uses a decimal point in any locale and
    // 'f' avoids exponents. Coordinates are thus rounded to 0.001 mm in the program.
    static QString num(double v) { return QString::number(v, 'f', 3); }
    // Writes one macro. The layer and direction are left out when empty, so macros without them
    // carry no blank parameter.
    void block(const QString &name, std::initializer_list<std::pair<const char *, double>> values,
               const QString &layer = QString(), const QString &dir = QString())
    {
        m_text += QStringLiteral("\nBEGIN MACRO\n\tNAME=") + name + QLatin1Char('\n');
        if (!layer.isEmpty())
            m_text += QStringLiteral("\tPARAM,NAME=LAY,VALUE=\"") + layer + QStringLiteral("\"\n");
        for (const auto &[key, value] : values)
            m_text += QStringLiteral("\tPARAM,NAME=%1,VALUE=%2\n").arg(QLatin1String(key), num(value));
        if (!dir.isEmpty())
            m_text += QStringLiteral("\tPARAM,NAME=DIR,VALUE=") + dir + QLatin1Char('\n');
        m_text += QStringLiteral("END MACRO\n");
    }
    QString m_text;
};

// The drawing data the CIX reader writes for a report line of material
// `mat` (its thickness in the text) machined by `program`.
Json read_by_the_cix_reader(const CixProgram &program, const QString &mat = QStringLiteral("Melamina Blanca 18mm"))
{
    // The report line holds its fields as text, the quantity included, and sets the keys it has no
    // value for to empty text.
    Json row = Json::object();
    row["mueble"] = "Cocina";
    row["mat"] = mat.toStdString();
    row["cant"] = "1";
    for (const char *k : {"l", "a", "v", "l1", "l2", "a1", "a2", "bl", "bc", "rl", "rd", "rp", "re", "corte"})
        row[k] = "";
    Pieza pieza(row);
    // A refusal ends the process at once, since going on would hand the tests a piece without its
    // machining.
    if (!enrich_pieza_from_cix(pieza, program.bytes(), QStringLiteral("pieza.cix"), Json{{"dist", "18"}}))
        qFatal("the CIX reader refused a workshop piece");
    return pieza.datos_plano;
}

// Sawn grooves (CUT_G) `pitch` apart along the height of a cabinet side.
Json close_sawn_grooves(double width, double height, int count, double first, double pitch, double dp)
{
    // Each cut runs the full height at one x: three from 100 at a 15 mm pitch lie at 100, 115 and
    // 130.
    CixProgram cix(width, height);
    for (int k = 0; k < count; ++k)
        cix.saw_cut(first + k * pitch, 0, first + k * pitch, height, dp);
    return read_by_the_cix_reader(cix);
}

// A door as imported: Ø35 cups `cup_in` from the hinge edge with their Ø8
// screws, and no special cut naming the hinges.
Json imported_door(double width, double height, int hinges, double cup_in)
{
    CixProgram cix(width, height);
    for (int h = 0; h < hinges; ++h) {
        // The same spacing as in door(): two hinges on a 716 door fall at 100 and 616. Keep the
        // two alike if both forms of a door should still match.
        const double y = 100 + (height - 200) * h / std::max(1, hinges - 1);
        cix.bore(cup_in, y, 35, 13);
        cix.bore(cup_in + 9.5, y - 22.5, 8, 10);
        cix.bore(cup_in + 9.5, y + 22.5, 8, 10);
    }
    return read_by_the_cix_reader(cix);
}

// A desk top with a Ø60 cable hole and the cam bores of its legs.
Json desk_top(double width, double depth, double hole_x, double hole_y)
{
    // The hole is bored 30 deep, more than the 25 mm in the material text. The four cams sit 50 mm
    // from the sides and 34 mm from the front and back, so on 1600 x 700 they are at x 50 and
    // 1550, y 34 and 666.
    CixProgram cix(width, depth);
    cix.bore(hole_x, hole_y, 60, 30);
    for (double x : {50.0, width - 50})
        for (double y : {34.0, depth - 34})
            cix.bore(x, y, 15, 13);
    return read_by_the_cix_reader(cix, QStringLiteral("Melamina Roble 25mm"));
}

// A worktop whose front is a curve of `arcs` arcs of different radii, cut
// through, as CAM programs write a free curve.
Json curved_worktop(double width, double depth, int arcs, double sag)
{
    CixProgram cix(width, depth);
    // The contour goes along the right side to 0.6 of the depth, then over the wave to the left
    // side, and returns along y = 0.
    std::vector<CixProgram::Step> steps{{width, 0}, {width, depth * 0.6}};
    // The front from right to left through points of a wave; each arc from
    // one point to the next about a centre below it on the chord's normal.
    const auto front = [&](int k) {
        const double x = width - width * k / arcs;
        // Three half waves about 0.6 of the depth: 650 deep with a sag of 60 keeps the front
        // between 330 and 450. The sine is 0 at k = 0 and, but for rounding, at k = arcs, so the
        // wave meets the straight sides at the same depth.
        return std::make_pair(x, depth * 0.6 + sag * std::sin(3 * std::numbers::pi * k / arcs));
    };
    // Starts at 1 because each arc joins point k - 1 to point k, and its start is exactly the end
    // of the arc before.
    for (int k = 1; k <= arcs; ++k) {
        const auto [x0, y0] = front(k - 1);
        const auto [x1, y1] = front(k);
        const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2, dx = x1 - x0, dy = y1 - y0;
        const double chord = std::hypot(dx, dy);
        // The factor runs through seven values from 1.5 to 6.9, so neighbouring arcs differ. It
        // must stay above 0.5: a radius under half the chord cannot reach both ends and would make
        // the root below negative.
        const double radius = chord * (1.5 + (k % 7) * 0.9);
        // Distance from the chord's midpoint to the centre, by Pythagoras: a chord of 80 with
        // factor 1.5 has radius 120 and an offset of 113.1. dx is negative all along the front, so
        // the centre gets a greater y than the midpoint.
        const double off = std::sqrt(radius * radius - chord * chord / 4);
        // The centre on the side towards the panel (y lower): the normal (dy, -dx) points there going left.
        steps.push_back({x1, y1, true, mx + off * dy / chord, my - off * dx / chord, false});
    }
    // Down the left side, then back along y = 0 to the start, which closes the contour.
    steps.push_back({0, 0});
    steps.push_back({width, 0});
    // 31 deep is 1 mm more than the thickness in the material text, so the route cuts through.
    cix.route(QStringLiteral("Perfilar"), 31, width, 0, steps);
    return read_by_the_cix_reader(cix, QStringLiteral("Encimera Roble 30mm"));
}

// ---- Seeded drawing of the parameters ----------------------------------------

// Draws from the generator's raw 32-bit output only: the standard
// distributions differ between libraries.
class Dice
{
public:
    // The C++ standard fixes the output of mt19937, so a seed gives the same raw numbers in any
    // library.
    explicit Dice(std::uint32_t seed) : m_engine(seed) {}
    // From 0 to n - 1. n must be positive, as 0 would divide by zero.
    int below(int n) { return int(m_engine() % std::uint32_t(n)); }
    // Both ends can come up: between(4, 12) is 4 + below(9).
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // A length from lo to hi in half millimetres.
    double length(double lo, double hi) { return lo + below(int((hi - lo) * 2) + 1) / 2.0; }
    // Picks by position, so a value listed twice would come up twice as often. The list must not
    // be empty, and its values must share one type, which is why whole sizes are written as 720.0.
    template <typename T>
    T one_of(std::initializer_list<T> values)
    {
        return values.begin()[below(int(values.size()))];
    }

private:
    // Moves on with each draw, so the Dice is passed by reference; a copy would repeat the same
    // numbers.
    std::mt19937 m_engine;
};

// Draws a kind and then its sizes. The ranges are chosen together so that the machining fits its
// panel; widening one means checking it against the others.
Piece random_piece(Dice &d, int n)
{
    // Counts from 1 with at least three digits: n = 0 gives GEN-001 and n = 999 gives GEN-1000.
    const QString id = QStringLiteral("GEN-%1").arg(n + 1, 3, 10, QLatin1Char('0'));
    const QString tag = QStringLiteral("random %1: ").arg(n + 1);
    // The bound is the number of kinds: 0 to 15 have their own case and 16 falls to the default. A
    // new kind needs a larger bound, which also changes the pieces existing seeds give.
    switch (d.below(17)) {
    // The longest row, 12 pins from 140, ends at 492, inside the shortest side of 720.
    case 0: {
        const double height = d.one_of({720.0, 900.0, 1200.0, 2100.0});
        return piece(tag + QStringLiteral("cabinet side"),
                     cabinet_side(d.one_of({300.0, 350.0, 560.0, 580.0}), height, d.length(80, 140), d.between(4, 12)),
                     id, QStringLiteral("Lateral armario"));
    }
    // Five hinges on the shortest door are 129 mm apart, so the screw pairs, 45 mm apart, do not
    // run into the next hinge.
    case 1:
        return piece(tag + QStringLiteral("door"),
                     door(d.length(296, 596), d.one_of({716.0, 896.0, 1196.0, 2096.0}), d.between(2, 5),
                          d.one_of({21.5, 22.5, 23.0})),
                     id, QStringLiteral("Puerta"));
    case 2:
        return piece(tag + QStringLiteral("close bores"), six_close_bores(d.length(60, 400), d.one_of({5.0, 6.0, 8.0})),
                     id, QStringLiteral("Panel"));
    case 3: {
        // Drawn first because `far` is built on it. `far` is at most 136, under half the narrowest
        // front of 296, so the bores keep their order.
        const double near = d.length(20, 40);
        return piece(
            tag + QStringLiteral("drawer front"),
            drawer_front(d.length(296, 896), d.length(120, 300), near, near + d.one_of({32.0, 58.0, 64.0, 96.0})), id,
            QStringLiteral("Frente cajón"));
    }
    // The two depth lists share no value, so the grooves of a piece differ in depth.
    case 4:
        return piece(tag + QStringLiteral("grooved back"),
                     grooved_back(d.length(400, 1200), d.length(400, 900), d.one_of({8.5, 8.0, 10.0}),
                                  d.one_of({6.0, 5.5, 4.0})),
                     id, QStringLiteral("Trasera"));
    // At most seven grooves from 300 at 20 mm end at 420 on the 600 mm panel.
    case 5:
        return piece(tag + QStringLiteral("pockets"),
                     pockets(d.between(2, 7), d.length(60, 300), d.length(8, 20), d.one_of({6.0, 8.0, 10.0})), id,
                     QStringLiteral("Panel ranurado"));
    case 6:
        return piece(
            tag + QStringLiteral("rounded worktop"),
            rounded_worktop(d.length(800, 2400), d.length(500, 700), d.one_of({50.0, 97.5, 100.0}), d.length(2, 6)), id,
            QStringLiteral("Encimera"));
    case 7:
        return piece(tag + QStringLiteral("drills near edges"),
                     drills_near_edges(d.length(300, 900), d.length(200, 700), d.length(5, 12), d.length(20, 160)), id,
                     QStringLiteral("Balda"));
    // The first dowel is at most 40 from the edge and the second at least 60, so they cannot
    // coincide. The label is either a long one in capitals or a short one.
    case 8:
        return piece(
            tag + QStringLiteral("dowels from an edge"), dowels_from_edge(d.length(15, 40), d.length(60, 120)), id,
            d.one_of({QStringLiteral("COCINA MODULO ALTO IZQUIERDO PUERTA 1234"), QStringLiteral("Balda fija")}));
    case 9: {
        // The box is drawn before the drills because the first drill must land at least 10 mm
        // inside it. The farthest corner is (530, 350), within the 600 x 400 panel.
        const double bx = d.length(120, 250), by = d.length(80, 150), bw = d.length(150, 280), bh = d.length(120, 200);
        return piece(tag + QStringLiteral("route and drills"),
                     route_with_drills(bx, by, bw, bh,
                                       {{bx + d.length(10, bw - 10), by + d.length(10, bh - 10)},
                                        {d.length(20, 580), d.length(20, 380)}}),
                     id, QStringLiteral("Panel"));
    }
    // The extremes still fit the 800 x 500 panel: three 60 mm slots from 200 end at x = 460, and a
    // 300 mm slot from 150 ends at y = 450.
    case 10:
        return piece(tag + QStringLiteral("rounded slots"),
                     rounded_slots(d.between(1, 3), d.length(120, 300), d.one_of({20.0, 40.0, 60.0}), d.length(80, 200),
                                   d.length(60, 150)),
                     id, QStringLiteral("Panel ranurado"));
    // Four grooves from 200 at 25 mm end at 275, inside the narrower panel of 350.
    case 11:
        return piece(tag + QStringLiteral("close sawn grooves"),
                     close_sawn_grooves(d.one_of({350.0, 560.0}), d.one_of({720.0, 900.0}), d.between(2, 4),
                                        d.length(60, 200), d.one_of({10.0, 15.0, 25.0}), d.one_of({8.0, 8.5, 6.0})),
                     id, QStringLiteral("Lateral ranurado"));
    case 12:
        return piece(tag + QStringLiteral("imported door"),
                     imported_door(d.length(296, 596), d.one_of({716.0, 896.0, 1196.0, 2096.0}), d.between(2, 5),
                                   d.one_of({21.5, 22.5, 23.0})),
                     id, QStringLiteral("Puerta"));
    // The cable hole reaches x = 930 at most, and the right-hand cams of the narrowest top begin
    // at 942.5, so they do not overlap.
    case 13:
        return piece(tag + QStringLiteral("desk top"),
                     desk_top(d.length(1000, 1800), d.length(600, 800), d.length(150, 900), d.length(60, 200)), id,
                     QStringLiteral("Tapa escritorio"));
    // The deepest wave on the shallowest top spans 250 to 410 of 550, so the front stays within
    // the panel.
    case 14:
        return piece(tag + QStringLiteral("curve of arcs"),
                     curved_worktop(d.length(1200, 2400), d.length(550, 700), d.between(8, 40), d.length(20, 80)), id,
                     QStringLiteral("Encimera curva"));
    // Up to 30 pins from 400 end at 1328, well within the fixed height of 2400.
    case 15:
        return piece(tag + QStringLiteral("tall side"),
                     cabinet_side(d.one_of({560.0, 580.0}), 2400, d.length(100, 400), d.between(12, 30)), id,
                     QStringLiteral("Lateral columna"));
    default:
        return piece(tag + QStringLiteral("wardrobe side"),
                     wardrobe_side(d.one_of({560.0, 580.0, 600.0}), d.one_of({1800.0, 2100.0, 2400.0}),
                                   d.length(300, 700), d.between(8, 24), d.between(0, 4)),
                     id, QStringLiteral("Lateral armario"));
    }
}

// Walks the document depth first and appends each piece it finds to `out`. Plain values are passed
// over.
void collect(const Json &node, const QString &file, std::vector<Piece> &out)
{
    if (node.is_object()) {
        const auto it = node.find("datos_plano");
        // A "datos_plano" that is not an object does not make a piece; the search goes on into the
        // node's children instead.
        if (it != node.end() && it->is_object()) {
            const auto code = node.find("id_mecanizado");
            // A missing code, or one that is not text, becomes "S/D", so the item always has a
            // text code.
            const QString id = code != node.end() && code->is_string()
                ? QString::fromStdString(code->get<std::string>())
                : QStringLiteral("S/D");
            // Copies only the keys a piece needs. "etiq" is added only when it is text, so a
            // collected item may lack it, unlike those made by piece().
            Json item{{"datos_plano", *it}, {"id_mecanizado", id.toStdString()}};
            if (const auto etiq = node.find("etiq"); etiq != node.end() && etiq->is_string())
                item["etiq"] = *etiq;
            // The number counts on over the files already read, so names stay distinct even where
            // a file repeats a code.
            out.push_back(
                {file + QStringLiteral(": ") + id + QStringLiteral(" #%1").arg(out.size() + 1), std::move(item)});
            // Stops here, so nothing nested inside a found piece is collected as a second one.
            return;
        }
        for (const auto &[key, value] : node.items())
            collect(value, file, out);
    } else if (node.is_array()) {
        for (const Json &value : node)
            collect(value, file, out);
    }
}

} // namespace

// Starts after the first corner's rounding and takes a line and a quarter arc per side until it is
// back at the start. For 1200 x 600 with R97.5 it runs from (97.5, 0) to (1102.5, 0), then by arc
// to (1200, 97.5) about (1102.5, 97.5). It needs x0 < x1, y0 < y1 and r no more than half the
// shorter side, or the straight parts would run backwards.
Json rounded_contour(double x0, double y0, double x1, double y1, double r, double dp)
{
    const auto arc = [](double x, double y, double xc, double yc) {
        return Json{{"type", "arc"}, {"x", x}, {"y", y}, {"xc", xc}, {"yc", yc}, {"dir", "dirCW"}};
    };
    return {{"dp", dp},
            {"paths",
             Json::array({cmd("start", x0 + r, y0), cmd("line", x1 - r, y0), arc(x1, y0 + r, x1 - r, y0 + r),
                          cmd("line", x1, y1 - r), arc(x1 - r, y1, x1 - r, y1 - r), cmd("line", x0 + r, y1),
                          arc(x0, y1 - r, x0 + r, y1 - r), cmd("line", x0, y0 + r), arc(x0 + r, y0, x0 + r, y0 + r)})}};
}

// Built anew on each call, with the CIX pieces read again. The names are the keys for named(name),
// so renaming one makes its lookup return an empty piece.
std::vector<Piece> named()
{
    return {
        piece(QStringLiteral("80 over 20"), dowels_from_edge(20, 80), QStringLiteral("MEC-80"),
              QStringLiteral("Balda fija")),
        piece(QStringLiteral("shelf-pin side"), cabinet_side(560, 720, 100, 6), QStringLiteral("MEC-LAT"),
              QStringLiteral("Lateral izquierdo")),
        piece(QStringLiteral("hinge cups"), door(450, 700, 3, 22.5), QStringLiteral("MEC-PTA"),
              QStringLiteral("Puerta izquierda")),
        piece(QStringLiteral("six close bores"), six_close_bores(100, 6), QStringLiteral("MEC-6B"),
              QStringLiteral("Panel")),
        piece(QStringLiteral("drawer front"), drawer_front(600, 160, 30, 88), QStringLiteral("MEC-FC"),
              QStringLiteral("Frente cajón")),
        piece(QStringLiteral("two-groove back"), grooved_back(800, 600, 8.5, 6), QStringLiteral("MEC-TR"),
              QStringLiteral("Trasera")),
        piece(QStringLiteral("five pockets"), pockets(5, 100, 12, 8), QStringLiteral("MEC-5P"),
              QStringLiteral("Panel ranurado")),
        piece(QStringLiteral("R97.5 corners"), rounded_worktop(1200, 600, 97.5, 3), QStringLiteral("MEC-ENC"),
              QStringLiteral("Encimera")),
        piece(QStringLiteral("drills near edges"), drills_near_edges(600, 400, 9, 120), QStringLiteral("MEC-BOR"),
              QStringLiteral("Balda")),
        piece(QStringLiteral("40-character label"), panel(600, 400, 18, Json::array({drill(300, 200, 8, 12)})),
              QStringLiteral("MEC-ETQ"), QStringLiteral("COCINA MODULO ALTO IZQUIERDO PUERTA 1234")),
        piece(QStringLiteral("route and drills"),
              route_with_drills(200, 100, 200, 200, {{272, 324}, {300, 200}, {215, 120}, {450, 200}}),
              QStringLiteral("MEC-RUT"), QStringLiteral("Panel")),
        piece(QStringLiteral("rounded slots"), rounded_slots(3, 200, 60, 120, 100), QStringLiteral("MEC-OJO"),
              QStringLiteral("Panel ranurado")),
        piece(QStringLiteral("three close grooves"), close_sawn_grooves(560, 720, 3, 100, 15, 8),
              QStringLiteral("MEC-3R"), QStringLiteral("Lateral ranurado")),
        piece(QStringLiteral("imported kitchen door"), imported_door(446, 716, 2, 22.5), QStringLiteral("IMP-01"),
              QStringLiteral("Puerta cocina")),
        piece(QStringLiteral("imported wardrobe door"), imported_door(496, 2096, 4, 22.5), QStringLiteral("IMP-02"),
              QStringLiteral("Puerta armario")),
        piece(QStringLiteral("desk top"), desk_top(1600, 700, 1400, 80), QStringLiteral("MEC-ESC"),
              QStringLiteral("Tapa escritorio")),
        piece(QStringLiteral("curve of arcs"), curved_worktop(2400, 650, 30, 60), QStringLiteral("MEC-CUR"),
              QStringLiteral("Encimera curva")),
        piece(QStringLiteral("tall side shelf pins"), cabinet_side(560, 2400, 324, 23), QStringLiteral("MEC-COL"),
              QStringLiteral("Lateral columna")),
        piece(QStringLiteral("wardrobe side"), wardrobe_side(580, 2400, 500, 16, 3), QStringLiteral("MEC-ARM"),
              QStringLiteral("Lateral armario")),
        piece(QStringLiteral("wardrobe door"), door(496, 2096, 4, 22.5), QStringLiteral("MEC-PAR"),
              QStringLiteral("Puerta armario")),
        piece(QStringLiteral("kitchen side"), wardrobe_side(560, 720, 100, 6, 0), QStringLiteral("MEC-LCO"),
              QStringLiteral("Lateral cocina")),
    };
}

// The match is exact, capitals included. The whole list is built for each lookup, so a test that
// needs many pieces does better to take the list once.
Piece named(const QString &name)
{
    for (Piece &p : named())
        if (p.name == name)
            return p;
    // The empty piece has a null item, on which datos_plano() throws, so a caller should check the
    // name first.
    return {};
}

std::vector<Piece> generated(int count, std::uint32_t seed)
{
    Dice dice(seed);
    std::vector<Piece> out;
    // The max keeps a negative count from turning into a huge size; the loop then does not run and
    // the result is empty.
    out.reserve(size_t(std::max(0, count)));
    // One Dice serves the whole run, so a piece depends on the draws before it, and a larger count
    // only adds pieces after the same first ones.
    for (int n = 0; n < count; ++n)
        out.push_back(random_piece(dice, n));
    return out;
}

std::vector<Piece> fixtures(const QString &fixtures_dir)
{
    std::vector<Piece> out;
    QStringList files;
    // A folder that does not exist adds no files and raises no error, so a wrong `fixtures_dir`
    // gives an empty list.
    for (const char *sub : {"drawing", "cutlist", "cutlist_conformance"}) {
        QDirIterator it(QDir(fixtures_dir).filePath(QLatin1String(sub)), {QStringLiteral("*.json")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    // Directory order depends on the file system; sorting keeps the order of the pieces, and the
    // numbers in their names, steady.
    files.sort();
    for (const QString &path : files) {
        QFile f(path);
        // A file that cannot be opened is passed over without a message.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // With exceptions turned off, text that is not valid JSON comes back as a discarded value,
        // and the test below skips that file.
        const Json doc = Json::parse(f.readAll().toStdString(), nullptr, false);
        if (!doc.is_discarded())
            collect(doc, QDir(fixtures_dir).relativeFilePath(path), out);
    }
    return out;
}

} // namespace workshop_pieces
