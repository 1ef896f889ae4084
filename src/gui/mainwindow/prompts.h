#pragma once
// Every message box and file picker of the window (and of its controller) goes
// through a Prompts object, so tests can script the user's answers.
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

struct PromptButton
{
    QString text;
    QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
};

// One modal message box. Either standard buttons or custom buttons (in order).
struct MessageSpec
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QMessageBox::StandardButtons standard_buttons = QMessageBox::NoButton;
    QMessageBox::StandardButton default_standard = QMessageBox::NoButton;
    QList<PromptButton> buttons;
    int default_button = -1; // index into `buttons`, -1 for none
};

// A file or folder picker. `directory` is the proposed name or start folder.
struct PickerSpec
{
    enum Kind { OpenFiles, OpenFile, SaveFile, ExistingDirectory };
    Kind kind = OpenFile;
    QString title;
    QString directory;
    QString filter;
};

// A modal list of texts to choose one from.
struct ItemPickerSpec
{
    QString title;
    QString label;
    QStringList items;
    int current = 0; // the item preselected
    bool editable = false;
};

class Prompts
{
public:
    virtual ~Prompts() = default;

    // Answer of a message box: the index of the clicked custom button, or the
    // StandardButton value of the clicked standard button; -1 when the box was
    // closed without a choice.
    virtual int message(QWidget *parent, const MessageSpec &spec) = 0;

    // Chosen paths in the picker's order; empty when cancelled. Single-choice
    // pickers give at most one path.
    virtual QStringList pick(QWidget *parent, const PickerSpec &spec) = 0;

    // The chosen item's text; none when the picker was cancelled. Prompts that
    // do not offer one answer as if cancelled.
    virtual std::optional<QString> pick_item(QWidget *parent, const ItemPickerSpec &spec);

    // A one-line text question with OK and Cancel: the typed text as it is,
    // or nothing when cancelled. Prompts that do not ask answer nothing.
    virtual std::optional<QString> text_line(QWidget *parent, const QString &title, const QString &label,
                                             const QString &text = QString());

    // Shorthands for a box with the single OK button.
    void information(QWidget *parent, const QString &title, const QString &text);
    void warning(QWidget *parent, const QString &title, const QString &text);
    void critical(QWidget *parent, const QString &title, const QString &text);
    int question(QWidget *parent, const QString &title, const QString &text, QMessageBox::StandardButtons buttons,
                 QMessageBox::StandardButton default_button = QMessageBox::NoButton);
};

// The real dialogs of Qt, modal on the given parent.
class QtPrompts : public Prompts
{
public:
    int message(QWidget *parent, const MessageSpec &spec) override;
    QStringList pick(QWidget *parent, const PickerSpec &spec) override;
    std::optional<QString> pick_item(QWidget *parent, const ItemPickerSpec &spec) override;
    std::optional<QString> text_line(QWidget *parent, const QString &title, const QString &label,
                                     const QString &text = QString()) override;
};

// The process-wide default, a QtPrompts.
Prompts &default_prompts();

// Loads Qt's own Spanish texts (file dialogs, standard buttons) into the
// application, with the file picker's kind texts ("Carpeta", "Archivo") that
// Qt's catalogue lacks; false, with a logged warning, when Qt's are not installed.
bool install_qt_spanish_translations();

// Where a picker opens: the Documents folder (the home folder when it does
// not exist) for no folder, a bare proposed name inside it, else `directory`.
QString picker_start(const QString &directory);
