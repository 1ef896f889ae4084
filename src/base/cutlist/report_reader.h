#pragma once
// Polyboard cut-list report reader.
//
// read_zq_report runs on a worker: it reads one report and the CIX files of its
// lines into a new list and touches no shared object (the catalogue is read
// through a const reference the caller must not change meanwhile: pass a copy).
// The GUI thread then applies the result with DespieceEngine::apply_zq_report.
#include "base/core/json.h"
#include "base/cutlist/pieza.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A CIX file of a report that gave its lines no machining (or not all of it).
struct CixReadFailure
{
    QString path; // as found beside the report
    QString file_name; // its last component
    QString reason; // in Spanish, for the user: "el número '1.2.3' no es válido"
};

struct ZqReportRead
{
    bool ok = false;
    QString error; // the reason when !ok (already logged)
    std::vector<std::shared_ptr<Pieza>> pieces; // file order, unsorted, id 0
    // Codes the catalogue did not hold, in order of first appearance:
    // code -> {"espesor_real": mm, "color": "#RRGGBB"}.
    Json added_edgebands = Json::object();
    // CIX files that could not be read, each once, in order of first use; the
    // lines that use them are kept without machining.
    std::vector<CixReadFailure> cix_failures;
    // CIX files that read, each once, in order of first use, whose machining
    // the pieces did not all get; `reason` says what was left out
    // ("BH ×4, GEO ×2").
    std::vector<CixReadFailure> cix_left_out;
};

// Reads one report. `ranura_config` null or empty means {"dist": "18"}.
// `enchapes_config` null switches off code registration and catalogue thicknesses.
// A file in which no line reads as a piece (an empty file, another text,
// random bytes) is a failed read. Never throws; a failure logs
// "Error procesando el Reporte ZQ: " + reason, paths with the account hidden.
ZqReportRead read_zq_report(const QString &filepath, const Json &ranura_config = Json(),
                            const Json *enchapes_config = nullptr);

// Adds the entries of `added` whose code `catalogue` does not hold yet (a worker
// reading several reports of one import keeps its catalogue copy current with it).
void merge_added_edgebands(Json &catalogue, const Json &added);

// Edge cell "code,thickness" -> (code, thickness mm).
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the report reader's rules give it
std::pair<QString, double> _parse_canto(const QString &val_str);

// Report text: UTF-16 after its byte-order mark (FF FE or FE FF); else UTF-8
// (a leading byte-order mark removed) when valid, also when only a character
// cut off at the very end is broken: its bytes are dropped and counted in
// `dropped_tail`; else Windows-1252.
QString decode_report_text(const QByteArray &bytes, qsizetype *dropped_tail = nullptr);

// The CIX files beside a report: the folder and its sub-folders (one level) are
// listed once, sorted by lower-cased name, and every lookup uses that listing
// (DespieceEngine::_find_cix_file is one lookup with a listing of its own).
class CixFolderIndex
{
public:
    explicit CixFolderIndex(QString folder_path);

    // The file for a report line's base name (field 0), or std::nullopt:
    // an exact "<base>.cix" (any case) in the folder, else in a sub-folder (in
    // sorted order); only then a name starting with the base whose next
    // character is not a digit, again the folder first.
    std::optional<QString> find(const QString &cix_name);

    // Base used for matching: the last point and what follows removed (unless
    // that point is the first character), lower case.
    static QString base_name(const QString &cix_name);

private:
    struct Entry
    {
        QString lower;
        QString path;
    };
    void list();
    std::optional<QString> find_exact(const QString &base) const;
    std::optional<QString> find_prefix(const QString &base) const;

    QString m_folder;
    bool m_listed = false;
    // Sorted listings: [0] the folder's own files, then one per sub-folder.
    std::vector<std::vector<Entry>> m_groups;
};
