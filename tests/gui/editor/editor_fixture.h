#pragma once
// A shown host for the piece editor with its catalogue, a small script runner
// for user actions and a field view of the controls that test tables compare.
#include "base/core/json.h"
#include "gui/editor/piece_editor_drawer.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

#define QCOMPARE_JSON(actual, expected)                                                                                \
    QCOMPARE(QString::fromStdString(Json(actual).dump()), QString::fromStdString(Json(expected).dump()))

class InteractivePieceView;

QStringList strings(std::initializer_list<const char *> texts);

// A 19-value PieceRow, empty but for the given positions.
QStringList piece_row(std::initializer_list<std::pair<int, const char *>> values);

// Presses the left button on the preview where scene point `p` is shown.
void press_scene(InteractivePieceView *view, QPointF p);
// The middle of a side of the drawn piece, in scene units.
QPointF side_middle(const InteractivePieceView *view, const QString &side);

struct EditorHost
{
    EditorHost();

    QWidget host;
    PieceEditorDrawer *drawer = nullptr;
    Json catalogue = Json::object();
    QList<std::pair<int, PieceEditData>> saved;
    int closed = 0;

    // open_drawer, then the slide run to its end.
    void open(int row = -1, const std::optional<QStringList> &piece = std::nullopt, const QStringList &edges = {});
    void finish_slide();
    void click_side(const QString &side);
    // One action per entry: "tool canto|ranura|bisagra", "pick <code>",
    // "side <S>", "type <field> <text>" (largo, ancho, cant, etiq, mat, dist,
    // prof, esp, count, desc), "print", "corte", "veta".
    void run(const QStringList &actions);
    PieceEditData save();

    // title, mat, cant, l, a, etiq, veta, corte, desc, desc_shown, print,
    // bands ("L1=..,L2=..,A1=..,A2=.."), hinge ("side:count"), hinge_input,
    // hinge_label, groove ("side:dist/prof/esp"), groove_inputs, groove_label, tool.
    QMap<QString, QString> fields() const;
};

// Compares "key=value" entries with `actual`; returns the mismatches, one a line.
QString mismatches(const QMap<QString, QString> &actual, const QStringList &expected);
