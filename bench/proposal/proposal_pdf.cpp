// proposal_pdf IN.json OUT.pdf [--bundle FILE.rcc|none]
// Writes the proposal PDF of the `propuesta` record in IN.json to OUT.pdf
// with generate_pdf_quote. The resource bundle with the Inter faces is
// resources.rcc beside this program or one folder up, another one with
// --bundle, or none. Exit code 0: written; 1: not written (the reason is in
// the log on standard output); 2: the write was refused (the advice text on
// standard error).
#include "base/core/json.h"
#include "base/proposal/pdf_quote.h"
#include "base/settings/logger.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QResource>

#include <cstdio>

namespace {

int usage()
{
    std::fprintf(stderr, "uso: proposal_pdf IN.json OUT.pdf [--bundle FILE.rcc|none]\n");
    return 1;
}

QString default_bundle()
{
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString &candidate :
         {QString(dir + QStringLiteral("/resources.rcc")), QString(dir + QStringLiteral("/../resources.rcc"))}) {
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return QString();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString bundle = default_bundle();
    const qsizetype at = args.indexOf(QStringLiteral("--bundle"));
    if (at >= 0) {
        if (at + 1 >= args.size())
            return usage();
        bundle = args[at + 1] == QLatin1String("none") ? QString() : args[at + 1];
        args.remove(at, 2);
    }
    if (args.size() != 2)
        return usage();
    if (!bundle.isEmpty() && !QResource::registerResource(bundle))
        vdlog::warning(QStringLiteral("No se pudo registrar el paquete de recursos: ") + bundle);

    QFile in(args[0]);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "proposal_pdf: %s: %s\n", qPrintable(args[0]), qPrintable(in.errorString()));
        return 1;
    }
    const Json propuesta = Json::parse(in.readAll().toStdString(), nullptr, false);
    if (propuesta.is_discarded()) {
        std::fprintf(stderr, "proposal_pdf: %s: no es JSON\n", qPrintable(args[0]));
        return 1;
    }
    const proposal::QuotePdfOutcome outcome = proposal::generate_pdf_quote(propuesta, args[1]);
    if (outcome.denied) {
        std::fprintf(stderr, "%s\n", outcome.denied->message.toUtf8().constData());
        return 2;
    }
    return outcome.written ? 0 : 1;
}
