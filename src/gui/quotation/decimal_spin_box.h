#pragma once
// A number box that reads what is typed as an amount (numbers::parse_amount:
// "1,500" is 1500, "2,5" is 2.5, "1.234,56" is 1234.56). It shows a decimal
// point, whatever the system locale, with no digit grouping; a subclass may
// show the widget's own locale instead. A text that reads as no number or
// lies outside the range leaves the previous value and a red border, which
// goes with the next edit.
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

    bool marked() const { return m_marked; }

protected:
    enum class Shown { Point, WidgetLocale };
    DecimalSpinBox(Shown shown, QWidget *parent);

    void keyPressEvent(QKeyEvent *event) override;

private:
    // The typed text without prefix, suffix and blanks around.
    QString amount_text(const QString &text) const;
    void set_marked(bool marked);

    bool m_marked = false;
    // The value when the current edit began: what an unreadable text goes back
    // to (while typing, the box already holds each readable step of the text).
    bool m_editing = false;
    double m_before = 0;
    QString m_own_sheet; // the box's own style sheet while the mark's rule is added
};
