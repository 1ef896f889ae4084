#pragma once
// The sections of one workshop drawing, in drawing order, and the helpers
// they share. Each works from the drawing data as read once before the page
// is drawn (DatosPlano, datos_plano.h), never from the map itself. Internal
// to the renderer: a section throws DrawingError or CanvasError, which
// dibujar_plano_en_canvas turns into an error value.
#include "base/drawing/datos_plano.h"
#include "base/drawing/drawing_page_layout.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace drawing::detail {

// A drill as the plan and the side view read it, once: panel mm, and its
// centre and radius on the page.
struct Taladro
{
    double x = 0, y = 0, dia = 0;
    double dp = 0; // the full thickness when the entry has none
    double tx = 0, ty = 0, tr = 0;
    bool en_planta = false; // finite where the plan view needs it
    QString texto{}; // its label, "Ø" and the diameter, and a blind bore's depth ("Ø35 P=13mm")
    int cuenta_en = -1; // where a count goes in `texto` (before the depth); -1: at its end
};

// A cut-out of the plan as it was drawn: its rectangle in panel mm and the
// direction of its strip (across the panel's length or its width).
struct Corte
{
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool vertical = false; // a strip over the full height (taller than wide)
    double dp = 0;
};

// A bevel along a panel edge: a sawn cut at an angle whose line runs along
// the edge, no farther in than the width it takes off the face.
struct Chaflan
{
    Lado canto = Lado::Arriba; // the edge: Arriba is panel y 0, Abajo y lpy, Izq x 0, Der x lpx
    double desde = 0, hasta = 0; // its extent along the edge, panel mm
    double ancho = 0; // what it takes off the face, mm, measured from the edge
    double prof = 0; // how far down the edge it reaches, mm
    double az = 0; // its angle, degrees
};
// The edge bevel a sawn route is, when it is one: a straight cut (its plan
// extent x0..x1, y0..y1) at the angle `az`, `dp` deep, along an edge.
std::optional<Chaflan> chaflan_de_canto(const DrawingPageLayout &pg, double x0, double x1, double y0, double y1,
                                        double dp, double az);
struct PlanoEnCurso
{
    PageCanvas &c;
    const DatosPlano &datos; // the piece's datos_plano, read once
    const QString &id_mecanizado;
    const QString &etiq;
    DrawingPageLayout pg{};
    std::vector<Taladro> drills{}; // every drill of the data, as the page places it
    std::vector<LabelRegister::Label> radios{}; // the routes' radius labels, placed after the bores'
    std::vector<Corte> cortes_dibujados{}; // the cut-outs the plan drew, in list order
    int aviso_no_leidos = -1; // the register's note of machining the page does not show
};

bool all_finite(std::initializer_list<double> values);

// The drills of the data on the page; tells the page's register where their circles stand.
void leer_taladros(PlanoEnCurso &p);
// The sections, in drawing order.
void dibujar_panel_y_cortes(PlanoEnCurso &p); // opens the plan view's saved state
void dibujar_rutas(PlanoEnCurso &p);
// Keeps a cut-out drawn for acotar_cortes and tells the page's register
// where its dimensions' guides will run.
void anotar_corte(PlanoEnCurso &p, const Corte &corte);
// Locates each cut-out drawn from its nearest panel edge and prints its width.
void acotar_cortes(PlanoEnCurso &p);
// The width across a strip, dimensioned on the panel over `tramo` (page
// coordinates along the strip; the panel's whole length when none).
void acotar_ancho(PlanoEnCurso &p, const Corte &k, double w, std::optional<std::pair<double, double>> tramo);
// The plan's mark of an edge bevel: the line where it meets the face and its angle.
void marcar_chaflan(PlanoEnCurso &p, const Chaflan &ch);
void dibujar_taladros_y_cotas_generales(PlanoEnCurso &p); // closes it
// The routes' radius labels, against every dimension and bore label (called by the section above).
void colocar_radios(PlanoEnCurso &p);
void dibujar_vista_lateral(PlanoEnCurso &p);
void dibujar_cajetin(PlanoEnCurso &p);
// Before any label: the note above the title block that the CIX file holds
// machining the page does not show (datos_plano "mecanizados_no_leidos"),
// recorded so that every label keeps clear of it; dibujar_cajetin draws it.
void reservar_aviso_no_leidos(PlanoEnCurso &p);

// The scale text of the title block ("1:4.0", "1:1", "2.0:1").
QString texto_escala(double escala);

} // namespace drawing::detail
