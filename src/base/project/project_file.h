#pragma once
// The saved project: a ZIP archive (deflate) with the members "project.json"
// (the engine's data_package), "quotation.json" (the proposal record) and,
// once the cost estimate was filled, "costos.json" (its lines, contingencies,
// margin and fill results), each UTF-8 JSON indented by 4 with non-ASCII
// characters written as they are. The reader looks members up by name and
// ignores any other, so a build that knows fewer members opens newer files.
// A file that is not a ZIP archive is read whole as the project JSON.
//
// Reading never unpacks to disk and never uses a member's name as a path:
// only the two members are inflated, in memory, each capped while inflating.
#include "base/core/json.h"
#include "base/core/result.h"

#include <QByteArray>
#include <QString>

class ProjectFile
{
public:
    static constexpr const char *kProjectMember = "project.json";
    static constexpr const char *kQuotationMember = "quotation.json";
    static constexpr const char *kEstimateMember = "costos.json";
    // Largest member (and largest plain-JSON project file) accepted, uncompressed.
    static constexpr qint64 kMaxMemberBytes = qint64(256) * 1024 * 1024;

    Json data_package = Json::object();
    Json quotation_data = Json::object(); // empty when the file has no proposal record
    Json estimate_data = Json::object(); // empty: no "costos.json" (none written, none read)

    // Builds the archive in memory and writes it with write_file_atomic (a
    // temporary file beside `path`, flushed to disk, then renamed over it): a
    // failed or interrupted save leaves the previous file as it was.
    // A member over `max_member_bytes` (what read() would refuse) is refused
    // before anything is written, with its size and the limit in the error.
    VoidResult write(const QString &path, qint64 max_member_bytes = kMaxMemberBytes) const;

    // Reads a project file. Refused, with a plain reason for the "Error al
    // Abrir" box (the library's own text goes to the log): a missing or
    // unreadable file, a damaged or incomplete archive, a ZIP archive without
    // "project.json", "project.json" or a plain file over `max_member_bytes`,
    // JSON that does not parse (line and column given), nests deeper than
    // kMaxJsonDepth or is not an object.
    // A "quotation.json" over the limit is left out with a logged warning; so
    // is a "costos.json" over the limit or one that is no JSON object (the
    // estimate is then filled afresh, as for a file without it).
    static Result<ProjectFile> read(const QString &path, qint64 max_member_bytes = kMaxMemberBytes);

    // The member text exactly as written: indent 4, keys in record order,
    // non-ASCII as is, no trailing line break. Refuses a value nested deeper
    // than the readers accept (kMaxJsonDepth) or holding invalid UTF-8.
    static Result<QByteArray> json_text(const Json &value);
};
