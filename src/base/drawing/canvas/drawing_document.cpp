#include "base/drawing/canvas/drawing_document.h"

#include "base/drawing/canvas/painter_canvas.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

namespace drawing {
namespace {

constexpr int kResolution = 1200;

// Starts the next page lazily, so that ending the last page adds no blank one.
class DocumentCanvas final : public PainterCanvas
{
public:
    DocumentCanvas(QPdfWriter &writer, QPainter &painter, double device_height_pt)
        : PainterCanvas(painter, kResolution, device_height_pt), m_writer(writer), m_painter(painter)
    {
    }

protected:
    void before_paint() override
    {
        if (m_pending)
            start_next_page();
    }

    void page_ended() override
    {
        if (m_pending)
            start_next_page(); // the page just ended was left blank: it still counts
        m_pending = true;
        PainterCanvas::page_ended();
    }

private:
    void start_next_page()
    {
        m_pending = false;
        if (!m_painter.isActive() || !m_writer.newPage())
            throw CanvasError(QStringLiteral("no se pudo empezar una página nueva del PDF"));
        // The painter keeps its state across pages; set it afresh on the new one.
        m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(Qt::NoBrush);
        m_painter.resetTransform();
    }

    QPdfWriter &m_writer;
    QPainter &m_painter;
    bool m_pending = false;
};

} // namespace

struct DrawingDocument::Impl
{
    QBuffer buffer;
    std::unique_ptr<QPdfWriter> writer;
    QPainter painter;
    std::unique_ptr<DocumentCanvas> canvas;
    bool finished = false;
};

DrawingDocument::DrawingDocument() : d(std::make_unique<Impl>())
{
    d->buffer.open(QIODevice::WriteOnly);
    d->writer = std::make_unique<QPdfWriter>(&d->buffer);
    d->writer->setResolution(kResolution);
    d->writer->setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    // The device's own page height: A4 comes out as 842 points, and page
    // y 0 must sit on its bottom edge.
    const double height_pt = d->writer->pageLayout().fullRectPoints().height();
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        d->painter.begin(d->writer.get());
    d->canvas = std::make_unique<DocumentCanvas>(*d->writer, d->painter, height_pt);
}

DrawingDocument::~DrawingDocument()
{
    if (d->painter.isActive())
        d->painter.end(); // abandoned: the bytes go nowhere
}

bool DrawingDocument::is_open() const
{
    return d->painter.isActive();
}

PageCanvas &DrawingDocument::canvas()
{
    return *d->canvas;
}

VoidResult DrawingDocument::end_page()
{
    try {
        d->canvas->end_page();
    } catch (const CanvasError &e) {
        return VoidResult::failure(QString::fromStdString(e.what()));
    }
    return success();
}

Result<QByteArray> DrawingDocument::finish()
{
    if (d->finished)
        return Result<QByteArray>::failure(QStringLiteral("el documento ya se cerró"));
    d->finished = true;
    if (!d->painter.isActive())
        return Result<QByteArray>::failure(
            QStringLiteral("no se pudo iniciar el PDF (se necesita una QGuiApplication)"));
    if (!d->painter.end())
        return Result<QByteArray>::failure(QStringLiteral("no se pudo terminar el PDF"));
    d->buffer.close();
    return d->buffer.data();
}

exports::WriteOutcome DrawingDocument::save(const QString &path)
{
    Result<QByteArray> bytes = finish();
    if (!bytes)
        return exports::WriteOutcome{exports::WriteOutcome::Kind::Failed, path + QStringLiteral(": ") + bytes.error()};
    return exports::write_output_bytes(path, bytes.value());
}

} // namespace drawing
