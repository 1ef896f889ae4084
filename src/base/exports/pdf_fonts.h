#pragma once
// The fonts of the PDF documents, registered by vd_base itself from its own
// resources (Liberation Sans, metric-compatible with Helvetica, and Liberation
// Mono for Courier), so exports render alike in the application, a worker
// thread and a test.
// Needs a QGuiApplication; thread-safe; registers once per process.
#include <QFont>
#include <QString>

namespace exports {

// Family name of the registered sans font; empty when registration failed
// (then Qt's default sans font is used and a warning is logged once).
QString pdf_sans_family();

// The document font ("Helvetica" / "Helvetica-Bold") at a size in points.
QFont pdf_font(double point_size, bool bold);
// "Helvetica-Oblique".
QFont pdf_italic_font(double point_size);
// "Courier".
QFont pdf_mono_font(double point_size);

} // namespace exports
