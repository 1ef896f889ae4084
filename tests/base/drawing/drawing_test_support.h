#pragma once
// Drawing a piece on the recording canvas and looking through what it drew.
#include "base/core/json.h"
#include "base/drawing/plano_taller.h"
#include "base/drawing/canvas/recording_canvas.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace drawing_test {

using drawing::CanvasRecord;
using Op = drawing::CanvasRecord::Op;

struct Drawn
{
    std::unique_ptr<drawing::RecordingCanvas> canvas = std::make_unique<drawing::RecordingCanvas>();
    VoidResult result = success();
    std::vector<drawing::RecordedText> recorded; // the texts the page's register drew
    const std::vector<CanvasRecord> &records() const { return canvas->records(); }
};

// Draws `plano` on a fresh recording canvas.
Drawn draw(const Json &plano, const QString &id = QStringLiteral("MEC-01"), const QString &etiq = {});

std::vector<const CanvasRecord *> select(const std::vector<CanvasRecord> &records,
                                         const std::function<bool(const CanvasRecord &)> &keep);
std::vector<const CanvasRecord *> of_op(const std::vector<CanvasRecord> &records, Op op);
// The texts drawn, in drawing order.
QStringList texts(const std::vector<CanvasRecord> &records);
// The first text record whose string is `text`, or nullptr.
const CanvasRecord *text_record(const std::vector<CanvasRecord> &records, const QString &text);
// Records of texts that start with `prefix`.
std::vector<const CanvasRecord *> texts_starting(const std::vector<CanvasRecord> &records, const QString &prefix);

// The panel outline: the rect stroked at width 1.5.
const CanvasRecord *panel_outline(const std::vector<CanvasRecord> &records);

// A square panel map with the given lists (each may be null: then absent).
Json panel(double lpx, double lpy, Json taladros = Json(), Json rutas = Json(), Json cortes = Json());

bool near(double a, double b, double tol = 0.01);
// Whether a bore label's field (its ink and 1.5 mm around it, as a reader
// takes it in) keeps clear of `circle`, its rim's stroke included, and of
// the circle's centre lines (3 mm past the rim). `reach`: the gap from the
// field's box to the rim, mm, when it returns true.
bool field_clear_of_bore(const CanvasRecord &label, const CanvasRecord &circle, double *reach = nullptr);

} // namespace drawing_test

#define MM (72.0 / 25.4)
