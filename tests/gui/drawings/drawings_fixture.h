#pragma once
// Pieces and a panel in a window of its own, with scripted prompts, the
// recording desktop, a pool of the test's own and an isolated user folder.
#include "../../app/scripted_prompts.h"
#include "base/core/json.h"
#include "base/cutlist/pieza.h"
#include "platform/desktop.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <QThreadPool>
#include <QWidget>

#include <memory>
#include <vector>

class GestorPlanosWidget;

namespace drawings_test {

using PiezaList = std::vector<std::shared_ptr<Pieza>>;

// A 600 x 450 panel with `drills` bores, `cuts` groove rectangles and
// `routes` routed paths; a list left out when its count is negative.
Json plano(int drills, int cuts, int routes);
// A machined piece: requiere_plano set, 600 x 450, material "Melamina Blanca 18mm".
std::shared_ptr<Pieza> pieza(const QString &id, const QString &etiq = {}, Json datos = plano(2, 0, 0),
                             bool requiere_plano = true);
// `n` machined pieces MEC-01 ... with labels "P1" ...
PiezaList piezas(int n);

struct PanelFixture
{
    PanelFixture();
    ~PanelFixture();

    // Loads `list` and waits for nothing: loading is synchronous.
    void load(const PiezaList &list, const QString &base_path = {});
    // Runs the event loop until the panel's export has ended; false after 60 s.
    bool wait_export();
    bool wait_preview();
    QString export_folder() const; // the folder the picker answers
    QString preview_folder() const; // where previews go: TMPDIR/vadovada-<uid>

    TestEnv env;
    ScriptedPrompts prompts;
    platform::RecordingDesktop desktop;
    QThreadPool pool;
    QWidget window; // the panel's top-level window
    GestorPlanosWidget *panel = nullptr;
    std::unique_ptr<QSignalSpy> state_spy;
    std::unique_ptr<QSignalSpy> export_spy;
    std::unique_ptr<QSignalSpy> preview_spy;
};

// Names of the files in a folder, sorted.
QStringList files_in(const QString &folder);

} // namespace drawings_test
