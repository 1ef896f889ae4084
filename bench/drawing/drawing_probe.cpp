// drawing_probe IN.json OUT.pdf [--png DIR] [--record OUT.jsonl]
// Draws the pieces listed in IN (a JSON list of {"datos_plano",
// "id_mecanizado" (default "S/D"), "etiq"}) one page each into OUT.pdf; with
// --png also each page as a 150-dpi image from the image canvas
// (DIR/page-NNN.png), with --record every canvas call as one JSON line
// ({"op": "page"} before each page). A page that fails to draw names the
// piece and the reason on stderr; then no file is written and the exit code
// is 1.
#include "base/core/json.h"
#include "base/drawing/canvas/drawing_document.h"
#include "base/drawing/canvas/painter_canvas.h"
#include "base/drawing/plano_taller.h"
#include "base/drawing/canvas/recording_canvas.h"
#include "base/exports/output_file.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <vector>

using namespace drawing;

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "drawing_probe: %s\n", message.toLocal8Bit().constData());
    return 1;
}

QString text_of(const Json &item, const char *key, const char *fallback)
{
    // A null value counts as missing, so a null label prints "N/A" as the page does.
    const auto it = item.find(key);
    if (it == item.end() || it->is_null())
        return QString::fromUtf8(fallback);
    return QString::fromStdString(it->is_string() ? it->get<std::string>() : it->dump());
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString png_dir, record_path;
    for (int i = 0; i < args.size(); ++i) {
        if ((args[i] == QLatin1String("--png") || args[i] == QLatin1String("--record")) && i + 1 < args.size()) {
            (args[i] == QLatin1String("--png") ? png_dir : record_path) = args[i + 1];
            args.remove(i, 2);
            --i;
        }
    }
    if (args.size() != 2)
        return fail(QStringLiteral("uso: drawing_probe IN.json OUT.pdf [--png DIR] [--record OUT.jsonl]"));

    QFile in(args[0]);
    if (!in.open(QIODevice::ReadOnly))
        return fail(args[0] + QStringLiteral(": ") + in.errorString());
    const Json items = Json::parse(in.readAll().toStdString(), nullptr, false);
    if (!items.is_array())
        return fail(args[0] + QStringLiteral(": se esperaba una lista JSON de piezas"));

    DrawingDocument document;
    if (!document.is_open())
        return fail(QStringLiteral("no se pudo iniciar el PDF"));
    RecordingCanvas recording;
    std::vector<QImage> images;
    for (size_t i = 0; i < items.size(); ++i) {
        const Json &item = items[i];
        if (!item.is_object())
            return fail(QStringLiteral("la pieza %1 de la lista no es un mapa").arg(i + 1));
        const Json empty = Json::object();
        const auto it = item.find("datos_plano");
        const Json &datos = it == item.end() ? empty : *it;
        const QString id = text_of(item, "id_mecanizado", "S/D");
        const QString etiq = text_of(item, "etiq", "");
        if (const VoidResult r = dibujar_plano_en_canvas(document.canvas(), datos, id, etiq); !r)
            return fail(r.error());
        if (const VoidResult r = document.end_page(); !r)
            return fail(id + QStringLiteral(": ") + r.error());
        if (!png_dir.isEmpty()) {
            PageImage page(150);
            if (const VoidResult r = dibujar_plano_en_canvas(page.canvas(), datos, id, etiq); !r)
                return fail(r.error());
            images.push_back(page.take());
        }
        if (!record_path.isEmpty()) {
            recording.begin_page();
            if (const VoidResult r = dibujar_plano_en_canvas(recording, datos, id, etiq); !r)
                return fail(r.error());
            recording.end_page();
        }
    }

    const exports::WriteOutcome out = document.save(args[1]);
    if (!out.ok())
        return fail(out.error);
    if (!record_path.isEmpty()) {
        const exports::WriteOutcome rec = exports::write_output_bytes(record_path, recording.jsonl());
        if (!rec.ok())
            return fail(rec.error);
    }
    if (!png_dir.isEmpty()) {
        QDir().mkpath(png_dir);
        for (size_t i = 0; i < images.size(); ++i) {
            const QString path =
                QDir(png_dir).filePath(QStringLiteral("page-%1.png").arg(i + 1, 3, 10, QLatin1Char('0')));
            if (!images[i].save(path, "PNG"))
                return fail(path + QStringLiteral(": no se pudo escribir la imagen"));
        }
    }
    return 0;
}
