/*
 * Leaves wheel events unaccepted so that they pass on to the parent widget, and trims decimal
 * zeros from the shown number on request.
 */
#include "gui/quotation/no_scroll_inputs.h"

#include <QWheelEvent>

NoScrollDoubleSpinBox::NoScrollDoubleSpinBox(bool clean_zeros_, QWidget *parent)
    : DecimalSpinBox(Shown::WidgetLocale, parent), clean_zeros(clean_zeros_)
{
}

void NoScrollDoubleSpinBox::wheelEvent(QWheelEvent *event)
{
    event->ignore();
}

QString NoScrollDoubleSpinBox::textFromValue(double value) const
{
    QString text = QDoubleSpinBox::textFromValue(value);
    // Text without a decimal sign is left alone, or 100 would shrink to 1. 100.00 first becomes
    // "100." and then "100".
    if (!clean_zeros || (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char(','))))
        return text;
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char(',')))
        text.chop(1);
    return text;
}

NoScrollComboBox::NoScrollComboBox(QWidget *parent) : QComboBox(parent) {}

void NoScrollComboBox::wheelEvent(QWheelEvent *event)
{
    event->ignore();
}
