// reg.exe stand-in: "reg.exe import <file>" imports a ".reg" file into the
// current user's registry stand-in (registry.json). Exit 0 on success, 1 with
// the reason on standard error otherwise.
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

#include "platform/registry.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2 || args[0].compare(QLatin1String("import"), Qt::CaseInsensitive) != 0) {
        std::fputs("ERROR: Sintaxis no válida.\nEscriba \"REG IMPORT archivo.reg\".\n", stderr);
        return 1;
    }
    QString error;
    if (!platform::Registry().import_reg_file(args[1], &error)) {
        std::fprintf(stderr, "ERROR: Error al obtener acceso al Registro. %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    std::puts("La operación se completó correctamente.");
    return 0;
}
