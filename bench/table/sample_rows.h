/*
 * Derives each row from its index alone, with no random numbers, so the same count gives the same
 * rows and a short list is the start of a longer one. Remainders by different divisors decide
 * which optional cells are filled, which mixes plain, hinged, grooved and machined pieces in a
 * small sample.
 */
#pragma once
// Plausible piece-table rows for the benchmark and the window screenshots.
#include "gui/mainwindow/piece_row.h"

#include <QString>

#include <vector>

inline std::vector<PieceRow> sample_rows(int count)
{
    static const char *const mats[] = {"Melamina Blanca 18mm", "Melamina Roble Natural 18mm", "MDF Crudo 15mm",
                                       "Fondo Blanco 3mm", "Melamina Grafito 18mm"};
    static const char *const labels[] = {"Lateral Izquierdo", "Lateral Derecho", "Base",  "Techo",  "Repisa Ajustable",
                                         "Puerta Abatible",   "Frente Cajón",    "Fondo", "Zócalo", "Costado Cajón"};
    static const char *const modules[] = {"Bajo Cocina 60", "Alacena 80", "Torre Horno", "Cajonera 3C"};
    auto n = [](int v) { return QString::number(v); };
    auto t = [](const char *s) { return QString::fromUtf8(s); };
    std::vector<PieceRow> rows;
    rows.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        // Lengths stay within 300 to 2199 and widths within 100 to 599; row 1 gets 337 by 153.
        const int l = 300 + (i * 37) % 1900;
        const int a = 100 + (i * 53) % 500;
        // Hinges fall on odd rows (5, 11) and grooves on even ones (0, 4), so no row has both.
        // Machining can meet either: row 12 is grooved and machined.
        const bool hinge = i % 6 == 5;
        const bool groove = i % 4 == 0;
        const bool machined = i % 5 == 2;
        const QString mec = QStringLiteral("[MEC-%1] ").arg(i + 1, 2, 10, QLatin1Char('0'));
        // Row 2 reads "[MEC-03] Ver Plano" and row 7 "[MEC-08] Curvo R50"; rows that are not
        // machined leave the cell empty.
        const QString corte = machined ? mec + (i % 10 == 2 ? t("Ver Plano") : t("Curvo R50")) : QString();
        // Filled by position, so the order here must follow that of PieceRow. Row 0 starts with 1
        // piece of 300 by 100, then 298 by 99, and has no grain text.
        const PieceRow row = {t(mats[i % 5]),
                              n(1 + i % 4),
                              n(l),
                              n(a),
                              n(l - 2),
                              n(a - (i % 3 == 0 ? 1 : 2)),
                              i % 3 == 0 ? QString() : t("LARGO"),
                              t("C01"),
                              i % 2 ? t("C01") : QString(),
                              i % 3 ? t("C02") : QString(),
                              QString(),
                              hinge ? t("L1") : QString(),
                              hinge ? n(2) : QString(),
                              groove ? t("A2") : QString(),
                              groove ? n(18) : QString(),
                              groove ? n(8) : QString(),
                              groove ? n(4) : QString(),
                              corte,
                              t(labels[i % 10]) + t(" - ") + t(modules[i % 4])};
        rows.push_back(row);
    }
    return rows;
}
