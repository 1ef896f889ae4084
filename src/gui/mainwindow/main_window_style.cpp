/*
 * Reads the style sheet resource as text, fills its template and sets the result on the window; a
 * sheet that cannot be opened or read is logged and the current style stays.
 */
#include "gui/mainwindow/main_window.h"

#include "base/paths/paths.h"
#include "base/settings/logger.h"
#include "gui/theme/style_sheet.h"

#include <QFile>
#include <QTextStream>

#include <exception>

void MainWindow::apply_styles()
{
    const QString path = QString::fromLatin1(kStyleSheetResource);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        vdlog::warning(QStringLiteral("No se encontró el archivo de estilos en: ") + sanitize_path_log(path));
        return;
    }
    try {
        QTextStream stream(&file);
        const QString text = stream.readAll();
        file.close();
        // Thrown to reach the handler below, so a partly read sheet is logged and not applied.
        if (stream.status() != QTextStream::Ok)
            throw std::runtime_error("lectura incompleta");
        setStyleSheet(fill_style_template(text));
    } catch (const std::exception &e) {
        vdlog::error(QStringLiteral("Error cargando style.qss: ") + QString::fromUtf8(e.what()));
    }
}
