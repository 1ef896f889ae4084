#include "gui/quotation/decimal_spin_box.h"

#include <QLocale>

namespace {

QString with_point(QString text)
{
    return text.replace(QLatin1Char(','), QLatin1Char('.'));
}

} // namespace

DecimalSpinBox::DecimalSpinBox(QWidget *parent)
    : QDoubleSpinBox(parent)
{
    QLocale plain = QLocale::c();
    plain.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    setLocale(plain);
}

QValidator::State DecimalSpinBox::validate(QString &input, int &pos) const
{
    // The comma becomes the point as it is typed, so the field shows what it holds.
    input = with_point(input);
    return QDoubleSpinBox::validate(input, pos);
}

double DecimalSpinBox::valueFromText(const QString &text) const
{
    return QDoubleSpinBox::valueFromText(with_point(text));
}

void DecimalSpinBox::fixup(QString &input) const
{
    input = with_point(input);
    QDoubleSpinBox::fixup(input);
}
