#pragma once
// The cut-list engine: the application's one piece list and the operations on it.
//
// No Qt object, no lock. The GUI thread owns the engine; workers never touch it
// while the GUI thread may: a report import reads on a worker into a new list
// (read_zq_report, report_reader.h) and the GUI thread applies it
// (apply_zq_report); a project open checks on a worker (parse_project) and
// applies on the GUI thread (apply_project); exports take a copy of the pieces.
#include "base/core/json.h"
#include "base/core/result.h"
#include "base/cutlist/pieza.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class UsageReporter;
struct ZqReportRead;

using PiezaPtr = std::shared_ptr<Pieza>;
using PiezaList = std::vector<PiezaPtr>;

// A checked project package, ready to be applied (parse_project).
// NOLINTNEXTLINE(bugprone-exception-escape): its moves are the members' own, none of which throws
struct ParsedProject
{
    PiezaList pieces; // in the stored order, ids 1..n
    Json client_data; // as stored (null when stored as null; {} when missing)
    Json ranura_config;
    Json enchapes_config;
    // The machining taken out of pieces for values no panel can have, a line
    // a piece naming it ("MEC-03 (Cocina - Puerta): se quitaron 76 taladros
    // (...)", cix::check_machining_limits); the rest of each piece is as stored.
    QStringList machining_notes;
};

// Result of load_project: (success, client data, groove settings, catalogue).
struct LoadProjectResult
{
    bool success = false;
    Json client_data = Json::object();
    Json ranura_config = Json::object();
    Json enchapes_config = Json::object();
};

class DespieceEngine
{
public:
    DespieceEngine();
    ~DespieceEngine();
    DespieceEngine(const DespieceEngine &) = delete;
    DespieceEngine &operator=(const DespieceEngine &) = delete;

    // The live piece list. This one vector object lives as long as the engine:
    // it is cleared, filled, sorted and edited in place, never reassigned, so a
    // reference taken once always shows the current pieces.
    PiezaList processed_data;

    // Queues the usage event of the xlsx cut-list export; never called by the
    // engine's own operations. Made with the engine; never null.
    std::shared_ptr<UsageReporter> usage_reporter;

    void clear_data();
    // Distinct non-blank `mat` values, ascending by character codes.
    QStringList get_unique_materials() const;

    // Edge-band upkeep.
    QStringList get_unique_edgebands() const; // trimmed, ascending
    void rename_edgebands(const QHash<QString, QString> &renames);
    void rename_edgebands(const Json &renames); // {previous: new}
    // Copies each code's "espesor_real" from the catalogue and recomputes the cut sizes.
    void update_edgeband_thicknesses(const Json &edgeband_dict);

    // Edits; each re-sorts and renumbers. `data` is a flat map (PieceEditData or
    // a subset of a PieceDict); an error names a value the record cannot hold,
    // and then the list is unchanged.
    VoidResult add_pieza(const Json &data);
    // Keeps the piece's `mueble` when `data` has no "mueble" key.
    VoidResult update_pieza(int pieza_id, const Json &data);
    void remove_pieza(int pieza_id);
    // Stable sort by (mat, -l_num, -a_num), ids 1..n, "MEC-01"... for the pieces
    // whose requiere_plano is true.
    void _reindex_and_sort();

    // One-call report import (reads, then applies on the calling thread). On
    // failure the list and the catalogue are exactly as they were; logs
    // "Error procesando el Reporte ZQ: ..." and returns false. `enchapes_config`
    // null switches off code registration and catalogue thicknesses.
    bool load_zq_report(const QString &filepath, const Json &ranura_config = Json(), Json *enchapes_config = nullptr,
                        bool append = false);
    // Applies a successful read: adds its new catalogue codes (codes already in
    // the catalogue are left alone), replaces (append false) or appends the
    // pieces, then re-sorts and renumbers, and gives back the pieces it replaced
    // (none when appending) for the caller to let go of: dropping thousands of
    // machined pieces takes a while, better off the GUI thread. A failed read
    // changes nothing and gives nothing.
    std::optional<PiezaList> apply_zq_report(ZqReportRead &&read, Json *enchapes_config, bool append);

    // The CIX file of a report line's base name (field 0): one lookup in the
    // report's folder and its sub-folders (CixFolderIndex, report_reader.h).
    static std::optional<QString> _find_cix_file(const QString &folder_path, const QString &cix_name);
    // The CIX machining reader for one piece fresh from a report line: reads
    // the file at `cix_path` and enriches the piece (enrich_pieza_from_cix,
    // cix_reader.h). A file that cannot be read, or a value in it that does
    // not read, leaves the piece as it was and logs the warning
    // "Error extrayendo mecanizados de " + file name + ": " + reason.
    // `ranura_config` is accepted and not read. The report reader itself reads
    // a file shared by several lines once (report_reader.cpp).
    static void _parse_and_inject_cix_data(Pieza &pieza, const QString &cix_path, const Json &ranura_config);

    // Project data package {"version", "client_data", "ranura_config",
    // "enchapes_config", "pieces"}. A failure is logged ("Error empaquetando
    // proyecto en core: ...") and returned.
    Result<Json> save_project(const Json &client_data, const Json &ranura_config, const Json &enchapes_config) const;
    // Checks and builds the pieces without touching any engine (worker side).
    static Result<ParsedProject> parse_project(const Json &data_package);
    // Replaces the list's contents by the parsed pieces (same vector object) and
    // returns the previous pieces, for the caller to drop.
    PiezaList apply_project(ParsedProject &&project);
    // parse_project + apply_project; on failure logs "Error cargando proyecto: ..."
    // and returns (false, {}, {}, {}) with the list untouched.
    LoadProjectResult load_project(const Json &data_package);

    // {"total_piezas": n, "enriquecidas": m}
    Json get_summary() const;

    // Deep copies of the pieces, for a worker that must not share them.
    PiezaList copy_pieces() const;
};
