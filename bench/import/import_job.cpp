/*
 * Generates a repeatable import job on disk and reuses it on later calls. Program texts are built
 * macro by macro from a seed and written to four folders, then a report of tilde-separated lines
 * refers to them by base name, and last a marker file records the total size. A call that finds a
 * valid marker returns at once with the recorded size. All random numbers come from generators
 * with fixed seeds, so a rebuilt job has the same content under the same standard library.
 */
#include "import_job.h"

#include <QDir>
#include <QFile>

#include <random>

namespace {

// Appends one macro block to `out`. Values go in verbatim, so a string value must bring its own
// quotes: {"CRN", "\"2\""} gives VALUE="2", while {"X", "22.500"} gives VALUE=22.500.
void macro(QByteArray &out, const char *name, std::initializer_list<std::pair<const char *, QByteArray>> params)
{
    out += "BEGIN MACRO\n\tNAME=";
    out += name;
    out += '\n';
    for (const auto &[key, value] : params) {
        out += "\tPARAM,NAME=";
        out += key;
        out += ",VALUE=";
        out += value;
        out += '\n';
    }
    out += "END MACRO\n\n";
}

// Three decimals with a point whatever the locale, so 69 becomes 69.000.
QByteArray mm(double v)
{
    return QByteArray::number(v, 'f', 3);
}

// False when the file cannot be opened or takes fewer bytes than given. Truncating keeps the tail
// of a longer older file from surviving.
bool write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

// Adds whole groups of macros until the text reaches `target`, so the result ends past it by up to
// one group. A target no larger than the header yields the header alone.
QByteArray generate_cix_program(unsigned seed, int target)
{
    std::mt19937 rng(seed);
    // The ranges keep random coordinates 5 inside the 800 x 500 panel declared by LPX and LPY
    // below.
    std::uniform_real_distribution<double> x(5.0, 795.0), y(5.0, 495.0);
    QByteArray t;
    t.reserve(target + 4096);
    t += "BEGIN ID CID3\n\tREL= 5.0\nEND ID\n\n";
    t += "BEGIN MAINDATA\n\tLPX=800.000\n\tLPY=500.000\n\tLPZ=18.000\n\tORLST=\"1\"\n\tSIMMETRY=1\n"
         "\tTLCHK=0\n\tTOOLING=\"\"\n\tFCN=1.000000\n\tXCUT=0\n\tYCUT=0\n\tJIGTH=0\n\tCKOP=0\n"
         "\tUNIQUE=0\n\tMATERIAL=\"wood\"\nEND MAINDATA\n\n";
    int id = 0;
    while (t.size() < target) {
        // Every macro of a group carries this quoted id; the second group of seed 3 has "G3_2".
        // The seed and the counter together keep ids distinct across files and within one.
        const QByteArray sid = "\"G" + QByteArray::number(seed) + "_" + QByteArray::number(++id) + "\"";
        macro(t, "ROUT",
              {{"ID", sid},
               {"SIL", sid},
               {"LAY", "\"Fresado\""},
               {"CRN", "\"2\""},
               {"DP", "18.500"},
               {"TNM", "\"E018\""},
               {"TTP", "100"},
               {"RSP", "18000"},
               {"WSP", "5"}});
        macro(t, "START_POINT", {{"ID", sid}, {"X", mm(x(rng))}, {"Y", mm(y(rng))}, {"Z", "0"}});
        // Ten segments per route, a line and an arc in turn. The arc direction alternates from
        // dirCCW at i = 0. Braced lists are evaluated left to right, so the order of the entries
        // fixes which random number each coordinate gets.
        for (int i = 0; i < 5; ++i) {
            macro(t, "LINE_EP", {{"ID", sid}, {"XE", mm(x(rng))}, {"YE", mm(y(rng))}, {"ZS", "0"}, {"ZE", "0"}});
            macro(t, "ARC_EPCE",
                  {{"ID", sid},
                   {"XE", mm(x(rng))},
                   {"YE", mm(y(rng))},
                   {"XC", mm(x(rng))},
                   {"YC", mm(y(rng))},
                   {"DIR", (i % 2) ? "dirCW" : "dirCCW"},
                   {"ZS", "0"}});
        }
        macro(t, "ENDPATH", {{"ID", sid}});
        // Two pairs at fixed places: the larger holes at Y 100 and 400, each with a small one 24
        // below, at 76 and 376.
        for (int i = 0; i < 2; ++i) {
            macro(t, "BG",
                  {{"ID", sid},
                   {"SIDE", "0"},
                   {"CRN", "\"2\""},
                   {"X", "22.500"},
                   {"Y", mm(100.0 + 300.0 * i)},
                   {"DP", "13.000"},
                   {"DIA", "35.000"},
                   {"THR", "NO"}});
            macro(t, "BORE",
                  {{"ID", sid},
                   {"LAY", "\"Taladro\""},
                   {"X", "32.000"},
                   {"Y", mm(76.0 + 300.0 * i)},
                   {"DP", "10.000"},
                   {"DIA", "5.000"}});
        }
        // A row at X 37, 69, 101 and 133, a step of 32, each with a random Y.
        for (int i = 0; i < 4; ++i)
            macro(t, "BG",
                  {{"ID", sid}, {"X", mm(37.0 + 32.0 * i)}, {"Y", mm(y(rng))}, {"DP", "12.000"}, {"DIA", "5.000"}});
        // From here to the end of the group nothing is random: a cut at X 100 and a routed groove
        // at X 112, both from Y 10 to 490.
        macro(t, "CUT_G",
              {{"ID", sid},
               {"X", "100.000"},
               {"Y", "10.000"},
               {"XE", "100.000"},
               {"YE", "490.000"},
               {"DP", "8.000"},
               {"DIA", "4.000"},
               {"AZ", "0.000"}});
        macro(t, "ROUT", {{"ID", sid}, {"LAY", "\"Ranura\""}, {"DP", "8.000"}, {"DIA", "4.000"}});
        macro(t, "START_POINT", {{"ID", sid}, {"X", "112.000"}, {"Y", "10.000"}});
        macro(t, "LINE_EP", {{"ID", sid}, {"XE", "112.000"}, {"YE", "490.000"}});
        macro(t, "ENDPATH", {{"ID", sid}});
    }
    return t;
}

// Needs at least one CIX file when any line names one, since the line number is taken modulo
// `cix_files`.
ImportJob write_import_job(const QString &folder, const ImportJobSpec &spec)
{
    static const char *const sub_folders[] = {"", "Cocina", "Dormitorio", "Bano"};
    static const char *const materials[] = {"Melamina Blanca", "MDF Crudo", "Aglomerado Roble", "Contrachapado"};
    // The same band appears in several spellings, with and without a unit, a name or any text, so
    // that the reader meets each form.
    static const char *const bands[] = {
        "PVC Blanco,0.45", "PVC Blanco, 0.45 mm", "ABS Roble,1", "ABS Roble,1.0", "", "", "PVC Gris,2", ",0.45"};
    QDir root(folder);
    for (const char *sub : sub_folders) {
        if (*sub)
            root.mkpath(QString::fromLatin1(sub));
    }

    ImportJob job;
    // Every fourth file has a longer name (a prefix match); the rest are exact.
    for (int i = 0; i < spec.cix_files; ++i) {
        // The seed is the file's index plus one, which makes every program's text different.
        const QByteArray program = generate_cix_program(unsigned(i + 1), spec.cix_bytes);
        job.cix_total_bytes += program.size();
        const QString base = QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0'));
        // File 7 becomes Bano/p00007_lateral.CIX while the report says P00007, so finding it takes
        // a search that ignores case and accepts a longer name. Files with i % 4 == 3 all land in
        // Bano.
        const QString name =
            (i % 4 == 3) ? base.toLower() + QStringLiteral("_lateral.CIX") : base + QStringLiteral(".cix");
        const QString sub = QString::fromLatin1(sub_folders[i % 4]);
        write(sub.isEmpty() ? root.filePath(name) : root.filePath(sub + QLatin1Char('/') + name), program);
    }

    QByteArray report;
    report.reserve(spec.lines * 120);
    std::mt19937 rng(7);
    for (int line = 0; line < spec.lines; ++line) {
        QByteArray base;
        if (line < spec.cix_lines)
            base = "P" + QByteArray::number(line % spec.cix_files).rightJustified(5, '0');
        else if (line % 2)
            base = "SINCIX" + QByteArray::number(line);
        QByteArray mat = materials[line % 4];
        // The line number makes the materials of two lines that share a file differ: "Melamina
        // Blanca 0" and "Melamina Blanca 2000".
        if (spec.distinct_materials)
            mat += " " + QByteArray::number(line);
        // Lengths run from 300 to 2299 and widths from 100 to 899.
        const int l = 300 + int(rng() % 2000), a = 100 + int(rng() % 800);
        report += base + "~Modulo " + QByteArray::number(line / 20) + "~Pieza " + QByteArray::number(line) + "~" + mat
            + "~" + (line % 3 ? "18" : "15.5") + "~" + QByteArray::number(1 + line % 3) + "~" + QByteArray::number(l)
            + "~" + QByteArray::number(a) + "~" + (line % 2 ? "1" : "0") + "~" + bands[line % 8] + "~"
            + bands[(line + 3) % 8] + "~" + bands[(line + 5) % 8] + "~" + bands[(line + 6) % 8] + "~Obra Diseño\r\n";
    }
    job.report_path = root.filePath(QStringLiteral("reporte general zq.txt"));
    write(job.report_path, report);
    return job;
}

// The marker does not record the spec, so each different spec needs a folder of its own. The
// folder must hold nothing else, because a rebuild deletes all its contents.
ImportJob prepared_import_job(const QString &folder, const ImportJobSpec &spec)
{
    QDir dir(folder);
    const QString marker = dir.filePath(QStringLiteral("job_complete"));
    QFile done(marker);
    if (done.open(QIODevice::ReadOnly)) {
        ImportJob job;
        job.report_path = dir.filePath(QStringLiteral("reporte general zq.txt"));
        // An empty or unreadable number converts to 0 and leads to a rebuild.
        job.cix_total_bytes = done.readAll().trimmed().toLongLong();
        if (job.cix_total_bytes > 0)
            return job;
    }
    dir.removeRecursively();
    dir.mkpath(QStringLiteral("."));
    ImportJob job = write_import_job(folder, spec);
    // Written last, so a run interrupted earlier leaves no marker and the next one starts over.
    write(marker, QByteArray::number(job.cix_total_bytes));
    return job;
}
