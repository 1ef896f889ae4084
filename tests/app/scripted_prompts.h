#pragma once
// Prompts with scripted answers: every box and picker is recorded, answers are
// taken in order from the queues (a box with no scripted answer is closed: -1,
// or Ok when it only has standard buttons; a picker with none is cancelled).
#include "gui/mainwindow/prompts.h"

#include <QList>
#include <QStringList>

#include <functional>

class ScriptedPrompts : public Prompts
{
public:
    int message(QWidget *, const MessageSpec &spec) override
    {
        boxes.append(spec);
        if (on_message)
            on_message(spec); // while the box would be open
        if (!message_answers.isEmpty())
            return message_answers.takeFirst();
        return spec.buttons.isEmpty() ? int(QMessageBox::Ok) : -1;
    }

    QStringList pick(QWidget *, const PickerSpec &spec) override
    {
        pickers.append(spec);
        return pick_answers.isEmpty() ? QStringList() : pick_answers.takeFirst();
    }

    std::optional<QString> pick_item(QWidget *, const ItemPickerSpec &spec) override
    {
        item_pickers.append(spec);
        return item_answers.isEmpty() ? std::nullopt : item_answers.takeFirst();
    }

    // "title|text" of every box shown, in order.
    QStringList box_texts() const
    {
        QStringList out;
        for (const MessageSpec &b : boxes)
            out << b.title + QLatin1Char('|') + b.text;
        return out;
    }
    QString last_box() const { return boxes.isEmpty() ? QString() : box_texts().last(); }

    QList<MessageSpec> boxes;
    QList<PickerSpec> pickers;
    QList<int> message_answers;
    QList<QStringList> pick_answers;
    QList<ItemPickerSpec> item_pickers;
    QList<std::optional<QString>> item_answers; // none: the picker is cancelled
    std::function<void(const MessageSpec &)> on_message;
};
