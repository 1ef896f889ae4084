/*
 * Shows message boxes, input questions and file pickers, and turns their outcome into plain
 * values. The shorthands of the base class build a MessageSpec and send it through the virtual
 * message(), so an implementation that overrides message() also receives them. QtPrompts runs each
 * dialog modally and returns once it is closed. The file also chooses the folder where a picker
 * starts and installs the Spanish texts, which needs a live application object.
 */
#include "gui/mainwindow/prompts.h"

#include "base/paths/paths.h"
#include "base/settings/logger.h"
#include "gui/mainwindow/file_kind_translator.h"
#include "platform/documents_folder.h"
#include "platform/environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTranslator>
#include <QWindow>

namespace {

// Fills only the standard-button half of the spec; with no custom buttons, message() answers with
// a StandardButton value or -1.
int simple_box(Prompts &prompts, QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
               QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button)
{
    MessageSpec spec;
    spec.icon = icon;
    spec.title = title;
    spec.text = text;
    spec.standard_buttons = buttons;
    spec.default_standard = default_button;
    return prompts.message(parent, spec);
}

} // namespace

void Prompts::information(QWidget *parent, const QString &title, const QString &text)
{
    simple_box(*this, parent, QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

void Prompts::warning(QWidget *parent, const QString &title, const QString &text)
{
    simple_box(*this, parent, QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

void Prompts::critical(QWidget *parent, const QString &title, const QString &text)
{
    simple_box(*this, parent, QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

// The result is to be compared with values such as QMessageBox::Yes, not with a button position.
int Prompts::question(QWidget *parent, const QString &title, const QString &text, QMessageBox::StandardButtons buttons,
                      QMessageBox::StandardButton default_button)
{
    return simple_box(*this, parent, QMessageBox::Question, title, text, buttons, default_button);
}

// This default and the one of text_line let an implementation override only message() and pick();
// callers then see a cancelled question.
std::optional<QString> Prompts::pick_item(QWidget *, const ItemPickerSpec &)
{
    return std::nullopt;
}

std::optional<QString> Prompts::text_line(QWidget *, const QString &, const QString &, const QString &)
{
    return std::nullopt;
}

std::optional<QString> QtPrompts::pick_item(QWidget *parent, const ItemPickerSpec &spec)
{
    bool ok = false;
    const QString chosen =
        QInputDialog::getItem(parent, spec.title, spec.label, spec.items, spec.current, spec.editable, &ok);
    // The flag decides, not the text, since an editable list can be accepted with an empty text.
    if (!ok)
        return std::nullopt;
    return chosen;
}

std::optional<QString> QtPrompts::text_line(QWidget *parent, const QString &title, const QString &label,
                                            const QString &text)
{
    bool ok = false;
    const QString typed = QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &ok);
    // OK on an empty line gives an empty string, while Cancel gives no value, so callers can tell
    // the two apart.
    if (!ok)
        return std::nullopt;
    return typed;
}

int QtPrompts::message(QWidget *parent, const MessageSpec &spec)
{
    QMessageBox box(spec.icon, spec.title, spec.text, spec.standard_buttons, parent);
    box.setWindowModality(Qt::WindowModal);
    // Holds the custom buttons in spec order, because the box may arrange them by role on screen
    // and the answer must be the spec's index.
    QList<QPushButton *> custom;
    for (const PromptButton &b : spec.buttons)
        custom.append(box.addButton(b.text, b.role));
    // A valid custom index wins over the standard default; -1 or an index past the end falls
    // through to it.
    if (spec.default_button >= 0 && spec.default_button < custom.size())
        box.setDefaultButton(custom.at(spec.default_button));
    else if (spec.default_standard != QMessageBox::NoButton)
        box.setDefaultButton(spec.default_standard);
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    if (!clicked)
        return -1;
    // The pointer is only compared with the stored ones. A standard button is not among them and
    // gives -1, which leads to the lookup below.
    const int index = custom.indexOf(static_cast<QPushButton *>(clicked));
    if (index >= 0)
        return index;
    // Standard values start at 1024 (Ok), so they do not collide with the small custom indexes.
    const QMessageBox::StandardButton standard = box.standardButton(clicked);
    return standard == QMessageBox::NoButton ? -1 : int(standard);
}

namespace {

// The picker has no parent widget: the window's style sheet (its pill-shaped
// inputs) would otherwise cascade into the dialog and draw its combo boxes
// past their frames. It is modal over the application instead, kept above
// the window through its transient parent and centred on it.
QStringList run_file_dialog(QWidget *parent, const PickerSpec &spec)
{
    QFileDialog dialog(nullptr, spec.title, picker_start(spec.directory), spec.filter);
    dialog.setWindowModality(Qt::ApplicationModal);
    switch (spec.kind) {
    case PickerSpec::OpenFiles: dialog.setFileMode(QFileDialog::ExistingFiles); break;
    case PickerSpec::OpenFile: dialog.setFileMode(QFileDialog::ExistingFile); break;
    case PickerSpec::SaveFile:
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        break;
    case PickerSpec::ExistingDirectory:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    if (QWidget *window = parent ? parent->window() : nullptr) {
        // Asking for the id forces the native window into being; before that windowHandle() can be
        // null and no transient parent could be set.
        dialog.winId();
        if (dialog.windowHandle() && window->windowHandle())
            dialog.windowHandle()->setTransientParent(window->windowHandle());
        // Half the dialog's size is taken off the window's centre: centre (960, 540) and a dialog
        // of 800 x 600 give the corner (560, 240).
        dialog.move(window->frameGeometry().center() - QPoint(dialog.width() / 2, dialog.height() / 2));
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    QStringList chosen = dialog.selectedFiles();
    // Keeps the promise that single-choice kinds return at most one path.
    if (spec.kind != PickerSpec::OpenFiles && chosen.size() > 1)
        chosen = chosen.mid(0, 1);
    chosen.removeAll(QString());
    return chosen;
}

} // namespace

QStringList QtPrompts::pick(QWidget *parent, const PickerSpec &spec)
{
    return run_file_dialog(parent, spec);
}

Prompts &default_prompts()
{
    // Built on the first call and kept until the process ends; callers get a reference and must
    // not delete it.
    static QtPrompts prompts;
    return prompts;
}

// Can be called again: what is already installed is not installed twice. Both translators belong
// to the application object, and the QPointers turn null when it is destroyed, so a later
// application gets its own.
bool install_qt_spanish_translations()
{
    static QPointer<QTranslator> translator;
    static QPointer<FileKindTranslator> file_kinds;
    // Comes before the search for Qt's catalogue, so the kind texts are present even when this
    // returns false.
    if (!file_kinds) {
        // The file picker's kind texts, missing from the system's catalogue.
        file_kinds = new FileKindTranslator(QCoreApplication::instance());
        QCoreApplication::installTranslator(file_kinds);
    }
    if (translator)
        return true;
    auto *candidate = new QTranslator(QCoreApplication::instance());
    const QLocale spanish(QLocale::Spanish);
    // The system's Qt translations, else a "translations" folder shipped beside the program.
    for (const QString &folder :
         {QLibraryInfo::path(QLibraryInfo::TranslationsPath), get_resource_path(QStringLiteral("translations"))}) {
        // The first folder with a loadable catalogue wins; a failed load leaves the same candidate
        // for the next folder.
        if (candidate->load(spanish, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(candidate);
            translator = candidate;
            return true;
        }
    }
    // The unused candidate would otherwise stay a child of the application. The static pointer
    // remains null, so a later call searches again.
    delete candidate;
    vdlog::warning(QStringLiteral("No se encontraron las traducciones de Qt al español (qtbase_es.qm)."));
    return false;
}

QString picker_start(const QString &directory)
{
    // An absolute path is returned as it is, without checking that it exists.
    if (!directory.isEmpty() && is_absolute_path(directory))
        return directory;
    QString base = platform::documents_folder();
    if (!QFileInfo(base).isDir())
        base = platform::home_folder();
    // A relative name is joined to the base: "piezas.csv" becomes that file inside the Documents
    // folder.
    return directory.isEmpty() ? base : QDir(base).filePath(directory);
}
