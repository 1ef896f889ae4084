#pragma once
// The application-wide look set before the first window: density tier, fonts,
// style, palette and the application style sheet, and the window icon.
class QApplication;

// What the process sets before any Qt code: the allocator's settings, the QML
// view's basic style and software renderer (so the window's own painting
// never goes through OpenGL) and, on Windows, the expression matcher's mode.
void prepare_process();

// Calibrates the metrics to the height of the screen under the cursor (the
// primary screen when none holds it), or to 768 when `force_compact`.
void calibrate_density(bool force_compact);

void apply_application_appearance(QApplication &app);
