#include "gui/quotation/no_scroll_inputs.h"

#include <QLocale>
#include <QWheelEvent>

NoScrollDoubleSpinBox::NoScrollDoubleSpinBox(bool clean_zeros_, QWidget *parent)
    : QDoubleSpinBox(parent)
    , clean_zeros(clean_zeros_)
{
}

void NoScrollDoubleSpinBox::wheelEvent(QWheelEvent *event)
{
    event->ignore();
}

QString NoScrollDoubleSpinBox::textFromValue(double value) const
{
    QString text = QDoubleSpinBox::textFromValue(value);
    if (!clean_zeros || (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char(','))))
        return text;
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char(',')))
        text.chop(1);
    return text;
}

// The other decimal sign becomes the locale's as it is typed, so the field
// shows what it holds. Digit grouping is never shown, so neither sign can
// be a group separator here.
QString NoScrollDoubleSpinBox::with_locale_point(QString text) const
{
    const QString point = locale().decimalPoint();
    if (point == QLatin1String("."))
        return text.replace(QLatin1Char(','), QLatin1Char('.'));
    if (point == QLatin1String(","))
        return text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

QValidator::State NoScrollDoubleSpinBox::validate(QString &input, int &pos) const
{
    input = with_locale_point(input);
    return QDoubleSpinBox::validate(input, pos);
}

double NoScrollDoubleSpinBox::valueFromText(const QString &text) const
{
    return QDoubleSpinBox::valueFromText(with_locale_point(text));
}

void NoScrollDoubleSpinBox::fixup(QString &input) const
{
    input = with_locale_point(input);
    QDoubleSpinBox::fixup(input);
}

NoScrollComboBox::NoScrollComboBox(QWidget *parent)
    : QComboBox(parent)
{
}

void NoScrollComboBox::wheelEvent(QWheelEvent *event)
{
    event->ignore();
}
