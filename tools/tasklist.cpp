// tasklist stand-in: lists this system's processes by image name, as
// "tasklist [/FI "IMAGENAME eq <name>[*]"] [/NH]" does (one line per process,
// the image name first; the name filter compares in any case).
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

#include "platform/process_list.h"

namespace {

// An empty pattern accepts every name. A final star compares only what precedes it, so "reg*"
// matches "REG.EXE", and "*" alone leaves an empty prefix that matches everything.
bool matches(const QString &name, const QString &pattern)
{
    if (pattern.isEmpty())
        return true;
    if (pattern.endsWith(u'*'))
        return name.startsWith(pattern.chopped(1), Qt::CaseInsensitive);
    return name.compare(pattern, Qt::CaseInsensitive) == 0;
}

} // namespace

// Checks all arguments before listing any process, so a bad one gives exit code 1 and no partial
// list.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString pattern;
    bool header = true;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i].compare(QLatin1String("/NH"), Qt::CaseInsensitive) == 0) {
            header = false;
        } else if (args[i].compare(QLatin1String("/FI"), Qt::CaseInsensitive) == 0 && i + 1 < args.size()) {
            // Takes the value after /FI; a /FI with nothing after it falls through to the error
            // below. Collapsing spaces first makes "IMAGENAME  eq  a.exe" three parts, while a
            // name containing a space gives more and is refused. A later filter replaces an
            // earlier one.
            const QStringList filter = args[++i].simplified().split(u' ');
            if (filter.size() != 3 || filter[0].compare(QLatin1String("IMAGENAME"), Qt::CaseInsensitive) != 0
                || filter[1].compare(QLatin1String("eq"), Qt::CaseInsensitive) != 0) {
                std::fputs("ERROR: El filtro de búsqueda no es válido.\n", stderr);
                return 1;
            }
            pattern = filter[2];
        } else {
            std::fputs("ERROR: Argumento u opción no válidos.\n", stderr);
            return 1;
        }
    }
    QStringList lines;
    // Padding to 25 columns never cuts: "bash" gets 21 spaces, and a longer name is kept whole.
    for (const QString &name : platform::ProcessList().names())
        if (matches(name, pattern))
            lines.append(name.leftJustified(25) + QStringLiteral(" Console                    1"));
    // No match still exits with 0 and prints no header, so callers must tell it from the output.
    if (lines.isEmpty()) {
        std::puts("INFORMACIÓN: no hay tareas ejecutándose que coincidan con los criterios especificados.");
        return 0;
    }
    if (header)
        std::puts("Nombre de imagen          Nombre de sesión       Núm. de ses");
    for (const QString &line : lines)
        std::puts(line.toLocal8Bit().constData());
    return 0;
}
