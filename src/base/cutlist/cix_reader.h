#pragma once
// CIX machining reader: fills a fresh report piece from the text of its CIX file.
//
// The report reader (report_reader.cpp) finds the file, reads its bytes once and
// calls enrich_pieza_from_cix for every report line that uses it. This header is
// the agreed call; cix_reader.cpp belongs to the CIX reader's owner.
#include "base/core/json.h"
#include "base/cutlist/pieza.h"

#include <QByteArray>
#include <QString>

// Enriches `pieza` (fresh from a report line, not yet in any list) from the raw
// bytes of its CIX file: decodes them (UTF-8, else Latin-1), then writes
// datos_plano ("lpx", "lpy", "lpz" from pieza.mat, "rutas", "taladros",
// "cortes", "es_corte_especial"), bisagra, ranura, corte, requiere_plano and
// enriquecida_con_cix.
// Returns false when the text cannot be read (a matched number that does not
// read, a value no panel can have, a thickness in pieza.mat beyond 100 m...): it then logs the warning "Error extrayendo mecanizados de " +
// file_name + ": " + reason and leaves `pieza` exactly as it was (no partial
// geometry, hinge or groove block).
// `file_name` is the last component of the file's path (for the warning only).
// `ranura_config` is the import's groove settings ({"dist": text}); not read.
// On failure `user_reason`, when given, gets the reason in Spanish for the user.
// On success `left_out`, when given, gets what the file holds that the piece
// did not get (cix::Machining::skipped_text; empty when nothing), and
// datos_plano[kLeftOutKey] counts it by kind for the page.
bool enrich_pieza_from_cix(Pieza &pieza, const QByteArray &content, const QString &file_name, const Json &ranura_config,
                           QString *user_reason = nullptr, QString *left_out = nullptr);

// The key of datos_plano that counts, by kind, the machining of the CIX file
// the piece did not get ({"BH": 4, "GEO": 2}); absent when it got everything.
inline constexpr const char *kLeftOutKey = "mecanizados_no_leidos";

// The reason, in Spanish for the user, why the CIX file at `path` could not be
// opened or read ("el archivo ya no existe", "no hay permiso para leerlo"...).
QString cix_file_error_reason(const QString &path);

namespace cix {
struct Machining;
}

// The two halves of enrich_pieza_from_cix, for a caller that reads a file shared
// by several report lines once: read_cix_machining (cix_machining.h) parses the
// bytes without touching any piece, apply_cix_machining writes a successful
// reading into one fresh piece (its panel thickness comes from the piece's own
// material text). Applying the same reading to several pieces gives each the
// result that reading the file for it would give.
void apply_cix_machining(Pieza &pieza, const cix::Machining &machining);

// The panel thickness named in a material text: the first number followed by
// optional blanks and "mm" ("MDF 5.5 mm" -> 5.5), 18.0 when there is none.
double panel_thickness_from_material(const QString &mat);
