#pragma once
// Plausible piece-table rows for the benchmark and the window screenshots.
#include "gui/mainwindow/piece_row.h"

#include <string>
#include <vector>

inline std::vector<PieceRow> sample_rows(int count)
{
    static const char *const mats[] = {"Melamina Blanca 18mm", "Melamina Roble Natural 18mm",
                                       "MDF Crudo 15mm", "Fondo Blanco 3mm", "Melamina Grafito 18mm"};
    static const char *const labels[] = {"Lateral Izquierdo", "Lateral Derecho", "Base", "Techo",
                                         "Repisa Ajustable", "Puerta Abatible", "Frente Cajón", "Fondo",
                                         "Zócalo", "Costado Cajón"};
    static const char *const modules[] = {"Bajo Cocina 60", "Alacena 80", "Torre Horno", "Cajonera 3C"};
    std::vector<PieceRow> rows;
    rows.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const int l = 300 + (i * 37) % 1900;
        const int a = 100 + (i * 53) % 500;
        const bool hinge = i % 6 == 5;
        const bool groove = i % 4 == 0;
        const bool machined = i % 5 == 2;
        const std::string mec = "MEC-" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1);
        std::string corte = machined ? "[" + mec + "] " + (i % 10 == 2 ? "Ver Plano" : "Curvo R50") : "";
        PieceRow row = {mats[i % 5],
                        1 + i % 4,
                        l,
                        a,
                        l - 2,
                        a - (i % 3 == 0 ? 1 : 2),
                        i % 3 == 0 ? "" : "LARGO",
                        "C01",
                        i % 2 ? "C01" : "",
                        i % 3 ? "C02" : "",
                        "",
                        hinge ? "L1" : "",
                        hinge ? Json(2) : Json(""),
                        groove ? "A2" : "",
                        groove ? Json(18) : Json(""),
                        groove ? Json(8) : Json(""),
                        groove ? Json(4) : Json(""),
                        corte,
                        std::string(labels[i % 10]) + " - " + modules[i % 4]};
        rows.push_back(std::move(row));
    }
    return rows;
}
