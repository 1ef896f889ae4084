/*
 * Checks how the main window asks for files and folders and what it emits with the answer. Most
 * tests queue answers in ScriptedPrompts, start a window action, then compare the signal arguments
 * and the recorded PickerSpec; an empty queue acts as a cancelled picker. Other tests build the
 * window without scripted prompts, so real Qt dialogs open. There a zero timer is armed first,
 * because the dialog call blocks in its own event loop, and the timer's lambda reads the dialog
 * and rejects it.
 */
#include "test_mainwindow.h"

#include "scripted_prompts.h"
#include "support/test_env.h"

#include "gui/mainwindow/main_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QResource>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

// Members are built from top to bottom and destroyed in reverse, so the environment is ready
// before the window is constructed and the prompts outlive the window that was given their
// address.
struct Fixture
{
    TestEnv env;
    ScriptedPrompts prompts;
    MainWindow window{&prompts};
};

} // namespace

// Qt's own dialogs are looked at over the styled window: the resource bundle
// holds its style sheet (the class runs alone too, not only after another
// class of this program registered it).
void TestPickers::initTestCase()
{
    // VD_BUILD_DIR has to expand to a string literal, since it is joined to the file name at
    // compile time. If the registration fails, Qt Test runs none of the test functions of this
    // class.
    QVERIFY(QResource::registerResource(QStringLiteral(VD_BUILD_DIR "/resources.rcc")));
}

// Nothing to reset here: each test creates its environment as a local object.
void TestPickers::init() {}

// Three outcomes are covered for both actions: the window requests a save and opens no picker yet,
// opens the picker at once, or does neither after Cancelar. The save_requests and pickers columns
// are therefore never both 1 in a row.
void TestPickers::preActionFlags_data()
{
    QTest::addColumn<bool>("import"); // pre_import_files, else pre_load_project
    QTest::addColumn<bool>("modified");
    // Index of the button given as the answer: 0 for Sí, 1 for No, 2 for Cancelar. The value -2
    // means that no answer is queued, because an unmodified project should not raise the question.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<int>("save_requests");
    QTest::addColumn<int>("pickers");
    QTest::newRow("load: no changes opens picker") << false << false << -2 << false << 0 << 1;
    QTest::newRow("load: Sí saves first") << false << true << 0 << true << 1 << 0;
    QTest::newRow("load: No opens picker") << false << true << 1 << false << 0 << 1;
    QTest::newRow("load: Cancelar") << false << true << 2 << false << 0 << 0;
    QTest::newRow("import: no changes opens picker") << true << false << -2 << false << 0 << 1;
    QTest::newRow("import: Sí saves first") << true << true << 0 << true << 1 << 0;
    QTest::newRow("import: No opens picker") << true << true << 1 << false << 0 << 1;
    QTest::newRow("import: Cancelar") << true << true << 2 << false << 0 << 0;
}

void TestPickers::preActionFlags()
{
    QFETCH(bool, import);
    QFETCH(bool, modified);
    QFETCH(int, answer);
    QFETCH(bool, flag);
    QFETCH(int, save_requests);
    QFETCH(int, pickers);
    Fixture f;
    f.window.set_modified_state(modified);
    if (answer != -2)
        f.prompts.message_answers.enqueue(answer);
    // The lambda below reads the flag through this pointer while the signal is being emitted.
    // Checking it only afterwards could not tell a flag set before the emission from one set after
    // it.
    bool *watched = import ? &f.window.pending_open_import_dialog : &f.window.pending_open_load_dialog;
    QList<bool> flag_at_emission;
    QObject::connect(&f.window, &MainWindow::sig_save_request, &f.window, [&](bool force) {
        // A failing QVERIFY returns from the lambda only. Nothing is appended then, so a row that
        // expects one save request also fails at the size comparison.
        QVERIFY(!force);
        flag_at_emission.append(*watched);
    });
    if (import)
        f.window.pre_import_files();
    else
        f.window.pre_load_project();
    QCOMPARE(flag_at_emission.size(), save_requests);
    if (save_requests)
        QVERIFY(flag_at_emission.first()); // set before the emission
    QCOMPARE(*watched, flag);
    // No picker answer is queued in any row, so an opened picker is cancelled; its spec is
    // recorded all the same.
    QCOMPARE(f.prompts.pickers.size(), pickers);
    if (pickers) {
        const PickerSpec &spec = f.prompts.pickers.first();
        if (import) {
            QCOMPARE(spec.kind, PickerSpec::OpenFiles);
            QCOMPARE(spec.title, QStringLiteral("Seleccionar Reportes ZQ"));
            QCOMPARE(spec.filter, QStringLiteral("Text Files (*.txt);;CSV Files (*.csv);;All Files (*)"));
        } else {
            QCOMPARE(spec.kind, PickerSpec::OpenFile);
            QCOMPARE(spec.title, QStringLiteral("Cargar Proyecto"));
            QCOMPARE(spec.filter, QStringLiteral("ZQ Project (*.dpro *.zqp)"));
        }
    }
    QCOMPARE(f.window.is_modified, modified); // a prompt answer never changes it
}

// The two project endings are matched case-sensitively, and another ending is extended, not
// replaced: x.DPRO becomes x.DPRO.dpro and x.txt becomes x.txt.dpro.
void TestPickers::saveAsExtension_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("emitted");
    QTest::newRow("no extension") << QStringLiteral("/p/cocina") << QStringLiteral("/p/cocina.dpro");
    QTest::newRow(".dpro kept") << QStringLiteral("/p/cocina.dpro") << QStringLiteral("/p/cocina.dpro");
    QTest::newRow(".zqp kept") << QStringLiteral("/p/cocina.zqp") << QStringLiteral("/p/cocina.zqp");
    QTest::newRow(".txt gets .dpro") << QStringLiteral("/p/x.txt") << QStringLiteral("/p/x.txt.dpro");
    QTest::newRow("capitals get .dpro") << QStringLiteral("x.DPRO") << QStringLiteral("x.DPRO.dpro");
}

void TestPickers::saveAsExtension()
{
    QFETCH(QString, chosen);
    QFETCH(QString, emitted);
    Fixture f;
    f.window.pending_new = true;
    // An answer is a list of paths even for a save picker, which uses a single element.
    f.prompts.pick_answers.enqueue({chosen});
    QSignalSpy spy(&f.window, &MainWindow::sig_save_project);
    f.window._save_as_project_dialog();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toString(), emitted);
    QCOMPARE(f.prompts.pickers.first().kind, PickerSpec::SaveFile);
    QCOMPARE(f.prompts.pickers.first().title, QStringLiteral("Guardar Proyecto Como"));
    QCOMPARE(f.prompts.pickers.first().filter, QStringLiteral("ZQ Project (*.dpro *.zqp)"));
    QVERIFY(f.window.pending_new); // the waiting action runs after this save
}

// With no answer queued the save picker is cancelled. All five flags must drop together, or an
// action the user has given up could still run after some later save.
void TestPickers::saveAsCancelClearsFlags()
{
    Fixture f;
    f.window.pending_close = f.window.pending_new = f.window.pending_import = true;
    f.window.pending_open_load_dialog = f.window.pending_open_import_dialog = true;
    f.window.pending_import_files = {QStringLiteral("/r/reporte general zq.txt")};
    QSignalSpy spy(&f.window, &MainWindow::sig_save_project);
    f.window._save_as_project_dialog();
    QCOMPARE(spy.count(), 0);
    for (bool flag : {f.window.pending_close, f.window.pending_new, f.window.pending_import,
                      f.window.pending_open_load_dialog, f.window.pending_open_import_dialog})
        QVERIFY(!flag);
    // Only the flags are cleared; the list of files to import keeps its entry.
    QCOMPARE(f.window.pending_import_files, QStringList{QStringLiteral("/r/reporte general zq.txt")});
}

// While a save is running the method returns before it opens a picker. Unlike a cancelled picker,
// this early return leaves the flag set, so the request to close is not lost.
void TestPickers::saveAsWhileSavingDoesNothing()
{
    Fixture f;
    f.window.set_saving_state(true);
    f.window.pending_close = true;
    f.window._save_as_project_dialog();
    QVERIFY(f.prompts.pickers.isEmpty());
    QVERIFY(f.window.pending_close);
}

// All chosen paths travel in one signal, in the order picked and across folders. The second call
// finds the answer queue empty, so the count has to stay at 1.
void TestPickers::importPickerPaths()
{
    Fixture f;
    const QStringList three = {QStringLiteral("/a/1.txt"), QStringLiteral("/a/2.txt"), QStringLiteral("/b/3.csv")};
    f.prompts.pick_answers.enqueue(three);
    QSignalSpy spy(&f.window, &MainWindow::sig_load_files);
    f.window.pre_import_files();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toStringList(), three);
    f.window.pre_import_files(); // cancelled
    QCOMPARE(spy.count(), 1);
}

// Unlike the project endings, .xlsx is accepted in any mix of capitals and kept as typed. A near
// match is not enough: R.xls becomes R.xls.xlsx.
void TestPickers::excelPickerExtension_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("emitted");
    QTest::newRow("no extension") << QStringLiteral("/e/Reporte") << QStringLiteral("/e/Reporte.xlsx");
    QTest::newRow("xlsx") << QStringLiteral("/e/R.xlsx") << QStringLiteral("/e/R.xlsx");
    QTest::newRow("XLSX") << QStringLiteral("/e/R.XLSX") << QStringLiteral("/e/R.XLSX");
    QTest::newRow("Xlsx") << QStringLiteral("/e/R.Xlsx") << QStringLiteral("/e/R.Xlsx");
    QTest::newRow("other extension") << QStringLiteral("/e/R.xls") << QStringLiteral("/e/R.xls.xlsx");
}

void TestPickers::excelPickerExtension()
{
    QFETCH(QString, chosen);
    QFETCH(QString, emitted);
    Fixture f;
    f.prompts.pick_answers.enqueue({chosen});
    QSignalSpy spy(&f.window, &MainWindow::sig_export_excel);
    // Triggering the action, instead of calling a method, also covers the connection between the
    // action and the picker.
    f.window.action_export_excel->trigger();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toString(), emitted);
    const PickerSpec &spec = f.prompts.pickers.first();
    QCOMPARE(spec.kind, PickerSpec::SaveFile);
    QCOMPARE(spec.title, QStringLiteral("Exportar Excel"));
    // The directory field holds a bare file name here, the kind of value that picker_start places
    // inside the start folder.
    QCOMPARE(spec.directory, QStringLiteral("Reporte_Corte.xlsx"));
    QCOMPARE(spec.filter, QStringLiteral("Excel Files (*.xlsx)"));
}

// Each exporter is tried twice, first cancelled and then answered. An answer is queued just before
// the trigger that uses it, so neither exporter can take the other's folder.
void TestPickers::folderPickers()
{
    Fixture f;
    QSignalSpy layout(&f.window, &MainWindow::sig_export_layout);
    QSignalSpy pdf(&f.window, &MainWindow::sig_export_pdf);
    f.window.action_export_layout->trigger(); // cancelled
    f.window.action_export_pdf->trigger(); // cancelled
    QCOMPARE(layout.count() + pdf.count(), 0);
    f.prompts.pick_answers.enqueue({QStringLiteral("/out/layout")});
    f.window.action_export_layout->trigger();
    f.prompts.pick_answers.enqueue({QStringLiteral("/out/pdf")});
    f.window.action_export_pdf->trigger(); // the grid is empty: still emitted
    QCOMPARE(layout.count(), 1);
    QCOMPARE(layout.first().first().toString(), QStringLiteral("/out/layout"));
    QCOMPARE(pdf.count(), 1);
    QCOMPARE(pdf.first().first().toString(), QStringLiteral("/out/pdf"));
    // Cancelled pickers are recorded too: they take indexes 0 and 1, so the answered ones are
    // found at 2 and 3.
    QCOMPARE(f.prompts.pickers[2].title,
             QStringLiteral("Seleccionar Carpeta para Exportar Múltiples Archivos (SketchUp)"));
    QCOMPARE(f.prompts.pickers[3].title, QStringLiteral("Seleccionar Carpeta para Exportar PDFs"));
    QCOMPARE(f.prompts.pickers[3].kind, PickerSpec::ExistingDirectory);
}

// The rows cross two cases, with and without a Documents folder, with nothing given and with a
// bare file name. An empty expected value stands for the home folder itself.
void TestPickers::pickerStartFolder_data()
{
    QTest::addColumn<bool>("documents"); // the Documents folder exists
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("expected"); // below the test's home folder
    QTest::newRow("no folder: Documents") << true << QString() << QStringLiteral("Documents");
    QTest::newRow("proposed name inside Documents")
        << true << QStringLiteral("Reporte_Corte.xlsx") << QStringLiteral("Documents/Reporte_Corte.xlsx");
    QTest::newRow("no Documents folder: home") << false << QString() << QString();
    QTest::newRow("no Documents folder, proposed name")
        << false << QStringLiteral("Cotizacion_Cliente.pdf") << QStringLiteral("Cotizacion_Cliente.pdf");
}

void TestPickers::pickerStartFolder()
{
    QFETCH(bool, documents);
    QFETCH(QString, given);
    QFETCH(QString, expected);
    TestEnv env;
    const QString home = env.file(QStringLiteral("home"));
    QDir().mkpath(home);
    // HOME points into the test folder, so the result does not depend on the folders of the
    // account that runs the tests. It has to be set before picker_start is called.
    env.set("HOME", home);
    if (documents)
        QDir().mkpath(home + QStringLiteral("/Documents"));
    // The slash is added only when something follows it. Without Documents, the name
    // Cotizacion_Cliente.pdf gives home/Cotizacion_Cliente.pdf, while no name gives plain home.
    QCOMPARE(picker_start(given), expected.isEmpty() ? home : home + u'/' + expected);
    // A full path comes back unchanged in every row, whether Documents exists or not, and its
    // folder need not exist.
    QCOMPARE(picker_start(QStringLiteral("/srv/obras/x.dpro")), QStringLiteral("/srv/obras/x.dpro"));
}

// Qt's own picker over the styled window: Spanish, opened in Documents, and
// untouched by the window's style sheet, whose input rule would draw its
// combo boxes past their frames.
void TestPickers::qtPickerSpanishAndUnstyled()
{
    TestEnv env;
    const QString home = env.file(QStringLiteral("home"));
    QDir().mkpath(home + QStringLiteral("/Documents"));
    env.set("HOME", home);
    QVERIFY(install_qt_spanish_translations());
    MainWindow window; // Qt's own dialogs
    window.show();
    // The window's style sheet does shape its own combo boxes.
    auto *own = new QComboBox(&window);
    // A style sheet takes effect when a widget is polished. Forcing that here lets the maximum
    // height be read at once, without showing the combo box.
    own->ensurePolished();
    // Control for the unstyled check below: if the sheet were not loaded, the dialog's widgets
    // would have no height limit either and that check would prove nothing.
    QVERIFY(own->maximumHeight() < QWIDGETSIZE_MAX);

    // The lambda only collects texts, and the comparison waits until the picker has returned. A
    // QVERIFY failing inside the lambda would leave it before reject() and the dialog would stay
    // open.
    QStringList seen;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Style sheets pass from a parent widget to its children, so a dialog without a parent
        // escapes the window's sheet. The transient parent, set on the native window, still ties
        // the dialog to the main window.
        seen << QStringLiteral("parent:") + (dialog->parentWidget() ? QStringLiteral("yes") : QStringLiteral("no"));
        seen << QStringLiteral("transient:")
                + (dialog->windowHandle() && dialog->windowHandle()->transientParent() == window.windowHandle()
                       ? QStringLiteral("window")
                       : QStringLiteral("other"));
        seen << QStringLiteral("folder:") + QDir(dialog->directory()).absolutePath();
        // These object names belong to the labels of Qt's widget-based file dialog; a native
        // platform dialog would not have them. The ampersand that marks the shortcut letter is
        // removed before the texts are compared.
        seen << QStringLiteral("look in:")
                + dialog->findChild<QLabel *>(QStringLiteral("lookInLabel"))->text().remove(u'&');
        seen << QStringLiteral("file name:")
                + dialog->findChild<QLabel *>(QStringLiteral("fileNameLabel"))->text().remove(u'&');
        for (QPushButton *b : dialog->findChild<QDialogButtonBox *>()->findChildren<QPushButton *>())
            seen << QStringLiteral("button:") + b->text().remove(u'&');
        // One styled child is enough to turn this false. QWIDGETSIZE_MAX is the maximum height of
        // a widget on which no limit was set.
        bool unstyled = true;
        for (QComboBox *combo : dialog->findChildren<QComboBox *>())
            unstyled = unstyled && combo->maximumHeight() == QWIDGETSIZE_MAX;
        for (QLineEdit *edit : dialog->findChildren<QLineEdit *>())
            unstyled = unstyled && edit->maximumHeight() == QWIDGETSIZE_MAX;
        seen << QStringLiteral("unstyled:") + (unstyled ? QStringLiteral("yes") : QStringLiteral("no"));
        dialog->reject();
    });
    // Blocks until the lambda has rejected the dialog, then gives an empty list, as for a user who
    // cancels. The empty directory in the spec is what makes the picker start in Documents.
    const QStringList chosen = window.prompts().pick(&window,
                                                     {PickerSpec::OpenFile, QStringLiteral("Cargar Proyecto"),
                                                      QString(), QStringLiteral("ZQ Project (*.dpro *.zqp)")});
    QVERIFY(chosen.isEmpty());
    // The order matters: the entries follow the order in which the lambda appended them.
    QCOMPARE(
        seen,
        (QStringList{QStringLiteral("parent:no"), QStringLiteral("transient:window"),
                     QStringLiteral("folder:") + home + QStringLiteral("/Documents"), QStringLiteral("look in:Ver en:"),
                     QStringLiteral("file name:Nombre de fichero:"), QStringLiteral("button:Abrir"),
                     QStringLiteral("button:Cancelar"), QStringLiteral("unstyled:yes")}));
}

void TestPickers::qtBoxButtonsSpanish()
{
    TestEnv env;
    QVERIFY(install_qt_spanish_translations());
    MainWindow window;
    QStringList texts;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        for (QAbstractButton *b : box->buttons())
            texts << b->text().remove(u'&');
        // Closes the box so that question() can return; the answer itself is of no interest here.
        box->reject();
    });
    window.prompts().question(&window, QStringLiteral("Pregunta"), QStringLiteral("¿Seguir?"),
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // The order of the buttons depends on the platform's dialog layout, so the texts are sorted
    // before they are compared.
    texts.sort();
    QCOMPARE(texts, (QStringList{QStringLiteral("Cancelar"), QStringLiteral("No"), QStringLiteral("Sí")}));
}

// The kind texts Qt's catalogue lacks come from our own translator.
void TestPickers::fileKindsSpanish_data()
{
    QTest::addColumn<QString>("entry"); // below the test folder; "/" for the root
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder") << "Proyectos"
                            << "Carpeta";
    QTest::newRow("root") << "/"
                          << "Unidad";
    QTest::newRow("link to nothing") << "enlace"
                                     << "Acceso directo";
}

void TestPickers::fileKindsSpanish()
{
    QFETCH(QString, entry);
    QFETCH(QString, kind);
    TestEnv env;
    QDir().mkpath(env.file(QStringLiteral("Proyectos")));
    // The target is never created, so the kind can only come from the link itself and not from
    // what it points to.
    QVERIFY(QFile::link(env.file(QStringLiteral("no-existe")), env.file(QStringLiteral("enlace"))));
    QVERIFY(install_qt_spanish_translations());
    // The root is used as it stands, because env.file() names entries below the test folder.
    const QString path = entry == u"/" ? entry : env.file(entry);
    // The kind is translated at the moment of this call, so the translators must already be
    // installed.
    QCOMPARE(QFileIconProvider().type(QFileInfo(path)), kind);
}

// In the picker's type column a folder reads "Carpeta".
void TestPickers::qtPickerFolderKindSpanish()
{
    TestEnv env;
    const QString home = env.file(QStringLiteral("home"));
    // One call creates Documents, where the picker opens, and the folder whose kind is read.
    QDir().mkpath(home + QStringLiteral("/Documents/Proyectos"));
    env.set("HOME", home);
    QVERIFY(install_qt_spanish_translations());
    MainWindow window;
    window.show();
    QString kind;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto *model = dialog->findChild<QFileSystemModel *>();
        // The model is the dialog's own, so the text read here is what its type column shows.
        const QModelIndex folder = model->index(home + QStringLiteral("/Documents/Proyectos"));
        // QFileSystemModel gathers file details in a background thread, so the type (column 2) may
        // still be empty. qWaitFor keeps handling events while it waits, which lets the result
        // arrive, and gives up after 5000 ms.
        const bool typed =
            QTest::qWaitFor([&] { return !model->data(folder.siblingAtColumn(2)).toString().isEmpty(); }, 5000);
        // After a timeout a readable text replaces the kind, so the final comparison tells why it
        // failed, and the dialog is still rejected.
        kind = typed ? model->data(folder.siblingAtColumn(2)).toString() : QStringLiteral("(sin tipo tras 5 s)");
        dialog->reject();
    });
    window.prompts().pick(&window,
                          {PickerSpec::OpenFile, QStringLiteral("Cargar Proyecto"), QString(),
                           QStringLiteral("ZQ Project (*.dpro *.zqp)")});
    QCOMPARE(kind, QStringLiteral("Carpeta"));
}
