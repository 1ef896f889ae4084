#pragma once
// An A4-portrait PDF document of workshop drawings, built in memory. The
// caller draws on canvas(), ends each page with end_page() (the next page
// starts only when something is drawn or another page is ended, so there is
// never a trailing blank page; a document without any page has one blank
// page) and then calls save(), which writes the file through the exports'
// output file: a temporary file renamed over the target, so an abandoned or
// failed document leaves no file and keeps an older one. Destroying the
// document without saving abandons it. Needs a QGuiApplication (fonts); any
// thread, one document per thread at a time.
#include "base/core/result.h"
#include "base/drawing/canvas/page_canvas.h"
#include "base/exports/output_file.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace drawing {

class DrawingDocument
{
public:
    DrawingDocument();
    ~DrawingDocument();
    DrawingDocument(const DrawingDocument &) = delete;
    DrawingDocument &operator=(const DrawingDocument &) = delete;

    // False when the PDF writer could not start (no QGuiApplication); then
    // every drawing operation throws CanvasError and finish() fails.
    bool is_open() const;

    PageCanvas &canvas();
    // Ends the current page: saved states still open are dropped. Fails
    // only when the PDF writer cannot start the page that follows.
    VoidResult end_page();

    // Ends the document and returns its bytes (once; later calls fail).
    Result<QByteArray> finish();
    // finish() and write the bytes to `path` (no path rule applied here).
    // A denied write comes back as Kind::Denied with the system's reason.
    exports::WriteOutcome save(const QString &path);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace drawing
