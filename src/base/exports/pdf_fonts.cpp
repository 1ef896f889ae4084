/*
 * Loads the bundled font files into Qt's font database on first use and builds QFonts from the
 * family names Qt reports back. Each public function asks for a family, which triggers the
 * registration; an empty name makes the font builders fall back to a generic family, so a missing
 * resource changes a document's look without stopping it. The two names are written inside the
 * one-time call and only read afterwards.
 */
#include "base/exports/pdf_fonts.h"

#include "base/settings/logger.h"

#include <QFontDatabase>
#include <QStringList>

#include <mutex>

namespace exports {
namespace {

struct Families
{
    QString sans;
    QString mono;
};

Families register_fonts()
{
    static const char *const files[] = {
        ":/vd_pdf_fonts/LiberationSans-Regular.ttf", ":/vd_pdf_fonts/LiberationSans-Bold.ttf",
        ":/vd_pdf_fonts/LiberationSans-Italic.ttf",  ":/vd_pdf_fonts/LiberationSans-BoldItalic.ttf",
        ":/vd_pdf_fonts/LiberationMono-Regular.ttf",
    };
    Families families;
    for (const char *file : files) {
        // A refused file gives -1 and a loaded one may still report no family; both end as an
        // empty list, and only this file is skipped.
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        const QStringList names = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (names.isEmpty()) {
            vdlog::warning(QStringLiteral("No se pudo registrar la fuente PDF ") + QString::fromLatin1(file));
            continue;
        }
        // The first name found fills the slot, so bold and italic are chosen later by QFont flags,
        // not by family.
        QString &slot = QString::fromLatin1(file).contains(QLatin1String("Mono")) ? families.mono : families.sans;
        if (slot.isEmpty())
            slot = names.first();
    }
    return families;
}

const Families &families()
{
    static std::once_flag once;
    static Families registered;
    std::call_once(once, [] { registered = register_fonts(); });
    return registered;
}

QFont outline_font(const QString &family, double point_size, bool bold, bool italic)
{
    QFont font(family);
    font.setPointSizeF(point_size);
    font.setBold(bold);
    font.setItalic(italic);
    // Without hinting, glyph advances scale with the size instead of snapping to pixels.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::ForceOutline));
    font.setKerning(true);
    return font;
}

} // namespace

QString pdf_sans_family()
{
    return families().sans;
}

QFont pdf_font(double point_size, bool bold)
{
    const QString family = pdf_sans_family();
    return outline_font(family.isEmpty() ? QStringLiteral("Sans Serif") : family, point_size, bold, false);
}

QFont pdf_italic_font(double point_size)
{
    const QString family = pdf_sans_family();
    return outline_font(family.isEmpty() ? QStringLiteral("Sans Serif") : family, point_size, false, true);
}

QFont pdf_mono_font(double point_size)
{
    const QString family = families().mono;
    QFont font = outline_font(family.isEmpty() ? QStringLiteral("Monospace") : family, point_size, false, false);
    font.setStyleHint(QFont::Monospace);
    return font;
}

} // namespace exports
