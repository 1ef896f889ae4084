#pragma once
// A generated import job: a Polyboard cut-list report of `lines` lines, of which
// `cix_lines` name one of `cix_files` distinct CIX programs (about 30 KB each:
// contour routes with arcs, hinge cups, bores, saw-cut and routed grooves),
// spread over the report's folder and three sub-folders.
#include <QByteArray>
#include <QString>

struct ImportJobSpec
{
    int lines = 5000;
    int cix_lines = 4000;
    int cix_files = 2000;
    int cix_bytes = 30 * 1024;
    bool distinct_materials = false; // every CIX line its own material (no reuse of a reading)
};

struct ImportJob
{
    QString report_path;
    qint64 cix_total_bytes = 0;
};

// Writes the job into `folder` (which must exist) and returns its report.
ImportJob write_import_job(const QString &folder, const ImportJobSpec &spec = {});

// The job in `folder`, written there first unless an earlier run completed it.
ImportJob prepared_import_job(const QString &folder, const ImportJobSpec &spec = {});

// One CIX program of about `target` bytes, different for every seed.
QByteArray generate_cix_program(unsigned seed, int target);
