/*
 * Sets up how the program looks, in steps that depend on their order. The process settings go
 * first, before the application object exists, since Qt reads them while starting. The density
 * tier needs that object, because it asks for the screens. The appearance comes last and turns the
 * theme's colours and font into a palette and a style sheet for the whole application.
 */
#include "app/app_appearance.h"

#include "base/paths/paths.h"
#include "base/theme/theme.h"
#include "gui/mainwindow/theme_access.h"
#include "platform/process_memory.h"
#include "platform/process_start.h"

#include <QApplication>
#include <QCursor>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QPalette>
#include <QScreen>
#include <QStyleFactory>

void prepare_process()
{
    platform::keep_freed_memory();
    // These replace values already in the environment. The software backend draws Qt Quick content
    // without the graphics card.
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    qputenv("QT_QUICK_BACKEND", "software");
    platform::set_system_qt_settings();
}

// The compact tier is the one for a screen 768 pixels high, whatever the real screen is.
void calibrate_density(bool force_compact)
{
    if (force_compact) {
        METRICS.calibrate_to_screen(768);
        return;
    }
    // Takes the screen under the mouse pointer. It can be null when the pointer is on no screen;
    // the primary screen is used then, and a height of 1080 if there is none at all.
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    METRICS.calibrate_to_screen(screen ? screen->geometry().height() : 1080);
}

namespace {

// Each @NAME@ mark is replaced wherever it occurs. A new mark in the text needs its own replace
// line below, or it reaches Qt as it stands and spoils that rule.
QString application_style_sheet()
{
    QString qss = QStringLiteral(
        "QWidget { color: @TEXT_PRIMARY@; font-family: '@FONT@'; }\n"
        "QToolTip { color: @SURFACE_BG@; background-color: @TEXT_PRIMARY@; border: 1px solid #000000; }\n"
        "QComboBox QAbstractItemView { color: @TEXT_PRIMARY@; background-color: @SURFACE_BG@; "
        "selection-color: @SURFACE_BG@; selection-background-color: @INFO@; }\n"
        "QTableWidget { color: @TEXT_PRIMARY@; gridline-color: @BORDER@; }\n"
        "QHeaderView::section { color: @TEXT_SECONDARY@; }\n");
    qss.replace(QStringLiteral("@FONT@"), theme_text(APP_FONT_PRIMARY));
    qss.replace(QStringLiteral("@TEXT_PRIMARY@"), theme_text(C_TEXT_PRIMARY));
    qss.replace(QStringLiteral("@SURFACE_BG@"), theme_text(C_SURFACE_BG));
    qss.replace(QStringLiteral("@INFO@"), theme_text(C_INFO));
    qss.replace(QStringLiteral("@BORDER@"), theme_text(C_BORDER));
    qss.replace(QStringLiteral("@TEXT_SECONDARY@"), theme_text(C_TEXT_SECONDARY));
    return qss;
}

// Starts from the palette in force, so roles not named here keep their colours.
void apply_palette(QApplication &app)
{
    QPalette palette = app.palette();
    const auto set = [&palette](QPalette::ColorRole role, const QColor &colour) {
        // The same colour goes to the three groups, so a selection keeps its look when the window
        // loses focus, and disabled text is not greyed by the palette.
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, role, colour);
    };
    const QColor text = theme_color(C_TEXT_PRIMARY);
    const QColor surface = theme_color(C_SURFACE_BG);
    set(QPalette::WindowText, text);
    set(QPalette::Text, text);
    set(QPalette::ButtonText, text);
    set(QPalette::HighlightedText, surface);
    set(QPalette::ToolTipText, surface);
    set(QPalette::PlaceholderText, theme_color(C_TEXT_MUTED));
    set(QPalette::Base, surface);
    set(QPalette::Window, QColor(240, 240, 240));
    set(QPalette::Button, QColor(240, 240, 240));
    set(QPalette::Highlight, theme_color(C_INFO));
    app.setPalette(palette);
}

} // namespace

void apply_application_appearance(QApplication &app)
{
    // The font files are registered before the font is set by family name, so that Qt can find the
    // family even where it is not installed.
    for (const char *font :
         {"assets/fonts/Inter-Regular.ttf", "assets/fonts/Montserrat-Regular.ttf", "assets/fonts/Montserrat-Bold.ttf"})
        QFontDatabase::addApplicationFont(resolve_qt_resource(QString::fromLatin1(font)));
    app.setFont(QFont(theme_text(APP_FONT_PRIMARY), 10));
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Follows the style change, so the palette is built on what the application has once Fusion is
    // set.
    apply_palette(app);
    app.setStyleSheet(application_style_sheet());
    app.setWindowIcon(QIcon(resolve_qt_resource(QStringLiteral("assets/logo_v2.ico"))));
}
