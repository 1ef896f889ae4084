#include "workshop_pieces.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <random>

namespace workshop_pieces {
namespace {

Json drill(double x, double y, double dia, double dp)
{
    return {{"x", x}, {"y", y}, {"dia", dia}, {"dp", dp}};
}

Json cmd(const char *type, double x, double y)
{
    return {{"type", type}, {"x", x}, {"y", y}};
}

// A straight routed groove from (x0, y0) to (x1, y1).
Json groove(double x0, double y0, double x1, double y1, double dp)
{
    return {{"dp", dp}, {"paths", Json::array({cmd("start", x0, y0), cmd("line", x1, y1)})}};
}


Json panel(double lpx, double lpy, double lpz, Json taladros, Json rutas = Json::array(), Json cortes = Json::array())
{
    return {{"lpx", lpx}, {"lpy", lpy}, {"lpz", lpz}, {"corte", ""}, {"cortes", std::move(cortes)},
            {"taladros", std::move(taladros)}, {"rutas", std::move(rutas)}};
}

Piece piece(const QString &name, Json datos, const QString &id, const QString &etiq)
{
    return {name, Json{{"datos_plano", std::move(datos)}, {"id_mecanizado", id.toStdString()},
                       {"etiq", etiq.toStdString()}}};
}

// ---- The kinds, with their sizes as parameters ------------------------------

// A cabinet side standing on its front edge: x across the depth, y down the
// height. Shelf pins in rows of `pins` at a 32 mm pitch from `first` on both
// columns 37 mm in; dowels for the top and bottom 9 mm from those edges.
Json cabinet_side(double depth, double height, double first, int pins)
{
    Json t = Json::array();
    for (double x : {37.0, depth - 37})
        for (int k = 0; k < pins; ++k)
            t.push_back(drill(x, first + 32 * k, 5, 12));
    for (double y : {9.0, height - 9})
        for (double x : {37.0, depth / 2, depth - 37})
            t.push_back(drill(x, y, 8, 12));
    return panel(depth, height, 18, std::move(t));
}

Json door(double width, double height, int hinges, double cup_in)
{
    Json t = Json::array();
    for (int h = 0; h < hinges; ++h) {
        const double y = 100 + (height - 200) * h / std::max(1, hinges - 1);
        t.push_back(drill(cup_in, y, 35, 13));
        t.push_back(drill(cup_in + 9.5, y - 22.5, 8, 10));
        t.push_back(drill(cup_in + 9.5, y + 22.5, 8, 10));
    }
    Json d = panel(width, height, 18, std::move(t));
    d["corte"] = "Bisagrado";
    return d;
}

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
    Json t = Json::array();
    for (double x : {near, far, width - far, width - near})
        t.push_back(drill(x, height / 2, 5, 18));
    return panel(width, height, 18, std::move(t));
}

Json grooved_back(double width, double height, double dp_a, double dp_b)
{
    return panel(width, height, 18, Json::array(),
                 Json::array({groove(0, 20, width, 20, dp_a), groove(0, height - 20, width, height - 20, dp_b)}));
}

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
    return panel(width, depth, 30, Json::array(),
                 Json::array({rounded_contour(0, 0, width, depth, radius, 30),
                              rounded_contour(inset, inset, width - inset, depth - inset, radius, 10)}));
}

Json drills_near_edges(double width, double height, double in, double outside)
{
    return panel(width, height, 18,
                 Json::array({drill(width / 2, in, 8, 12), drill(width - in, height / 2, 8, 12),
                              drill(in, height / 3, 8, 12), drill(width / 3, height - in, 8, 12),
                              drill(width + outside, height / 2, 8, 12)}));
}

Json dowels_from_edge(double a, double b)
{
    return panel(600, 400, 18, Json::array({drill(a, 200, 8, 12), drill(b, 200, 8, 12)}));
}

// ---- Seeded drawing of the parameters ----------------------------------------

// Draws from the generator's raw 32-bit output only: the standard
// distributions differ between libraries.
class Dice
{
public:
    explicit Dice(std::uint32_t seed) : m_engine(seed) {}
    int below(int n) { return int(m_engine() % std::uint32_t(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // A length from lo to hi in half millimetres.
    double length(double lo, double hi) { return lo + below(int((hi - lo) * 2) + 1) / 2.0; }
    template <typename T>
    T one_of(std::initializer_list<T> values) { return values.begin()[below(int(values.size()))]; }

private:
    std::mt19937 m_engine;
};

Piece random_piece(Dice &d, int n)
{
    const QString id = QStringLiteral("GEN-%1").arg(n + 1, 3, 10, QLatin1Char('0'));
    const QString tag = QStringLiteral("random %1: ").arg(n + 1);
    switch (d.below(9)) {
    case 0: {
        const double height = d.one_of({720.0, 900.0, 1200.0, 2100.0});
        return piece(tag + QStringLiteral("cabinet side"),
                     cabinet_side(d.one_of({300.0, 350.0, 560.0, 580.0}), height, d.length(80, 140), d.between(4, 12)),
                     id, QStringLiteral("Lateral armario"));
    }
    case 1:
        return piece(tag + QStringLiteral("door"),
                     door(d.length(296, 596), d.one_of({716.0, 896.0, 1196.0, 2096.0}), d.between(2, 5),
                          d.one_of({21.5, 22.5, 23.0})),
                     id, QStringLiteral("Puerta"));
    case 2:
        return piece(tag + QStringLiteral("close bores"), six_close_bores(d.length(60, 400), d.one_of({5.0, 6.0, 8.0})),
                     id, QStringLiteral("Panel"));
    case 3: {
        const double near = d.length(20, 40);
        return piece(tag + QStringLiteral("drawer front"),
                     drawer_front(d.length(296, 896), d.length(120, 300), near,
                                  near + d.one_of({32.0, 58.0, 64.0, 96.0})),
                     id, QStringLiteral("Frente cajón"));
    }
    case 4:
        return piece(tag + QStringLiteral("grooved back"),
                     grooved_back(d.length(400, 1200), d.length(400, 900), d.one_of({8.5, 8.0, 10.0}),
                                  d.one_of({6.0, 5.5, 4.0})),
                     id, QStringLiteral("Trasera"));
    case 5:
        return piece(tag + QStringLiteral("pockets"),
                     pockets(d.between(2, 7), d.length(60, 300), d.length(8, 20), d.one_of({6.0, 8.0, 10.0})), id,
                     QStringLiteral("Panel ranurado"));
    case 6:
        return piece(tag + QStringLiteral("rounded worktop"),
                     rounded_worktop(d.length(800, 2400), d.length(500, 700), d.one_of({50.0, 97.5, 100.0}),
                                     d.length(2, 6)),
                     id, QStringLiteral("Encimera"));
    case 7:
        return piece(tag + QStringLiteral("drills near edges"),
                     drills_near_edges(d.length(300, 900), d.length(200, 700), d.length(5, 12), d.length(20, 160)), id,
                     QStringLiteral("Balda"));
    default:
        return piece(tag + QStringLiteral("dowels from an edge"),
                     dowels_from_edge(d.length(15, 40), d.length(60, 120)), id,
                     d.one_of({QStringLiteral("COCINA MODULO ALTO IZQUIERDO PUERTA 1234"),
                               QStringLiteral("Balda fija")}));
    }
}

void collect(const Json &node, const QString &file, std::vector<Piece> &out)
{
    if (node.is_object()) {
        const auto it = node.find("datos_plano");
        if (it != node.end() && it->is_object()) {
            const auto code = node.find("id_mecanizado");
            const QString id = code != node.end() && code->is_string() ? QString::fromStdString(code->get<std::string>())
                                                                       : QStringLiteral("S/D");
            Json item{{"datos_plano", *it}, {"id_mecanizado", id.toStdString()}};
            if (const auto etiq = node.find("etiq"); etiq != node.end() && etiq->is_string())
                item["etiq"] = *etiq;
            out.push_back({file + QStringLiteral(": ") + id + QStringLiteral(" #%1").arg(out.size() + 1),
                           std::move(item)});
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

Json rounded_contour(double x0, double y0, double x1, double y1, double r, double dp)
{
    const auto arc = [](double x, double y, double xc, double yc) {
        return Json{{"type", "arc"}, {"x", x}, {"y", y}, {"xc", xc}, {"yc", yc}, {"dir", "dirCW"}};
    };
    return {{"dp", dp},
            {"paths", Json::array({cmd("start", x0 + r, y0), cmd("line", x1 - r, y0), arc(x1, y0 + r, x1 - r, y0 + r),
                                   cmd("line", x1, y1 - r), arc(x1 - r, y1, x1 - r, y1 - r), cmd("line", x0 + r, y1),
                                   arc(x0, y1 - r, x0 + r, y1 - r), cmd("line", x0, y0 + r),
                                   arc(x0 + r, y0, x0 + r, y0 + r)})}};
}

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
    };
}

Piece named(const QString &name)
{
    for (Piece &p : named())
        if (p.name == name)
            return p;
    return {};
}

std::vector<Piece> generated(int count, std::uint32_t seed)
{
    Dice dice(seed);
    std::vector<Piece> out;
    out.reserve(size_t(std::max(0, count)));
    for (int n = 0; n < count; ++n)
        out.push_back(random_piece(dice, n));
    return out;
}

std::vector<Piece> fixtures(const QString &fixtures_dir)
{
    std::vector<Piece> out;
    QStringList files;
    for (const char *sub : {"drawing", "cutlist", "cutlist_conformance"}) {
        QDirIterator it(QDir(fixtures_dir).filePath(QLatin1String(sub)), {QStringLiteral("*.json")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    files.sort();
    for (const QString &path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const Json doc = Json::parse(f.readAll().toStdString(), nullptr, false);
        if (!doc.is_discarded())
            collect(doc, QDir(fixtures_dir).relativeFilePath(path), out);
    }
    return out;
}

} // namespace workshop_pieces
