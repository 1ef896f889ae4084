#include "gui/quotation/decimal_spin_box.h"

#include <QLocale>

DecimalSpinBox::DecimalSpinBox(QWidget *parent)
    : DecimalSpinBox(Shown::Point, parent)
{
}

DecimalSpinBox::DecimalSpinBox(Shown shown, QWidget *parent)
    : QDoubleSpinBox(parent)
{
    if (shown == Shown::Point) {
        QLocale plain = QLocale::c();
        plain.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
        setLocale(plain);
    }
}

QString DecimalSpinBox::with_decimal_sign(QString text) const
{
    const QString sign = locale().decimalPoint();
    if (sign == QLatin1String(","))
        return text.replace(QLatin1Char('.'), QLatin1Char(','));
    if (sign == QLatin1String("."))
        return text.replace(QLatin1Char(','), QLatin1Char('.'));
    return text;
}

QValidator::State DecimalSpinBox::validate(QString &input, int &pos) const
{
    input = with_decimal_sign(input);
    return QDoubleSpinBox::validate(input, pos);
}

double DecimalSpinBox::valueFromText(const QString &text) const
{
    return QDoubleSpinBox::valueFromText(with_decimal_sign(text));
}

void DecimalSpinBox::fixup(QString &input) const
{
    input = with_decimal_sign(input);
    QDoubleSpinBox::fixup(input);
}
