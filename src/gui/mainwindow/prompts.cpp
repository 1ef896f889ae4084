#include "gui/mainwindow/prompts.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QPushButton>

namespace {

int simple_box(Prompts &prompts, QWidget *parent, QMessageBox::Icon icon, const QString &title,
               const QString &text, QMessageBox::StandardButtons buttons,
               QMessageBox::StandardButton default_button)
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

int Prompts::question(QWidget *parent, const QString &title, const QString &text,
                      QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button)
{
    return simple_box(*this, parent, QMessageBox::Question, title, text, buttons, default_button);
}

std::optional<QString> Prompts::pick_item(QWidget *, const ItemPickerSpec &)
{
    return std::nullopt;
}

std::optional<QString> QtPrompts::pick_item(QWidget *parent, const ItemPickerSpec &spec)
{
    bool ok = false;
    const QString chosen =
        QInputDialog::getItem(parent, spec.title, spec.label, spec.items, spec.current, spec.editable, &ok);
    if (!ok)
        return std::nullopt;
    return chosen;
}

int QtPrompts::message(QWidget *parent, const MessageSpec &spec)
{
    QMessageBox box(spec.icon, spec.title, spec.text, spec.standard_buttons, parent);
    box.setWindowModality(Qt::WindowModal);
    QList<QPushButton *> custom;
    for (const PromptButton &b : spec.buttons)
        custom.append(box.addButton(b.text, b.role));
    if (spec.default_button >= 0 && spec.default_button < custom.size())
        box.setDefaultButton(custom.at(spec.default_button));
    else if (spec.default_standard != QMessageBox::NoButton)
        box.setDefaultButton(spec.default_standard);
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    if (!clicked)
        return -1;
    const int index = custom.indexOf(static_cast<QPushButton *>(clicked));
    if (index >= 0)
        return index;
    const QMessageBox::StandardButton standard = box.standardButton(clicked);
    return standard == QMessageBox::NoButton ? -1 : int(standard);
}

QStringList QtPrompts::pick(QWidget *parent, const PickerSpec &spec)
{
    QStringList result;
    switch (spec.kind) {
    case PickerSpec::OpenFiles:
        return QFileDialog::getOpenFileNames(parent, spec.title, spec.directory, spec.filter);
    case PickerSpec::OpenFile:
        result << QFileDialog::getOpenFileName(parent, spec.title, spec.directory, spec.filter);
        break;
    case PickerSpec::SaveFile:
        result << QFileDialog::getSaveFileName(parent, spec.title, spec.directory, spec.filter);
        break;
    case PickerSpec::ExistingDirectory:
        result << QFileDialog::getExistingDirectory(parent, spec.title, spec.directory);
        break;
    }
    result.removeAll(QString());
    return result;
}

Prompts &default_prompts()
{
    static QtPrompts prompts;
    return prompts;
}
