#include "base/drawing/plano_pagina.h"

#include "base/drawing/cotas.h"
#include "base/theme/theme.h"

#include <algorithm>
#include <cmath>

namespace drawing {

// One dimension to place: along its axis, from the panel edge to the point.
struct DrawingPageLayout::Cota
{
    bool eje_x = true;
    Lado lado = Lado::Arriba;
    double borde = 0;        // page coordinate of the measuring edge, along the axis
    double linea_base = 0;   // page coordinate across: the edge the extension lines start from
    double punto = 0;        // the point, along the axis
    double signo = 1;        // +1: the dimension lies above (right of) the panel
    QString texto;
    double cruce = 0;        // the point across the axis (page y of a horizontal one)
    double ext_desde = 0;    // where its extension line starts, across the axis
};

namespace {

constexpr double kHueco = 1.0 * mm;     // along the line, between the texts and ticks of one level
constexpr double kTick = 1.2 * mm;      // half the reach of a tick along the line
constexpr double kCruce = 0.3 * mm;     // between a text and a line of another level that passes it

// A point within 0.5 pt of one already dimensioned on the axis.
bool duplicada(const std::vector<CotaDibujada> &cotas, double canvas_val)
{
    for (const CotaDibujada &e : cotas)
        if (std::abs(e.canvas_val - canvas_val) < 0.5)
            return true;
    return false;
}

double separacion(double a0, double a1, double b0, double b1)
{
    return std::max(b0 - a1, a0 - b1);
}

double offset_de(int nivel)
{
    return 3 * mm + 2.5 * mm * nivel;
}

struct Geometria
{
    DisposicionCota d;
    double p1, p2;   // the two ends along the line
    double texto_desde(bool eje_x) const { return eje_x ? d.caja.left() : d.caja.top(); }
    double texto_hasta(bool eje_x) const { return eje_x ? d.caja.right() : d.caja.bottom(); }
};

Geometria geometria(bool eje_x, double borde, double linea_base, double punto, double offset, const QString &texto)
{
    const double a = std::min(borde, punto), b = std::max(borde, punto);
    const DisposicionCota d = eje_x ? disponer_cota_horizontal(a, linea_base, b, offset, texto, 6, kTextoEscalonado)
                                    : disponer_cota_vertical(linea_base, a, b, offset, texto, 6, kTextoEscalonado);
    return {d, a, b};
}

// Whether a dimension with this text stretch and these ends may stand on `nivel` of a side.
bool cabe(const std::vector<CotaEnLado> &lado, int nivel, double desde, double hasta, double texto_desde,
          double texto_hasta, double p1, double p2, bool con_cruces = true)
{
    for (const CotaEnLado &o : lado) {
        if (o.nivel != nivel && !con_cruces)
            continue;
        if (o.nivel == nivel) {
            if (separacion(desde, hasta, o.desde, o.hasta) < kHueco)
                return false;
            // A tick both dimensions share (the edge they measure from) is one mark: it blocks neither.
            const auto compartido = [](double t, double a, double b) {
                return std::abs(t - a) < 0.5 || std::abs(t - b) < 0.5;
            };
            for (double t : {o.p1, o.p2})
                if (!compartido(t, p1, p2) && separacion(desde, hasta, t - kTick, t + kTick) < kHueco)
                    return false;
            for (double t : {p1, p2}) {
                if (!compartido(t, o.p1, o.p2) && separacion(t - kTick, t + kTick, o.desde, o.hasta) < kHueco)
                    return false;
                for (double u : {o.p1, o.p2})   // one tick drawn twice is one tick
                    if (std::abs(t - u) >= 0.5 && std::abs(t - u) < 2 * kTick + kHueco)
                        return false;
            }
        } else {
            // The outer one's extension lines cross the inner level; its ticks reach into the level next to it.
            const bool nueva_fuera = nivel > o.nivel;
            const double r = std::abs(nivel - o.nivel) == 1 ? kTick : 0.2 * mm;
            // A line that crosses a short form's leader reads well: only the texts count here.
            const double t0 = nueva_fuera ? o.texto_desde : texto_desde;
            const double t1 = nueva_fuera ? o.texto_hasta : texto_hasta;
            const double lineas[2] = {nueva_fuera ? p1 : o.p1, nueva_fuera ? p2 : o.p2};
            for (double t : lineas)
                if (separacion(t0, t1, t - r, t + r) < kCruce)
                    return false;
        }
    }
    return true;
}

// The lowest level of 1..5 where the dimension finds room, 0 when none.
int nivel_libre(const std::vector<CotaEnLado> &lado, const RegistroTextos &textos, bool eje_x, double borde,
                double linea_base, double punto, double signo, const QString &texto, int desde_nivel = 1,
                int hasta_nivel = DrawingPageLayout::kNivelesMax, bool con_cruces = true)
{
    for (int nivel = desde_nivel; nivel <= hasta_nivel; ++nivel) {
        const Geometria g = geometria(eje_x, borde, linea_base, punto, signo * offset_de(nivel), texto);
        if (cabe(lado, nivel, g.d.desde, g.d.hasta, g.texto_desde(eje_x), g.texto_hasta(eje_x), g.p1, g.p2, con_cruces)
            && textos.libre(g.d.caja))
            return nivel;
    }
    return 0;
}

void anotar(std::vector<CotaEnLado> &lado, RegistroTextos &textos, bool eje_x, double borde, double linea_base,
            double punto, double signo, int nivel, const QString &texto)
{
    const Geometria g = geometria(eje_x, borde, linea_base, punto, signo * offset_de(nivel), texto);
    lado.push_back({nivel, g.d.desde, g.d.hasta, g.texto_desde(eje_x), g.texto_hasta(eje_x), g.p1, g.p2});
    textos.anotar_caja(g.d.caja);
}

QString texto_cota(double valor)
{
    const auto t = limpiar_cota_str(valor);
    if (!t)
        throw DrawingError(t.error());
    return t.value();
}

} // namespace

bool DrawingPageLayout::calcular_layout()
{
    const double alto_cajetin = 35 * mm;
    const double espacio_vista_lateral = mostrar_perfil ? 45 * mm : 0;
    const double y_inicio_planta = alto_cajetin + espacio_vista_lateral;
    const double y_fin_planta = height - 15 * mm;
    const double padding_cotas = 22 * mm;
    const double max_w_canvas = width - 2 * 15 * mm - 2 * padding_cotas;
    const double max_h_canvas = (y_fin_planta - y_inicio_planta) - 2 * padding_cotas;
    const double escala_x = lpx > 0 ? max_w_canvas / (lpx * mm) : 0.25;
    const double escala_y = lpy > 0 ? max_h_canvas / (lpy * mm) : 0.25;
    escala = std::min(escala_x, escala_y);
    lpx_esc = lpx * escala * mm;
    lpy_esc = lpy * escala * mm;
    origen_x = (width - lpx_esc) / 2;
    const double espacio_sobrante_y = (y_fin_planta - y_inicio_planta) - lpy_esc;
    origen_y = y_inicio_planta + espacio_sobrante_y / 2;
    origen_lat_y = alto_cajetin + 5 * mm;
    return std::isfinite(escala) && escala > 0 && std::isfinite(lpx_esc) && std::isfinite(lpy_esc)
           && std::isfinite(origen_x) && std::isfinite(origen_y);
}

int DrawingPageLayout::nivel_max(Lado lado) const
{
    int n = 0;
    for (const CotaEnLado &k : cotas_por_lado[size_t(lado)])
        n = std::max(n, k.nivel);
    return n;
}

bool DrawingPageLayout::acotar_eje(PageCanvas &c, const Cota &k)
{
    std::vector<CotaEnLado> &lado = cotas_por_lado[size_t(k.lado)];
    std::vector<CotaDibujada> &registro = k.eje_x ? cotas_x_dibujadas : cotas_y_dibujadas;
    const double cruce_punto = k.cruce;   // rows are told by their page coordinate across
    FilaPuntos *fila = nullptr;
    for (FilaPuntos &f : filas) {
        if (f.eje_x != k.eje_x)
            continue;
        for (double v : f.canvas)
            if (std::abs(v - k.punto) < 0.5 && std::abs(f.cruce - cruce_punto) < 0.5)
                fila = &f;
    }
    QString texto = k.texto;
    double punto = k.punto;
    if (fila && fila->estado == FilaPuntos::Estado::Encadenada)
        return false;   // told by the row's one dimension
    if (fila && fila->estado == FilaPuntos::Estado::Pendiente) {
        // Every point of the row on its own, tried on copies first.
        std::vector<CotaEnLado> prueba = lado;
        RegistroTextos prueba_textos = textos;
        bool todas = true;
        for (size_t i = 0; i < fila->canvas.size() && todas; ++i) {
            const QString t = texto_cota(fila->valores[i]);
            const int n = nivel_libre(prueba, prueba_textos, k.eje_x, k.borde, k.linea_base, fila->canvas[i], k.signo, t);
            if (n)
                anotar(prueba, prueba_textos, k.eje_x, k.borde, k.linea_base, fila->canvas[i], k.signo, n, t);
            todas = n > 0;
        }
        fila->estado = todas ? FilaPuntos::Estado::Sueltas : FilaPuntos::Estado::Encadenada;
        if (!todas) {
            punto = fila->canvas.front();
            texto = texto_cota(fila->valores.front()) + QStringLiteral(" + ") + QString::number(fila->canvas.size() - 1)
                    + QStringLiteral("×") + texto_cota(fila->paso);
        }
    }
    int nivel = nivel_libre(lado, textos, k.eje_x, k.borde, k.linea_base, punto, k.signo, texto);
    if (!nivel)   // nothing on levels 1 to 5: further out while the frame allows, else the last level
        nivel = nivel_libre(lado, textos, k.eje_x, k.borde, k.linea_base, punto, k.signo, texto, kNivelesMax + 1,
                            kNivelesMax + 3);
    // Then the outer levels, where a line of another level may pass its text but no text meets another.
    for (int n : {kNivelesMax, kNivelesMax + 1, kNivelesMax + 2, kNivelesMax + 3, kNivelesMax - 1, kNivelesMax - 2})
        if (!nivel)
            nivel = nivel_libre(lado, textos, k.eje_x, k.borde, k.linea_base, punto, k.signo, texto, n, n, false);
    if (!nivel)
        nivel = kNivelesMax;
    const double a = std::min(k.borde, punto), b = std::max(k.borde, punto);
    const double offset = k.signo * offset_de(nivel);
    // The extension line from the point to the edge first, then the dimension.
    if (k.eje_x)
        c.line(punto, k.ext_desde, punto, k.linea_base);
    else
        c.line(k.ext_desde, punto, k.linea_base, punto);
    if (k.eje_x)
        dibujar_cota_horizontal(c, a, k.linea_base, b, offset, texto, 6, kTextoEscalonado);
    else
        dibujar_cota_vertical(c, k.linea_base, a, b, offset, texto, 6, kTextoEscalonado);
    anotar(lado, textos, k.eje_x, k.borde, k.linea_base, punto, k.signo, nivel, texto);
    if (fila && fila->estado == FilaPuntos::Estado::Encadenada) {
        for (double v : fila->canvas)
            registro.push_back({v, nivel, k.lado});
        return true;
    }
    registro.push_back({punto, nivel, k.lado});
    return true;
}

void DrawingPageLayout::acotar_punto_dinamico(PageCanvas &c_canvas, double real_px, double real_py, double canvas_px,
                                        double canvas_py, std::string_view axis)
{
    c_canvas.save_state();
    c_canvas.set_stroke_color(C_BORDER_DARK);
    c_canvas.set_line_width(0.3);
    c_canvas.set_dash({2, 2});

    const bool is_left = real_px <= lpx / 2;
    const bool is_bottom = real_py >= lpy / 2;
    const double x_edge_canvas = is_left ? origen_x : origen_x + lpx_esc;
    const double y_edge_canvas = is_bottom ? origen_y : origen_y + lpy_esc;

    if ((axis == "both" || axis == "x") && 0.5 < real_px && real_px < lpx - 0.5
        && !duplicada(cotas_x_dibujadas, canvas_px)) {
        const Cota k{true, is_bottom ? Lado::Abajo : Lado::Arriba, x_edge_canvas, y_edge_canvas, canvas_px,
                     is_bottom ? -1.0 : 1.0, texto_cota(is_left ? real_px : lpx - real_px), canvas_py,
                     is_bottom ? canvas_py + 2 * mm : canvas_py - 2 * mm};
        acotar_eje(c_canvas, k);
    }
    if ((axis == "both" || axis == "y") && 0.5 < real_py && real_py < lpy - 0.5
        && !duplicada(cotas_y_dibujadas, canvas_py)) {
        const Cota k{false, is_left ? Lado::Izq : Lado::Der, y_edge_canvas, x_edge_canvas, canvas_py,
                     is_left ? -1.0 : 1.0, texto_cota(is_bottom ? lpy - real_py : real_py), canvas_px,
                     is_left ? canvas_px + 2 * mm : canvas_px - 2 * mm};
        acotar_eje(c_canvas, k);
    }
    c_canvas.restore_state();
}

} // namespace drawing
