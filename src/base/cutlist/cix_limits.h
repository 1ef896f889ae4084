#pragma once
// The values no panel can have, in one place: the CIX reading refuses them
// where it reads them (cix_machining.cpp), and opening a project takes them
// out of the machining it holds (check_machining_limits), so a page never
// meets what a reading would have refused.
#include "base/core/json.h"

#include <QString>

#include <cmath>

namespace cix {

// 100 m, in mm: no panel, machine or tilt of a CIX file has a value beyond it.
inline constexpr double kMachineReach = 100000.0;

// A coordinate, a panel size or a tilt: finite and within the machine's reach.
inline bool within_reach(double v)
{
    return std::fabs(v) <= kMachineReach; // false for NaN
}

// The largest diameter or depth a panel of this size may have: its larger
// side, the machine's reach when it has no size.
inline double largest_tool(double lpx, double lpy)
{
    const double largest = std::fmax(std::fabs(lpx), std::fabs(lpy));
    return largest > 0 && within_reach(largest) ? largest : kMachineReach;
}

// A diameter or a depth no larger than the panel's larger side (`largest`).
inline bool tool_fits(double v, double largest)
{
    return std::fabs(v) <= largest; // false for NaN
}

// A bore's centre on the panel, its edges included. A panel without a size
// (0 by 0) holds every centre: its page shows none.
inline bool on_panel(double x, double y, double lpx, double lpy)
{
    if (!(lpx > 0 && lpy > 0))
        return true;
    return x >= 0 && x <= lpx && y >= 0 && y <= lpy;
}

// The limits, by what they bound.
enum class Limit { Coordinate, PanelSize, Diameter, Depth, Angle };

// Why a value is refused, in Spanish, with the value as written (`shown`,
// "DIA=1e+200"): "el diámetro DIA=1e+200 es mayor que el tablero".
QString limit_reason(Limit limit, const QString &shown);
// "el valor DIA=nan no es un número".
QString not_a_number(const QString &shown);

// A number as the user reads it in a message: "1e+200", "99999", "nan".
QString shown_number(double v);

// Applies the limits to the machining of a piece stored in a project
// (`datos_plano`, read as the drawing page reads it): a bore, a groove
// rectangle or a route with a value no panel can have, or a bore whose centre
// lies off the panel, is taken out. The panel size stays as stored (the page
// says when it cannot draw it); one beyond reach bounds nothing. Everything else stays as it was. Returns,
// in Spanish, what was taken out and why ("se quitaron 76 taladros (el
// diámetro DIA=1e+200 es mayor que el tablero)"); empty when nothing was.
QString check_machining_limits(Json &datos_plano);

} // namespace cix
