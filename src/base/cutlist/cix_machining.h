#pragma once
// What one CIX file says about its panel, independent of the piece it is read
// for: panel size, routes and saw cuts, bores, hinge drillings, special-cut
// layers, grooves and their rectangles. read_cix_machining() walks the blocks
// of a scan in the reader's step order; apply_cix_machining() (cix_reader.h)
// writes the result into a piece.
#include "base/core/result.h"
#include "base/cutlist/cix_limits.h"
#include "base/cutlist/cix_scan.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

namespace cix {

struct PathElement
{
    enum Type : uint8_t { Start, Line, Arc };
    Type type = Start;
    bool clockwise = false; // arcs only: "dirCW", else "dirCCW"
    double x = 0.0, y = 0.0;
    double xc = 0.0, yc = 0.0; // arcs only
};

struct Route
{
    double dp = 18.0;
    bool saw_cut = false; // saw cuts carry "az"
    double az = 0.0;
    uint32_t first = 0; // elements[first, first + count) of Machining::elements
    uint32_t count = 0;
};

struct Bore
{
    double x, y, dp, dia;
};

struct GrooveRect
{
    double x, y, w, h, dp;
};

// A kind of machining the reading left out of the piece, and how often:
// blocks of a kind it does not read ("BH", "GEO", "POCK", a "BV" off the
// "Taladro" layer), values that are no number, the bores of a repeated
// drill beyond its first, bores off the panel, a panel size it cannot read.
struct Skipped
{
    QString what; // "BH", "valores no numéricos"...
    int count = 0; // 0: not counted (the panel size)
    QStringList examples; // a few, as written: "Y=(50)+(0)"
};

struct Machining
{
    double lpx = 0.0, lpy = 0.0;
    std::vector<Route> routes; // in the order in which they end in the file
    std::vector<PathElement> elements; // the path elements of all routes
    std::vector<Bore> bores; // file order
    std::vector<GrooveRect> groove_rects;

    int hinge_count = 0; // no hinge block when 0
    QString hinge_side; // stored form: "L2" or "A2"

    bool perfilar = false, mecanizado_interior = false, chaflan = false;

    enum class Groove : uint8_t { None, One, Several };
    Groove groove = Groove::None;
    QString groove_side, groove_dist, groove_prof, groove_esp; // Groove::One only

    // What the file holds that the piece does not get, in the order first met.
    std::vector<Skipped> skipped;
    // "BH ×4, GEO ×2, valores no numéricos ×2 (Y=(50)+(0), XC=LPX/2)"; empty
    // when the reading took everything.
    QString skipped_text() const;

    bool special_cut() const { return perfilar || mecanizado_interior || chaflan; }
    // "Perfilar", "Vaciado", "Chaflán", those present, joined by " + ".
    QString special_cut_text() const;
    // Whether the file changes the piece beyond its geometry.
    bool changes_piece() const { return hinge_count > 0 || special_cut() || groove != Groove::None; }
};

// Reads the machining of one CIX file from its raw bytes. The error text (for
// the log) names the value that does not read, as "could not convert string to
// float: 'X'"; on failure `user_reason`, when given, gets the reason in Spanish
// for the user ("el número 'X' no es válido", "un valor está fuera de rango",
// "el archivo es demasiado grande"). Values no panel can have are refused the
// same way: a coordinate, panel size or tilt beyond kMachineReach ("la
// coordenada X=… pasa de 100 m"), a diameter or depth larger than the panel's
// larger side (than kMachineReach without a panel size). Bytes that are not
// UTF-8 are no failure.
Result<Machining> read_cix_machining(const QByteArray &content, QString *user_reason = nullptr);

// Same, reusing the caller's scan buffer (one per thread keeps allocations down).
Result<Machining> read_cix_machining(const QByteArray &content, ScanResult &scratch, QString *user_reason = nullptr);

// `clean_num` for the whole numbers the groove step gives: their decimal text.
QString clean_num(double whole);

} // namespace cix
