#pragma once
// Shared set-up of the session drivers under bench/ that run the real
// controller and window (cost_session, estimate_restart, catalog_session).
#include "support/shot_support.h"

#include <QApplication>
#include <QString>

#include <memory>

class AppController;
class Prompts;

// The start of a session driver's main(), in this order: fresh per-user
// folders (before the application object), the application with the
// program's look (apply_session_appearance), and numbered screenshots into
// `shot_folder`.
struct SessionStart
{
    SessionStart(int &argc, char **argv, const QString &shot_folder);

    const ShotUserFolders folders;
    QApplication app;
    ShotSeries shots;
};

// The program's look, as its start sets it up: the resource bundle, the
// density tier of the screen and the application's appearance.
void apply_session_appearance(QApplication &app);

// The real controller with `prompts` and the folder watch off, wired, its
// window over the whole screen (no window manager here), maximised, made the
// active window (without one, focus changes send no focus events and leaving
// a box would not finish its edit) and settled.
std::unique_ptr<AppController> start_session(Prompts &prompts);
