// Writes the three cut-list exports of a job, in both export modes, into a
// folder, so that two builds can be compared file by file:
//
//   export_job OUTDIR [REPORT...]
//
// OUTDIR/generado holds a generated 500-piece job (20 materials, 12 modules,
// edge bands, grooves, hinges, machining ids, special cuts); each REPORT
// ("reporte general zq.txt" with its CIX files beside it) gets
// OUTDIR/<n>-<its folder's name>. Under each: netas/ and totales/, each with
// xlsx/ (the cut lists of "Obra.xlsx"), layout/ and pdf/.
// Run with QT_HASH_SEED=0 for PDFs that depend on nothing but their content
// (the writer's creation date and document id aside).
#include "base/cutlist/despiece_engine.h"
#include "base/exports/cutlist_exports.h"
#include "base/settings/logger.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <string>

namespace {

PiezaList generated_job()
{
    PiezaList list;
    for (int i = 0; i < 500; ++i) {
        const bool band = i % 3 != 0;
        Json m = {{"id", i + 1},
                  {"mueble", i % 13 ? "Modulo " + std::to_string(i % 12 + 1) : " "},
                  {"mat", i % 41 ? "Melamina " + std::to_string(i % 20 + 1) + " 18mm" : ""},
                  {"cant", std::to_string(i % 4 + 1)},
                  {"l", std::to_string(300 + i % 1900)},
                  {"a", std::to_string(100 + i % 500)},
                  {"l_corte", std::to_string(296 + i % 1900)},
                  {"a_corte", std::to_string(99 + i % 500)},
                  {"v", i % 2 ? "LARGO" : ""},
                  {"l1", band ? "PVC 2mm Blanco" : ""},
                  {"l1_esp", band ? 2.0 : 0.0},
                  {"a1", band ? "PVC 0.45 Blanco" : ""},
                  {"a1_esp", band ? 0.45 : 0.0},
                  {"a2", i % 5 ? "-" : "TC-ALU-1"},
                  {"a2_esp", 1.0},
                  {"etiq", i % 5 ? "Lateral " + std::to_string(i) : "Puerta alta con tirador " + std::to_string(i)},
                  {"corte", i % 11 == 0 ? "Rebaje 10x10 en canto posterior " : ""}};
        if (i % 7 == 0)
            m.update(Json{{"rl", "L2"}, {"rd", "18"}, {"rp", "8"}, {"re", "4"}});
        if (i % 9 == 0)
            m.update(Json{{"bl", "L1"}, {"bc", "2"}, {"id_mecanizado", "MEC-" + std::to_string(i / 9 + 1)}});
        list.push_back(std::make_shared<Pieza>(m));
    }
    return list;
}

bool export_all(const PiezaList &pieces, const QString &folder)
{
    const Json client = {{"cliente", "Cocina & Baño Pérez"},
                         {"fecha", "2024-05-01"},
                         {"celular", "999 888 777"},
                         {"direccion", "Av. Los Álamos 123"},
                         {"correo", "obra@example.com"}};
    bool ok = true;
    for (const QString &mode : {QStringLiteral("netas"), QStringLiteral("totales")}) {
        const QString base = folder + QLatin1Char('/') + mode;
        for (const char *sub : {"xlsx", "layout", "pdf"})
            QDir().mkpath(base + QLatin1Char('/') + QLatin1String(sub));
        const auto xlsx = export_to_excel(pieces, base + QStringLiteral("/xlsx/Obra.xlsx"), client, mode);
        const auto layout = export_layout_excel(pieces, base + QStringLiteral("/layout"), mode);
        const auto pdf = export_table_pdf(pieces, base + QStringLiteral("/pdf"), client, mode);
        std::printf("%s: %lld libros, %lld hojas de layout, %lld PDF\n", qPrintable(base),
                    static_cast<long long>(xlsx.groups.size()), static_cast<long long>(layout.groups.size()),
                    static_cast<long long>(pdf.groups.size()));
        ok = ok && xlsx.success && layout.success && pdf.success;
    }
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "export_job OUTDIR [REPORT...]\n");
        return 2;
    }
    vdlog::set_stdout_enabled(false);
    const QString out = QString::fromLocal8Bit(argv[1]);
    bool ok = export_all(generated_job(), out + QStringLiteral("/generado"));
    for (int i = 2; i < argc; ++i) {
        const QString report = QString::fromLocal8Bit(argv[i]);
        DespieceEngine engine;
        if (!engine.load_zq_report(report)) {
            std::fprintf(stderr, "no se pudo leer %s\n", argv[i]);
            return 1;
        }
        const QString name = QString::number(i - 1) + QLatin1Char('-') + QFileInfo(report).dir().dirName();
        ok = export_all(engine.copy_pieces(), out + QLatin1Char('/') + name) && ok;
    }
    return ok ? 0 : 1;
}
