#include "workshop_machining.h"

#include "base/cutlist/cix_reader.h"
#include "base/cutlist/pieza.h"

#include <QStringList>

#include <array>

#include <random>

namespace workshop_machining {
namespace {

Piece piece(const QString &name, Json datos, const QString &id, const QString &etiq)
{
    return {name,
            Json{{"datos_plano", std::move(datos)}, {"id_mecanizado", id.toStdString()}, {"etiq", etiq.toStdString()}}};
}

// A CIX program as the CNC post-processor writes it: the panel, then one
// macro block per machining, values in the parameter form, layers named.
class Cix
{
public:
    Cix(double lpx, double lpy)
    {
        m_text = QStringLiteral("BEGIN ID CID3\n\tREL= 5.0\nEND ID\n\nBEGIN MAINDATA\n\tLPX=%1\n\tLPY=%2\n\tLPZ=18\n"
                                "END MAINDATA\n")
                     .arg(num(lpx), num(lpy));
    }
    void bore(double x, double y, double dia, double dp)
    {
        block(QStringLiteral("BG"), QStringLiteral("Taladro"), {{"X", x}, {"Y", y}, {"DP", dp}, {"DIA", dia}});
    }
    // A sawn cut from (x, y) to (xe, ye), the blade `dia` thick, at angle `az`.
    void saw(const QString &layer, double x, double y, double xe, double ye, double dp, double dia, double az = 0)
    {
        std::vector<std::pair<const char *, double>> v{{"X", x},   {"Y", y},   {"XE", xe},
                                                       {"YE", ye}, {"DP", dp}, {"DIA", dia}};
        if (az != 0)
            v.push_back({"AZ", az});
        block(QStringLiteral("CUT_G"), layer, v);
    }
    // A straight groove routed with a `dia` cutter from (x, y) to (xe, ye).
    void groove(const QString &layer, double x, double y, double xe, double ye, double dp, double dia)
    {
        block(QStringLiteral("ROUT"), layer, {{"DP", dp}, {"DIA", dia}});
        block(QStringLiteral("START_POINT"), QString(), {{"X", x}, {"Y", y}});
        block(QStringLiteral("LINE_EP"), QString(), {{"XE", xe}, {"YE", ye}});
        block(QStringLiteral("ENDPATH"), QString(), {});
    }
    // A route from (x, y) by a line to (xl, yl) and an arc to (xe, ye) about (xc, yc).
    void line_and_arc(const QString &layer, double dp, double x, double y, double xl, double yl, double xe, double ye,
                      double xc, double yc, bool clockwise)
    {
        block(QStringLiteral("ROUT"), layer, {{"DP", dp}});
        block(QStringLiteral("START_POINT"), QString(), {{"X", x}, {"Y", y}});
        block(QStringLiteral("LINE_EP"), QString(), {{"XE", xl}, {"YE", yl}});
        block(QStringLiteral("ARC_EPCE"), QString(), {{"XE", xe}, {"YE", ye}, {"XC", xc}, {"YC", yc}},
              clockwise ? QStringLiteral("dirCW") : QStringLiteral("dirCCW"));
        block(QStringLiteral("ENDPATH"), QString(), {});
    }
    QByteArray bytes() const { return m_text.toUtf8(); }

private:
    static QString num(double v) { return QString::number(v, 'f', 3); }
    void block(const QString &name, const QString &layer, const std::vector<std::pair<const char *, double>> &values,
               const QString &dir = QString())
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

Json read(const Cix &program)
{
    Json row = Json::object();
    row["mueble"] = "Salón";
    row["mat"] = "Melamina Blanca 18mm";
    row["cant"] = "1";
    for (const char *k : {"l", "a", "v", "l1", "l2", "a1", "a2", "bl", "bc", "rl", "rd", "rp", "re", "corte"})
        row[k] = "";
    Pieza pieza(row);
    if (!enrich_pieza_from_cix(pieza, program.bytes(), QStringLiteral("pieza.cix"), Json{{"dist", "18"}}))
        qFatal("the CIX reader refused a workshop piece");
    return pieza.datos_plano;
}

const QString kRanura = QStringLiteral("Ranura");

// A top with a groove along its length `from_back` mm (to the groove's
// near flank) from the back edge, routed on the "Ranura" layer, and the
// cams that join it to the sides.
Json grooved_top(double width, double depth, double from_back, double groove, double dp)
{
    Cix cix(width, depth);
    const double y = depth - from_back - groove / 2;
    cix.groove(kRanura, 0, y, width, y, dp, groove);
    for (double x : {34.0, width - 34})
        for (double yy : {37.0, depth - 69})
            cix.bore(x, yy, 15, 13);
    return read(cix);
}

// A back with two grooves down its height and two along it, each `groove`
// wide and of its own depth, sawn on the "Ranura" layer.
Json back_four_depths(double width, double height, double groove, double a, double b, double c, double d,
                      std::array<double, 4> dps)
{
    Cix cix(width, height);
    cix.saw(kRanura, a + groove / 2, 0, a + groove / 2, height, dps[0], groove);
    cix.saw(kRanura, width - b - groove / 2, 0, width - b - groove / 2, height, dps[1], groove);
    cix.saw(kRanura, 0, c + groove / 2, width, c + groove / 2, dps[2], groove);
    cix.saw(kRanura, 0, height - d - groove / 2, width, height - d - groove / 2, dps[3], groove);
    cix.bore(width / 2, height / 2, 5, 10); // a shelf-pin bore
    return read(cix);
}

// A side with two grooves down its height near the back edge (x = width).
Json side_two_grooves(double width, double height, double near, double far, double groove, double dp_a, double dp_b)
{
    Cix cix(width, height);
    for (const auto &[from, dp] : {std::pair{near, dp_a}, std::pair{far, dp_b}}) {
        const double x = width - from - groove / 2;
        cix.groove(kRanura, x, 0, x, height, dp, groove);
    }
    for (int k = 0; k < 5; ++k)
        cix.bore(37, 300 + 32 * k, 5, 12);
    return read(cix);
}

// A drawer back with two grooves along its length, centres `apart` mm from
// each other, each of its own depth, routed on the "Ranura" layer, and the
// screw holes that join it to the drawer's sides.
Json back_two_grooves(double width, double height, double first, double apart, double groove, double dp_a, double dp_b)
{
    Cix cix(width, height);
    for (const auto &[y, dp] : {std::pair{first, dp_a}, std::pair{first + apart, dp_b}})
        cix.groove(kRanura, 0, y, width, y, dp, groove);
    for (double x : {9.0, width - 9})
        for (double y : {60.0, height - 30})
            cix.bore(x, y, 5, 12);
    return read(cix);
}

// A desk top's cut-outs as a hand-made project holds them.
Json top_with_cutouts(double width, double depth)
{
    Json cortes = Json::array({Json{{"x", 300}, {"y", 0}, {"w", 80}, {"h", depth}, {"dp", 25}},
                               Json{{"x", 0}, {"y", 0}, {"w", width}, {"h", 12}, {"dp", 9}},
                               Json{{"x", width - 30}, {"y", 0}, {"w", 10}, {"h", depth}, {"dp", 8}}});
    return {{"lpx", width},
            {"lpy", depth},
            {"lpz", 25},
            {"corte", ""},
            {"cortes", std::move(cortes)},
            {"taladros", Json::array({Json{{"x", 60}, {"y", 60}, {"dia", 15}, {"dp", 13}}})},
            {"rutas", Json::array()}};
}

// A shelf whose corner is cut through by a line and a quarter arc of radius r.
Json open_route(double width, double depth, double r)
{
    Cix cix(width, depth);
    const double y = depth - 150;
    cix.line_and_arc(QStringLiteral("Perfilar"), 19, 0, y, width - r, y, width, y + r, width - r, y + r, true);
    cix.bore(40, 40, 5, 12);
    return read(cix);
}

// A front or door bevelled along its top edge or its right edge, on the "Chaflan" layer.
Json bevelled(double width, double height, bool along_top, double az, double dp)
{
    Cix cix(width, height);
    if (along_top)
        cix.saw(QStringLiteral("Chaflan"), 0, 0, width, 0, dp, 4, az);
    else
        cix.saw(QStringLiteral("Chaflan"), width, 0, width, height, dp, 4, az);
    cix.bore(width / 2, height / 2, 5, 12);
    return read(cix);
}

} // namespace

std::vector<Piece> named()
{
    return {
        piece(QStringLiteral("TV top Ranura groove"), grooved_top(1200, 450, 12, 8, 8), QStringLiteral("MEC-TV"),
              QStringLiteral("Tapa mueble TV")),
        piece(QStringLiteral("back four depths"), back_four_depths(800, 600, 8, 12, 16, 10, 20, {8, 5, 10, 6}),
              QStringLiteral("MEC-TR4"), QStringLiteral("Trasera")),
        piece(QStringLiteral("side two close grooves"), side_two_grooves(580, 2100, 16, 50, 10, 8, 5),
              QStringLiteral("MEC-LR2"), QStringLiteral("Lateral armario")),
        piece(QStringLiteral("drawer back two close grooves"), back_two_grooves(562, 150, 14, 16, 8, 8, 5),
              QStringLiteral("MEC-TC2"), QStringLiteral("Trasera cajón")),
        piece(QStringLiteral("top with cut-outs"), top_with_cutouts(1400, 700), QStringLiteral("MEC-TCO"),
              QStringLiteral("Tapa escritorio")),
        piece(QStringLiteral("open route R75"), open_route(600, 450, 75), QStringLiteral("MEC-R75"),
              QStringLiteral("Balda")),
        piece(QStringLiteral("edge bevel front"), bevelled(596, 176, true, 45, 6), QStringLiteral("MEC-CHF"),
              QStringLiteral("Frente cajón")),
        piece(QStringLiteral("edge bevel side"), bevelled(446, 716, false, 45, 6), QStringLiteral("MEC-CHL"),
              QStringLiteral("Puerta")),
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
    // Draws from the generator's raw output only: the standard
    // distributions differ between libraries.
    std::mt19937 engine(seed);
    const auto below = [&](int n) { return int(engine() % std::uint32_t(n)); };
    const auto length = [&](double lo, double hi) { return lo + below(int((hi - lo) * 2) + 1) / 2.0; };
    std::vector<Piece> out;
    for (int n = 0; n < count; ++n) {
        const QString id = QStringLiteral("MGEN-%1").arg(n + 1, 3, 10, QLatin1Char('0'));
        const QString tag = QStringLiteral("machining %1: ").arg(n + 1);
        const double groove = 8 + below(3); // 8 to 10 mm
        switch (below(5)) {
        case 0:
            out.push_back(piece(tag + QStringLiteral("grooved top"),
                                grooved_top(length(800, 1800), length(350, 600), length(10, 20), groove, 8), id,
                                QStringLiteral("Tapa")));
            break;
        case 1: {
            const std::array<double, 4> dps{8, 5.0 + below(2), 10, 6};
            out.push_back(piece(tag + QStringLiteral("back four depths"),
                                back_four_depths(length(500, 1200), length(400, 900), groove, length(10, 20),
                                                 length(10, 20), length(10, 20), length(10, 20), dps),
                                id, QStringLiteral("Trasera")));
            break;
        }
        case 2: {
            const double near = length(12, 20);
            out.push_back(piece(tag + QStringLiteral("side two grooves"),
                                side_two_grooves(length(350, 600), length(720, 2400), near, near + length(25, 40),
                                                 groove, 8, 5 + below(2)),
                                id, QStringLiteral("Lateral")));
            break;
        }
        case 3:
            out.push_back(piece(tag + QStringLiteral("open route"),
                                open_route(length(400, 900), length(300, 600), 50 + 25 * below(3)), id,
                                QStringLiteral("Balda")));
            break;
        case 4:
            out.push_back(piece(tag + QStringLiteral("edge bevel"),
                                bevelled(length(296, 896), length(140, 716), below(2) == 0, 45, 4 + below(5)), id,
                                QStringLiteral("Frente")));
            break;
        }
    }
    return out;
}

} // namespace workshop_machining
