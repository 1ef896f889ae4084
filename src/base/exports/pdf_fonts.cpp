#include "base/exports/pdf_fonts.h"

#include "base/settings/logger.h"

#include <QFontDatabase>
#include <QStringList>

#include <mutex>

namespace exports {
namespace {

QString register_fonts()
{
    static const char *const files[] = {
        ":/vd_pdf_fonts/LiberationSans-Regular.ttf",
        ":/vd_pdf_fonts/LiberationSans-Bold.ttf",
        ":/vd_pdf_fonts/LiberationSans-Italic.ttf",
        ":/vd_pdf_fonts/LiberationSans-BoldItalic.ttf",
    };
    QString family;
    for (const char *file : files) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty())
            vdlog::warning(QStringLiteral("No se pudo registrar la fuente PDF ") + QString::fromLatin1(file));
        else if (family.isEmpty())
            family = families.first();
    }
    return family;
}

} // namespace

QString pdf_sans_family()
{
    static std::once_flag once;
    static QString family;
    std::call_once(once, [] { family = register_fonts(); });
    return family;
}

QFont pdf_font(double point_size, bool bold)
{
    const QString family = pdf_sans_family();
    QFont font(family.isEmpty() ? QStringLiteral("Sans Serif") : family);
    font.setPointSizeF(point_size);
    font.setBold(bold);
    font.setItalic(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::ForceOutline));
    font.setKerning(true);
    return font;
}

} // namespace exports
