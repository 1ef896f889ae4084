#pragma once
// The number box and the picker of the cost grids: a wheel turn over them
// scrolls the page instead of changing a value or a choice.
#include "gui/quotation/decimal_spin_box.h"

#include <QComboBox>

class QWheelEvent;

// Shows its number in the widget's locale without digit grouping and takes a
// typed point or comma as the decimal sign. With `clean_zeros` the shown
// number loses its trailing decimal zeros (12.50 -> 12.5, 12.00 -> 12).
class NoScrollDoubleSpinBox : public DecimalSpinBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoScrollDoubleSpinBox)

public:
    explicit NoScrollDoubleSpinBox(bool clean_zeros = false, QWidget *parent = nullptr);

    const bool clean_zeros;

    QString textFromValue(double value) const override;

protected:
    void wheelEvent(QWheelEvent *event) override;
};

class NoScrollComboBox : public QComboBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoScrollComboBox)

public:
    explicit NoScrollComboBox(QWidget *parent = nullptr);

protected:
    void wheelEvent(QWheelEvent *event) override;
};
