/*
 * Runs the plan drawing on a recording canvas and picks records out of the result for tests to
 * assert on. draw() comes first; the lookups then go through its records in drawing order, several
 * of them by way of select(). The record pointers they hand back lead into the vector passed in,
 * so the Drawn that owns the canvas must outlive them.
 */
#include "drawing_test_support.h"

#include "label_check.h"

#include <cmath>

namespace drawing_test {

Drawn draw(const Json &plano, const QString &id, const QString &etiq)
{
    // A failed drawing is not raised here: it stays in d.result, beside whatever was recorded.
    Drawn d;
    d.result = drawing::dibujar_plano_en_canvas(*d.canvas, plano, id, etiq, &d.recorded);
    return d;
}

std::vector<const CanvasRecord *> select(const std::vector<CanvasRecord> &records,
                                         const std::function<bool(const CanvasRecord &)> &keep)
{
    std::vector<const CanvasRecord *> out;
    for (const CanvasRecord &r : records)
        if (keep(r))
            out.push_back(&r);
    return out;
}

std::vector<const CanvasRecord *> of_op(const std::vector<CanvasRecord> &records, Op op)
{
    return select(records, [op](const CanvasRecord &r) { return r.op == op; });
}

QStringList texts(const std::vector<CanvasRecord> &records)
{
    QStringList out;
    for (const CanvasRecord *r : of_op(records, Op::Text))
        out << r->text;
    return out;
}

const CanvasRecord *text_record(const std::vector<CanvasRecord> &records, const QString &text)
{
    for (const CanvasRecord &r : records)
        if (r.op == Op::Text && r.text == text)
            return &r;
    return nullptr;
}

std::vector<const CanvasRecord *> texts_starting(const std::vector<CanvasRecord> &records, const QString &prefix)
{
    return select(records, [&](const CanvasRecord &r) { return r.op == Op::Text && r.text.startsWith(prefix); });
}

const CanvasRecord *panel_outline(const std::vector<CanvasRecord> &records)
{
    for (const CanvasRecord &r : records)
        if (r.op == Op::Rect && r.line_width == 1.5)
            return &r;
    return nullptr;
}

Json panel(double lpx, double lpy, Json taladros, Json rutas, Json cortes)
{
    // An empty array is not null, so it still writes its key; only a null list leaves the key out.
    Json p = {{"lpx", lpx}, {"lpy", lpy}, {"lpz", 18}};
    if (!cortes.is_null())
        p["cortes"] = std::move(cortes);
    if (!taladros.is_null())
        p["taladros"] = std::move(taladros);
    if (!rutas.is_null())
        p["rutas"] = std::move(rutas);
    return p;
}

bool near(double a, double b, double tol)
{
    return std::abs(a - b) <= tol;
}

bool field_clear_of_bore(const CanvasRecord &label, const CanvasRecord &circle, double *reach)
{
    const double mm = drawing::mm;
    const QRectF ink = label_check::ink_box(label).bounds();
    const QRectF f = ink.adjusted(-1.5 * mm, -1.5 * mm, 1.5 * mm, 1.5 * mm);
    const QPointF c = circle.points[0];
    const double r = std::abs(circle.r), arm = r + 3 * mm, half = 0.2;
    // Distance from the circle's centre to the field on each axis, 0 where the centre lies within
    // the field's span. With dx 3 and dy 4 the nearest point is 5 away, which must reach the outer
    // edge of the stroked rim.
    const double dx = std::max({f.left() - c.x(), 0.0, c.x() - f.right()});
    const double dy = std::max({f.top() - c.y(), 0.0, c.y() - f.bottom()});
    if (std::hypot(dx, dy) < r + circle.line_width / 2)
        return false;
    // The horizontal centre line is taken as a thin strip, `half` to either side and `arm` long
    // each way; lying past one of its four sides is enough.
    const bool off_across =
        f.top() > c.y() + half || f.bottom() < c.y() - half || f.right() < c.x() - arm || f.left() > c.x() + arm;
    const bool off_up =
        f.left() > c.x() + half || f.right() < c.x() - half || f.top() > c.y() + arm || f.bottom() < c.y() - arm;
    // Measured from the ink without its margin, and written even if a centre line makes the result
    // false. A field on the rim has returned earlier and leaves it untouched.
    if (reach) {
        const double ix = std::max({ink.left() - c.x(), 0.0, c.x() - ink.right()});
        const double iy = std::max({ink.top() - c.y(), 0.0, c.y() - ink.bottom()});
        *reach = (std::hypot(ix, iy) - r) / mm;
    }
    return off_across && off_up;
}

} // namespace drawing_test
