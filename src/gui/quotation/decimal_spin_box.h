#pragma once
// A number box that takes a typed point or comma as its decimal sign. It shows
// a decimal point, whatever the system locale, with no digit grouping; a
// subclass may show the widget's own locale instead.
#include <QDoubleSpinBox>

class DecimalSpinBox : public QDoubleSpinBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DecimalSpinBox)

public:
    explicit DecimalSpinBox(QWidget *parent = nullptr);

    QValidator::State validate(QString &input, int &pos) const override;
    double valueFromText(const QString &text) const override;
    void fixup(QString &input) const override;

protected:
    enum class Shown { Point, WidgetLocale };
    DecimalSpinBox(Shown shown, QWidget *parent);

private:
    // The other decimal sign becomes the shown one as it is typed, so the
    // field shows what it holds. No digit grouping is shown, so neither sign
    // is a group separator here.
    QString with_decimal_sign(QString text) const;
};
