// Edge bevels: a sawn cut at an angle along a panel edge takes the edge off
// (a chamfer). The plan marks the line where it meets the face, its angle
// and its width; the side view shows the edge cut away, not a pocket.
#include "base/drawing/cotas.h"
#include "base/drawing/plano_secciones.h"
#include "base/theme/theme.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace drawing::detail {

std::optional<Chaflan> chaflan_de_canto(const DrawingPageLayout &pg, double x0, double x1, double y0, double y1,
                                        double dp, double az)
{
    constexpr double tol = 0.5; // mm
    // A cut upright, or past it, takes no edge off at an angle.
    if (az == 0 || !all_finite({x0, x1, y0, y1, dp, az}) || dp <= 0 || std::abs(az) >= 89.9)
        return std::nullopt;
    const double prof = std::min(dp, pg.lpz);
    const double ancho = std::abs(std::tan(az * (std::numbers::pi / 180.0))) * prof;
    if (!std::isfinite(ancho))
        return std::nullopt;
    Chaflan ch{.ancho = ancho, .prof = prof, .az = az};
    if (y1 - y0 < tol && x1 - x0 > tol) { // along x
        ch.desde = x0;
        ch.hasta = x1;
        if (y0 <= ancho + tol)
            ch.canto = Lado::Arriba;
        else if (pg.lpy - y1 <= ancho + tol)
            ch.canto = Lado::Abajo;
        else
            return std::nullopt;
        return ch;
    }
    if (x1 - x0 < tol && y1 - y0 > tol) { // along y
        ch.desde = y0;
        ch.hasta = y1;
        if (x0 <= ancho + tol)
            ch.canto = Lado::Izq;
        else if (pg.lpx - x1 <= ancho + tol)
            ch.canto = Lado::Der;
        else
            return std::nullopt;
        return ch;
    }
    return std::nullopt;
}

void marcar_chaflan(PlanoEnCurso &p, const Chaflan &ch)
{
    DrawingPageLayout &pg = p.pg;
    PageCanvas &c = p.c;
    // The line where the bevel meets the face, `ancho` in from its edge,
    // over the bevel's extent (kept on the panel).
    const bool a_lo_largo = ch.canto == Lado::Arriba || ch.canto == Lado::Abajo;
    const double largo = a_lo_largo ? pg.lpx : pg.lpy;
    const double desde = std::clamp(ch.desde, 0.0, largo), hasta = std::clamp(ch.hasta, 0.0, largo);
    const double dentro = std::min(ch.ancho, a_lo_largo ? pg.lpy : pg.lpx);
    QPointF a, b;
    QPointF hacia; // from the edge into the panel, on the page
    switch (ch.canto) {
    case Lado::Arriba:
        a = QPointF(pg.page_x(desde), pg.page_y(dentro));
        b = QPointF(pg.page_x(hasta), pg.page_y(dentro));
        hacia = QPointF(0, -1);
        break;
    case Lado::Abajo:
        a = QPointF(pg.page_x(desde), pg.page_y(pg.lpy - dentro));
        b = QPointF(pg.page_x(hasta), pg.page_y(pg.lpy - dentro));
        hacia = QPointF(0, 1);
        break;
    case Lado::Izq:
        a = QPointF(pg.page_x(dentro), pg.page_y(desde));
        b = QPointF(pg.page_x(dentro), pg.page_y(hasta));
        hacia = QPointF(1, 0);
        break;
    case Lado::Der:
        a = QPointF(pg.page_x(pg.lpx - dentro), pg.page_y(desde));
        b = QPointF(pg.page_x(pg.lpx - dentro), pg.page_y(hasta));
        hacia = QPointF(-1, 0);
        break;
    }
    if (!all_finite({a.x(), a.y(), b.x(), b.y()}))
        return;
    c.save_state();
    c.set_stroke_color(C_ERROR);
    c.set_line_width(0.8);
    c.set_dash({});
    c.line(a.x(), a.y(), b.x(), b.y());
    c.restore_state();
    pg.textos.add_line(a, b, LabelRegister::Line::Contour);
    // Its angle on the panel beside the line's middle, 1 mm in from it;
    // moved along the line where something stands there.
    const LabelRegister::Label base{.text =
                                        QStringLiteral("Chaflán ") + texto_cota(std::abs(ch.az)) + QStringLiteral("º"),
                                    .kind = LabelKind::Bevel,
                                    .style = {.bold = true, .colour = C_ERROR}};
    const QRectF caja = LabelRegister::box_of(base); // at the origin
    const QPointF medio = (a + b) / 2 + hacia * (kCruce + 1 * mm);
    QPointF anchor;
    if (a_lo_largo)
        anchor =
            QPointF(medio.x() - caja.width() / 2, hacia.y() < 0 ? medio.y() - caja.bottom() : medio.y() - caja.top());
    else
        anchor =
            QPointF(hacia.x() > 0 ? medio.x() - caja.left() : medio.x() - caja.right(), medio.y() - caja.center().y());
    LabelRegister::Label l = base;
    l.anchor = anchor;
    const QPointF paso = a_lo_largo ? QPointF(1.5 * mm, 0) : QPointF(0, 1.5 * mm);
    pg.textos.place(l, {.step = paso, .reach = 60, .row_step = hacia * 2.5 * mm, .rows = 3});
    // Its width, what it takes off the face, dimensioned from the edge to
    // the line as a strip's width is: the saw is set by angle and width.
    if (dentro < 0.05 || hasta - desde < 0.05) // nothing of it on the panel to dimension
        return;
    Corte franja;
    switch (ch.canto) {
    case Lado::Arriba: franja = {.x0 = desde, .x1 = hasta, .y0 = 0, .y1 = dentro}; break;
    case Lado::Abajo: franja = {.x0 = desde, .x1 = hasta, .y0 = pg.lpy - dentro, .y1 = pg.lpy}; break;
    case Lado::Izq: franja = {.x0 = 0, .x1 = dentro, .y0 = desde, .y1 = hasta, .vertical = true}; break;
    case Lado::Der: franja = {.x0 = pg.lpx - dentro, .x1 = pg.lpx, .y0 = desde, .y1 = hasta, .vertical = true}; break;
    }
    const std::pair<double, double> tramo =
        a_lo_largo ? std::pair{pg.page_x(desde), pg.page_x(hasta)} : std::pair{pg.page_y(desde), pg.page_y(hasta)};
    acotar_ancho(p, franja, dentro, tramo);
}

} // namespace drawing::detail
