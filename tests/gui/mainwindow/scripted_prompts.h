#pragma once
// Prompts whose answers a test queues in advance; every box and picker asked
// is recorded. An unscripted box answers -1 (closed), an unscripted picker
// nothing (cancelled).
#include "gui/mainwindow/piece_row.h"
#include "gui/mainwindow/prompts.h"

#include <QList>
#include <QQueue>

// A table row with every value set to `fill`.
inline PieceRow filled_row(const QString &fill)
{
    PieceRow row;
    row.fill(fill);
    return row;
}

class ScriptedPrompts : public Prompts
{
public:
    QQueue<int> message_answers;
    QQueue<QStringList> pick_answers;
    QList<MessageSpec> messages;
    QList<PickerSpec> pickers;
    // One-line questions: answers queued (nothing = cancelled), questions asked ("title|label").
    QQueue<std::optional<QString>> text_answers;
    QStringList text_questions;

    int message(QWidget *, const MessageSpec &spec) override
    {
        messages.append(spec);
        return message_answers.isEmpty() ? -1 : message_answers.dequeue();
    }

    QStringList pick(QWidget *, const PickerSpec &spec) override
    {
        pickers.append(spec);
        return pick_answers.isEmpty() ? QStringList() : pick_answers.dequeue();
    }

    std::optional<QString> text_line(QWidget *, const QString &title, const QString &label, const QString &) override
    {
        text_questions.append(title + QLatin1Char('|') + label);
        return text_answers.isEmpty() ? std::nullopt : text_answers.dequeue();
    }
};
