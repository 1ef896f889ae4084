#pragma once
// The twelve edge-band display colours. A code added by a report import takes
// one of the first eight; a code added from the window or the editor, any of
// the twelve.
#include <QLatin1String>

#include <array>

inline constexpr std::array<QLatin1String, 12> PALETA = {
    QLatin1String("#EF4444"), QLatin1String("#F97316"), QLatin1String("#F59E0B"), QLatin1String("#84CC16"),
    QLatin1String("#22C55E"), QLatin1String("#14B8A6"), QLatin1String("#06B6D4"), QLatin1String("#3B82F6"),
    QLatin1String("#6366F1"), QLatin1String("#8B5CF6"), QLatin1String("#D946EF"), QLatin1String("#F43F5E")};

// How many leading entries a report import draws from.
inline constexpr int PALETA_IMPORT_COLOURS = 8;
