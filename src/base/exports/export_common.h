#pragma once
// What the three cut-list exports share: their result, the permission error
// they pass on, the grouping of pieces, safe file names and value texts.
// Every function here is pure and thread-safe.
#include "base/core/json.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace exports {

// A copy of the piece list as the exports read it: one PieceDict
// (Pieza::to_dict) per piece, in list order.
using PieceDicts = std::vector<Json>;

// A denied write of an output file (the file is open in another program, or
// the folder refuses writing). The one failure an export passes on.
struct PermissionError
{
    QString message;
    QString path; // the output file that could not be written
};

// (success, group names), or the permission error instead of a result.
struct ExportResult
{
    bool success = false;
    QStringList groups; // group names, not file names
    std::optional<PermissionError> permission_error;

    bool denied() const { return permission_error.has_value(); }
    static ExportResult ok(QStringList names) { return {true, std::move(names), std::nullopt}; }
    static ExportResult failed() { return {}; }
    static ExportResult denied_by(PermissionError e) { return {false, {}, std::move(e)}; }
};

// What an export mode shows: "netas" the sizes to cut, any other mode (the
// window sends "totales") the nominal sizes, with the edge bands.
struct SizeKeys
{
    bool net; // the sizes to cut
    const char *length; // the PieceDict keys of the sizes shown
    const char *width;
};
SizeKeys size_keys(const QString &export_mode);

// One group of pieces under its name, pieces in list order.
struct PieceGroup
{
    QString name;
    std::vector<const Json *> pieces;
};

// Groups by the trimmed "mat" ("Sin Material" when nothing is left), in the
// order of each group's first piece. The pointers point into `pieces`.
std::vector<PieceGroup> group_by_material(const PieceDicts &pieces);
// Groups by the trimmed "mueble" ("Piezas Sueltas" when nothing is left).
std::vector<PieceGroup> group_by_module(const PieceDicts &pieces);

// Keeps Unicode letters and numbers, blank, ".", "-" and "+", in order; then
// trims blanks at both ends. May be empty.
QString safe_file_name_part(const QString &group_name);

// Gives each name of one export a file name of its own: a name equal to an
// earlier one (ignoring case) gets " (2)", " (3)", ... before its extension.
class UniqueFileNames
{
public:
    // Returns the file name to use: stem + ext, or stem + " (n)" + ext.
    QString claim(const QString &stem, const QString &ext);

private:
    QStringList m_taken; // case-folded
};

// "[" + id + "] " + corte, trimmed; "[" + id + "] Ver Plano" when nothing
// follows the id; `corte` unchanged without a machining id.
QString special_cut_text(const Json &piece);

// A value's text as the documents show it: a text as is, a whole number as
// its digits, a floating-point number in its shortest round-trip form
// ("2.0", "0.45"), true/false as "True"/"False", null/missing as empty.
QString value_text(const Json &value);
// The text of `key` in `object`; empty when missing.
QString field_text(const Json &object, const char *key);

// Number of characters (code points) of a text, as the width rules count them.
int char_count(const QString &text);

// Folder, base name and extension (with its dot) of a chosen file path;
// both "\" and "/" separate folders. A name whose dots all lead it has no
// extension.
struct PathParts
{
    QString folder;
    QString base_name;
    QString ext;
};
PathParts split_output_path(const QString &path);

// folder + "/" + name, without a second separator when the folder already
// ends with one; the bare name for an empty folder.
QString join_path(const QString &folder, const QString &name);

} // namespace exports
