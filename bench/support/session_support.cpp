/*
 * Brings up a session in two stages: constructing SessionStart creates the application and gives
 * it the program's look, then start_session builds, wires and shows a controller, which needs that
 * application to exist.
 */
#include "support/session_support.h"

#include "app/app_appearance.h"
#include "app/app_controller.h"
#include "gui/mainwindow/main_window.h"
#include "support/shot_support.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

SessionStart::SessionStart(int &argc, char **argv, const QString &shot_folder) : app(argc, argv), shots(shot_folder)
{
    apply_session_appearance(app);
}

void apply_session_appearance(QApplication &app)
{
    load_app_resources();
    // Passing false lets the tier follow the actual screen instead of the forced compact one.
    calibrate_density(false);
    apply_application_appearance(app);
}

std::unique_ptr<AppController> start_session(Prompts &prompts)
{
    AppController::Options options;
    options.prompts = &prompts;
    options.start_watch = false;
    auto controller = std::make_unique<AppController>(options);
    controller->wire();
    controller->ui()->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    controller->ui()->showMaximized();
    QApplication::setActiveWindow(controller->ui());
    settle(500);
    return controller;
}
