/*
 * Supplies Spanish names for the file kinds that Qt's icon provider asks to have translated,
 * through an exact lookup in a fixed table; it takes effect once installed as an application
 * translator.
 */
#include "gui/mainwindow/file_kind_translator.h"

#include <cstring>

namespace {

struct Kind
{
    const char *source;
    const char *spanish;
};

// What QAbstractFileIconProvider::type() asks for, on every platform.
constexpr Kind kKinds[] = {
    {"Folder", "Carpeta"}, {"File Folder", "Carpeta de archivos"}, {"File", "Archivo"}, {"%1 File", "Archivo %1"},
    {"Drive", "Unidad"},   {"Shortcut", "Acceso directo"},         {"Alias", "Alias"},  {"Unknown", "Desconocido"},
};

} // namespace

FileKindTranslator::FileKindTranslator(QObject *parent) : QTranslator(parent) {}

QString FileKindTranslator::translate(const char *context, const char *source_text, const char *, int) const
{
    // An empty result tells Qt there is no translation here, so other contexts are left alone.
    if (!context || !source_text || std::strcmp(context, "QAbstractFileIconProvider") != 0)
        return QString();
    // The whole string must match, and "%1" is still unfilled at this point, so the Spanish text
    // has to keep it.
    for (const Kind &kind : kKinds)
        if (std::strcmp(source_text, kind.source) == 0)
            return QString::fromUtf8(kind.spanish);
    return QString();
}
