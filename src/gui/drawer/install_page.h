#pragma once
// The side drawer's install page (page 0): the catalogue of Polyboard
// configuration packages of the maker's service, grouped by category in
// collapsible sections, each package with its "⬇️ Descargar" button. A click
// settles the Polyboard version (the installed ones, the user's choice, the
// advice for version 7) and emits install_requested; the controller installs.
//
// The frame calls _build_install_content at every opening of "install". Boxes
// and the version picker go through Prompts, with `dialog_parent` as parent.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include "base/core/json.h"

class PolyboardRegistry;
class Prompts;
class QFrame;
class QVBoxLayout;
class WorkerRecursos;

class InstallPage : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstallPage)

public:
    // `dialog_parent` (the drawer) parents the boxes; `registry` is the
    // registry stand-in when null. `prompts` is asked afresh for every box.
    using PromptsSource = std::function<Prompts &()>;
    InstallPage(PromptsSource prompts, QWidget *dialog_parent, PolyboardRegistry *registry = nullptr);
    InstallPage(Prompts &prompts, QWidget *dialog_parent, PolyboardRegistry *registry = nullptr);
    ~InstallPage() override; // stops a running fetch first

    void _setup_install_ui();
    void _build_install_content();
    void _populate_dynamic_recursos(const Json &data, bool success);
    QFrame *_crear_fila_recurso(const QString &categoria, const QString &nombre_recurso, const QString &archivo_zip);
    // The rows' look, for the style sheet of the section that holds them.
    static QString row_style_sheet();
    void _handle_download_request(const QString &categoria, const QString &archivo_zip);

    QVBoxLayout *install_layout = nullptr;
    QPointer<QWidget> dyn_container;
    QPointer<QVBoxLayout> dyn_layout;
    // The fetch in progress, or null; cleared only by the thread it names.
    QPointer<WorkerRecursos> recursos_thread;

signals:
    void install_requested(const QString &categoria, const QString &archivo_zip, const QString &target_version);

private:
    Prompts &prompts() const { return m_prompts(); }
    PromptsSource m_prompts;
    QWidget *m_dialog_parent = nullptr;
    PolyboardRegistry *m_registry = nullptr;
};
