#pragma once
// The working values of one workshop drawing page, shared by its sections:
// the panel and its layout, the drill counts per half, and the registries of
// the point dimensions and radius labels drawn on this page. Made new for
// every drawing; acotar_punto_dinamico is bound to it.
#include "base/core/json.h"
#include "base/drawing/cotas.h"
#include "base/drawing/labels/dimension_levels.h"
#include "base/drawing/labels/label_register.h"
#include "base/drawing/canvas/page_canvas.h"

#include <QString>

#include <array>
#include <optional>
#include <span>
#include <map>
#include <set>
#include <string_view>
#include <tuple>
#include <vector>

namespace drawing {

// The four sides of the panel where point dimensions stand.
enum class Lado { Arriba, Abajo, Izq, Der };

struct CotaDibujada
{
    double canvas_val = 0; // page x (horizontal) or page y (vertical) of the point
    int nivel = 1; // level on its side, 1 to 5 (past 5 only when nothing else finds room)
    Lado lado = Lado::Arriba;
};

// Equal marks (drills of one diameter) in a row at one pitch, measured from
// one edge: when they do not all find room, the row is dimensioned once.
struct FilaPuntos
{
    bool eje_x = true; // their horizontal dimensions (a row along x)
    double cruce = 0; // page y (x rows) or page x of the row
    std::vector<double> canvas; // page coordinate of each point, nearest to the edge first
    std::vector<double> valores; // their dimension values, mm
    double paso = 0; // mm
    enum class Estado { Pendiente, Sueltas, Encadenada } estado = Estado::Pendiente;
};

struct DensidadMargen
{
    int izq = 0, der = 0, inf = 0, sup = 0;
};

struct DrawingPageLayout
{
    static constexpr double TOLERANCIA_CANVAS_MM = 7.0 * mm;
    static constexpr double width = kPageWidth;
    static constexpr double height = kPageHeight;

    // Panel, mm.
    double lpx = 0, lpy = 0, lpz = 18;
    DensidadMargen densidad_margen;
    bool mostrar_perfil = false;

    // Layout, points (escala: page mm per panel mm).
    double escala = 0;
    double lpx_esc = 0, lpy_esc = 0;
    double origen_x = 0, origen_y = 0;
    double origen_lat_y = 0;

    std::vector<CotaDibujada> cotas_x_dibujadas;
    std::vector<CotaDibujada> cotas_y_dibujadas;
    std::set<std::tuple<double, double, double>> radios_dibujados;
    // Every text of the page: each is placed, recorded and drawn through it.
    LabelRegister textos;
    // Point dimensions by side; rows of equal drills found before they are dimensioned.
    std::array<DimensionLevels, 4> cotas_por_lado;
    std::vector<FilaPuntos> filas;
    // Adds a row to `filas` and to the lookup of its points.
    void anotar_fila(FilaPuntos f);

    static constexpr int kNivelesMax = 5;

    // Lays the panel out on the page (sizes greater than 0); false when the
    // layout does not come out finite.
    bool calcular_layout();

    // Panel mm to page points (data y runs down the page).
    double page_x(double x) const { return origen_x + x * escala * mm; }
    double page_y(double y) const { return origen_y + (lpy - y) * escala * mm; }

    // Dimensions one panel point from its nearest panel edges: at most one
    // horizontal and one vertical dimension, each skipped within 0.5 mm of
    // an edge or within 0.5 pt of a point already dimensioned on its axis.
    // Each takes the lowest level of its side (1 to 5, 2.5 mm apart) where
    // its text and ticks keep 1 mm from every text and tick of that level,
    // no extension line of another level crosses its text and its text
    // touches no other text of the page; recorded on its axis and side.
    // A point of a row in `filas` that finds no room dimensions the row
    // once ("100 + 5×32"). axis: "both", "x" or "y".
    void acotar_punto_dinamico(PageCanvas &c_canvas, double real_px, double real_py, double canvas_px, double canvas_py,
                               std::string_view axis = "both");

    // Tells the page's register where the guides of the point's dimensions
    // would run (from the point to its edges), and their extension lines
    // beyond the edges, before anything is drawn: a dimension text keeps off
    // them (the extension lines' until the point's own dimensions are drawn).
    void anotar_guias(double real_px, double real_py, double canvas_px, double canvas_py);

    // The outermost level used on a side, 0 for none.
    int nivel_max(Lado lado) const;

private:
    struct Cota;
    bool acotar_eje(PageCanvas &c, const Cota &k);
    // The row that holds the point, the last found when several do.
    FilaPuntos *fila_de(bool eje_x, double punto, double cruce);
    // The point's pending extension lines on that axis go: its dimension is being drawn.
    void quitar_pendientes(bool eje_x, double canvas_val);
    struct Nivel
    {
        int nivel = 0;
        int texto = -1; // the text the register placed
        CotaLayout cota;
    };
    // The first of `niveles` where the dimension finds room, by the rules
    // of a level and the register's (`estricta`: no line of another
    // dimension through its text, nor its lines through another text), its
    // text where it belongs or (`desplazar`) moved along its line.
    std::optional<Nivel> colocar_cota(const Cota &k, double punto, const QString &texto, std::span<const int> niveles,
                                      bool estricta, bool desplazar = false);
    CotaLayout cota_en(const Cota &k, double punto, const QString &texto, int nivel, double along = 0) const;
    void cota_en(CotaLayout &out, const Cota &k, double punto, const QString &texto, int nivel, double along) const;

    // The page positions dimensioned on each axis, for the 0.5 pt rule.
    std::set<double> m_x_vals, m_y_vals;
    std::map<std::pair<bool, long long>, std::vector<int>> m_filas_por_punto;
    // The pending extension lines of the points to dimension, by axis and page
    // coordinate (0.01 pt): one a side, however many points share it.
    struct Pendiente
    {
        int id;
        bool lejos; // towards the bottom (x) or the left (y) edge
    };
    std::map<std::pair<bool, long long>, std::vector<Pendiente>> m_pendientes;
};

} // namespace drawing
