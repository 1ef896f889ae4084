/*
 * Builds repeatable JSON workshop pieces from arithmetic on an index, with no random source or
 * shared state, so equal counts give equal jobs. Small helpers produce drills and closed rings,
 * the panel builders combine them into one drawing each, and generate picks a builder by position
 * and adds the identifier and label. The pieces function runs generate and copies its items into
 * Pieza objects, so both forms describe the same job. The worst-case item is built separately and
 * shares only the drill helper.
 */
#include "drawing_job.h"

#include <cmath>
#include <numbers>
#include <string>

namespace drawing_job {
namespace {

Json drill(double x, double y, double dia, double dp)
{
    return {{"x", x}, {"y", y}, {"dia", dia}, {"dp", dp}};
}

// A circle of radius `r` about (cx, cy) routed as `arcs` equal arcs.
Json ring(double cx, double cy, double r, int arcs, double dp)
{
    Json paths = Json::array();
    const auto at = [&](int i) {
        // The angle step is a full turn over arcs, so 8 arcs span 45 degrees each; arcs must be at
        // least 1, since zero would divide zero by zero and give NaN coordinates.
        const double a = 2 * std::numbers::pi * i / arcs;
        return std::make_pair(cx + r * std::cos(a), cy + r * std::sin(a));
    };
    const auto [x0, y0] = at(0);
    paths.push_back({{"type", "start"}, {"x", x0}, {"y", y0}});
    for (int i = 1; i <= arcs; ++i) {
        // The modulo sends the last arc back to index 0, so the ring ends on exactly the start
        // coordinates instead of a rounded sin(2π).
        const auto [x, y] = at(i % arcs);
        paths.push_back({{"type", "arc"}, {"x", x}, {"y", y}, {"xc", cx}, {"yc", cy}, {"dir", "dirCW"}});
    }
    return {{"dp", dp}, {"paths", std::move(paths)}};
}

Json shelf(int i)
{
    Json taladros = Json::array();
    // Two rows of ten, 37 mm from the long edges; every fourth drill is 8 wide and 18 deep, the
    // full thickness. The i % 3 shift gives three variants, with x staying between 37 and 565.5 on
    // the 600 panel.
    for (int k = 0; k < 20; ++k)
        taladros.push_back(drill(37 + (k % 10) * 58.5 + (i % 3), k < 10 ? 37 : 363, k % 4 ? 5 : 8, k % 4 ? 12 : 18));
    return {{"lpx", 600},
            {"lpy", 400},
            {"lpz", 18},
            {"corte", ""},
            {"cortes", Json::array()},
            {"taladros", std::move(taladros)},
            {"rutas", Json::array({ring(180, 200, 60, 8, 10), ring(420, 200, 70, 8, 18)})}};
}

Json door(int i)
{
    Json taladros = Json::array();
    // The middle cup sits at half of 696 and the outer two 100 from the ends; each has screw holes
    // 22.5 to either side along y.
    for (double y : {100.0, 348.0, 596.0}) {
        taladros.push_back(drill(22.5, y, 35, 13));
        taladros.push_back(drill(32 + i % 2, y - 22.5, 8, 10));
        taladros.push_back(drill(32 + i % 2, y + 22.5, 8, 10));
    }
    return {{"lpx", 450},
            {"lpy", 696},
            {"lpz", 18},
            {"corte", "Bisagrado"},
            {"cortes", Json::array()},
            {"taladros", std::move(taladros)},
            {"rutas", Json::array()}};
}

// The index is ignored, so all backs are identical. Unlike shelf and door, this drawing has no
// "corte" key.
Json back(int)
{
    Json cortes = Json::array({{{"x", 0}, {"y", 12}, {"w", 800}, {"h", 8}, {"dp", 18}},
                               {{"x", 0}, {"y", 570}, {"w", 800}, {"h", 4}, {"dp", 8}}});
    Json taladros = Json::array({drill(50, 300, 5, 12), drill(750, 300, 5, 12)});
    return {{"lpx", 800},
            {"lpy", 600},
            {"lpz", 18},
            {"cortes", std::move(cortes)},
            {"taladros", std::move(taladros)},
            {"rutas", Json::array()}};
}

Json worktop(int)
{
    return {{"lpx", 1200},
            {"lpy", 600},
            {"lpz", 30},
            {"cortes", Json::array()},
            {"taladros", Json::array()},
            {"rutas", Json::array({ring(600, 300, 220, 40, 30)})}};
}

} // namespace

Json generate(int pieces)
{
    Json items = Json::array();
    for (int i = 0; i < pieces; ++i) {
        // Kinds 0 to 5 are shelves, 6 and 7 doors, 8 a back and 9 a worktop. A count of zero or
        // less yields an empty array.
        const int kind = i % 10;
        Json plano = kind < 6 ? shelf(i) : kind < 8 ? door(i) : kind == 8 ? back(i) : worktop(i);
        // Numbering starts at 1 and pads to two digits: i = 0 gives MEC-01, i = 99 gives MEC-100.
        // Labels group twelve pieces, so i = 12 becomes "Modulo 2 - pieza 1".
        items.push_back({{"datos_plano", std::move(plano)},
                         {"id_mecanizado", "MEC-" + std::string(i + 1 < 10 ? "0" : "") + std::to_string(i + 1)},
                         {"etiq", "Modulo " + std::to_string(i / 12 + 1) + " - pieza " + std::to_string(i % 12 + 1)}});
    }
    return items;
}

Json worst_case_item()
{
    Json taladros = Json::array();
    // A grid of 100 columns by 20 rows, with centres up to (1970.2, 941). Every seventh drill is
    // 35 wide, more than the 19.8 column step, so it overlaps its neighbours.
    for (int k = 0; k < 2000; ++k)
        taladros.push_back(drill(10 + (k % 100) * 19.8, 10 + (k / 100) * 49, k % 7 ? 5 : 35, 12));
    // The extra braces keep the start point as one object; without them its three pairs would
    // become separate array elements.
    Json zigzag = Json::array({{{"type", "start"}, {"x", 5}, {"y", 5}}});
    // Each line crosses nearly the full height, and 5000 steps of 0.398 end at x = 1995, inside
    // the 2000 panel.
    for (int k = 1; k <= 5000; ++k)
        zigzag.push_back({{"type", "line"}, {"x", 5 + k * 0.398}, {"y", k % 2 ? 995 : 5}});
    Json rutas = Json::array({{{"dp", 6}, {"paths", std::move(zigzag)}}});
    // Start and end coincide, so one arc describes a whole circle of radius 40.
    for (int k = 0; k < 50; ++k) {
        const double x = 100 + (k % 10) * 180, y = 150 + (k / 10) * 170;
        rutas.push_back(
            {{"dp", 18},
             {"paths",
              Json::array({{{"type", "start"}, {"x", x + 40}, {"y", y}},
                           {{"type", "arc"}, {"x", x + 40}, {"y", y}, {"xc", x}, {"yc", y}, {"dir", "dirCCW"}}})}});
    }
    return {{"datos_plano",
             {{"lpx", 2000},
              {"lpy", 1000},
              {"lpz", 18},
              {"corte", "Bisagrado"},
              {"cortes", Json::array()},
              {"taladros", std::move(taladros)},
              {"rutas", std::move(rutas)}}},
            {"id_mecanizado", "MEC-99"},
            {"etiq", "Peor caso"}};
}

std::vector<std::shared_ptr<Pieza>> pieces(int count, const QString &material)
{
    std::vector<std::shared_ptr<Pieza>> out;
    for (const Json &item : generate(count)) {
        auto p = std::make_shared<Pieza>();
        p->mat = material;
        // Reading as int relies on generate using whole-number sizes; a fraction would be cut off.
        p->l = std::to_string(item["datos_plano"]["lpx"].get<int>());
        p->a = std::to_string(item["datos_plano"]["lpy"].get<int>());
        p->datos_plano = item["datos_plano"];
        p->id_mecanizado = QString::fromStdString(item["id_mecanizado"].get<std::string>());
        p->etiq = QString::fromStdString(item["etiq"].get<std::string>());
        p->requiere_plano = true;
        out.push_back(std::move(p));
    }
    return out;
}

} // namespace drawing_job
