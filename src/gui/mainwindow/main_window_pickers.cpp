// The file pickers of the piece-table page and the prompts in front of them.
#include "gui/mainwindow/main_window.h"

#include "gui/mainwindow/prompts.h"

namespace {

// The picker answers with a list even where one path is wanted. A cancelled picker's empty list
// becomes an empty string, which the callers test to stop without emitting.
QString first_or_empty(const QStringList &paths)
{
    return paths.isEmpty() ? QString() : paths.first();
}

} // namespace

// "cancel" stops here, "discard" falls through to the picker at once, and "save" puts the picker
// off until the save has been dealt with.
void MainWindow::pre_load_project()
{
    const QString answer = check_unsaved_changes();
    if (answer == QStringLiteral("cancel"))
        return;
    if (answer == QStringLiteral("save")) {
        // Set before the signal: a directly connected receiver runs inside the emit and must
        // already find the request. The picker is not opened on this path.
        pending_open_load_dialog = true;
        emit sig_save_request(false);
        return;
    }
    _load_project_dialog();
}

// Follows the same three answers as pre_load_project().
void MainWindow::pre_import_files()
{
    const QString answer = check_unsaved_changes();
    if (answer == QStringLiteral("cancel"))
        return;
    if (answer == QStringLiteral("save")) {
        // A flag of its own tells the import picker from the project picker once the save is over.
        pending_open_import_dialog = true;
        emit sig_save_request(false);
        return;
    }
    _open_files_dialog();
}

// Several reports may be chosen at once; they leave together in one signal, as a single import.
void MainWindow::_open_files_dialog()
{
    const QStringList paths =
        m_prompts->pick(this,
                        {PickerSpec::OpenFiles, QStringLiteral("Seleccionar Reportes ZQ"), QString(),
                         QStringLiteral("Text Files (*.txt);;CSV Files (*.csv);;All Files (*)")});
    if (!paths.isEmpty())
        emit sig_load_files(paths);
}

void MainWindow::_load_project_dialog()
{
    const QString path = first_or_empty(m_prompts->pick(this,
                                                        {PickerSpec::OpenFile, QStringLiteral("Cargar Proyecto"),
                                                         QString(), QStringLiteral("ZQ Project (*.dpro *.zqp)")}));
    if (!path.isEmpty())
        emit sig_load_project(path);
}

void MainWindow::_save_as_project_dialog()
{
    // Keeps a second save from being started while one is still running.
    if (is_saving_in_progress)
        return;
    QString path = first_or_empty(m_prompts->pick(this,
                                                  {PickerSpec::SaveFile, QStringLiteral("Guardar Proyecto Como"),
                                                   QString(), QStringLiteral("ZQ Project (*.dpro *.zqp)")}));
    if (path.isEmpty()) {
        // Giving up the file name gives up what was waiting for the save: closing, a new project,
        // an import or either picker. A flag left set could set off that action after a later,
        // unrelated save.
        pending_close = false;
        pending_new = false;
        pending_import = false;
        pending_open_load_dialog = false;
        pending_open_import_dialog = false;
        return;
    }
    // Exact comparison: "x.DPRO" is not a project name yet and becomes "x.DPRO.dpro".
    if (!path.endsWith(QStringLiteral(".dpro")) && !path.endsWith(QStringLiteral(".zqp")))
        path += QStringLiteral(".dpro");
    // By now the path has an accepted ending: "cocina" has become "cocina.dpro", while
    // "cocina.zqp" is unchanged.
    emit sig_save_project(path);
}

void MainWindow::_export_excel_dialog()
{
    QString path =
        first_or_empty(m_prompts->pick(this,
                                       {PickerSpec::SaveFile, QStringLiteral("Exportar Excel"),
                                        QStringLiteral("Reporte_Corte.xlsx"), QStringLiteral("Excel Files (*.xlsx)")}));
    if (path.isEmpty())
        return;
    // The cut-list writer names its workbooks after this path: keep it an xlsx name.
    if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    // Case does not matter in this check, unlike the project's: "Corte.XLSX" stays as it is, but
    // "Corte.xls" becomes "Corte.xls.xlsx".
    emit sig_export_excel(path);
}

// Asks for a folder and not a file name, since the export produces several files.
void MainWindow::_export_layout_dialog()
{
    const QString folder = first_or_empty(m_prompts->pick(
        this,
        {PickerSpec::ExistingDirectory,
         QStringLiteral("Seleccionar Carpeta para Exportar Múltiples Archivos (SketchUp)"), QString(), QString()}));
    if (!folder.isEmpty())
        emit sig_export_layout(folder);
}

void MainWindow::_export_pdf_dialog()
{
    // The picker is told to accept an existing directory, so the signal carries a folder and the
    // names of the PDFs are left to the receiver.
    const QString folder = first_or_empty(
        m_prompts->pick(this,
                        {PickerSpec::ExistingDirectory, QStringLiteral("Seleccionar Carpeta para Exportar PDFs"),
                         QString(), QString()}));
    if (!folder.isEmpty())
        emit sig_export_pdf(folder);
}
