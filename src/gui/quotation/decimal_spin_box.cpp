/*
 * Reads typed text as an amount and falls back to the value from before the edit when it cannot.
 * The first key press stores that value, validate judges each step of the typing, and fixup
 * restores the value and sets the red mark. The next edit by the user clears the mark, and
 * editingFinished closes the edit.
 */
#include "gui/quotation/decimal_spin_box.h"

#include "base/core/numbers.h"

#include <QLineEdit>
#include <QLocale>

DecimalSpinBox::DecimalSpinBox(QWidget *parent) : DecimalSpinBox(Shown::Point, parent) {}

DecimalSpinBox::DecimalSpinBox(Shown shown, QWidget *parent) : QDoubleSpinBox(parent)
{
    if (shown == Shown::Point) {
        QLocale plain = QLocale::c();
        plain.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
        setLocale(plain);
    }
    // textEdited fires for the user's edits but not for text set by code, so the text put back by
    // fixup leaves the mark in place.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { set_marked(false); });
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] { m_editing = false; });
}

void DecimalSpinBox::keyPressEvent(QKeyEvent *event)
{
    if (!m_editing) {
        m_editing = true;
        m_before = value();
    }
    QDoubleSpinBox::keyPressEvent(event);
}

QString DecimalSpinBox::amount_text(const QString &text) const
{
    QString body = text;
    if (!prefix().isEmpty() && body.startsWith(prefix()))
        body.remove(0, prefix().size());
    if (!suffix().isEmpty() && body.endsWith(suffix()))
        body.chop(suffix().size());
    return body.trimmed();
}

QValidator::State DecimalSpinBox::validate(QString &input, int &) const
{
    const QString body = amount_text(input);
    for (const QChar c : body) {
        if (!c.isDigit() && c != u',' && c != u'.' && c != u'-' && c != u'+' && c != u' ')
            return QValidator::Invalid;
    }
    const std::optional<double> value = numbers::parse_amount(body);
    // An amount out of range counts as unfinished, not invalid, so it can be typed and is left to
    // fixup.
    if (value && *value >= minimum() && *value <= maximum())
        return QValidator::Acceptable;
    return QValidator::Intermediate; // may still become an amount as typing goes on
}

double DecimalSpinBox::valueFromText(const QString &text) const
{
    return numbers::parse_amount(amount_text(text)).value_or(value());
}

void DecimalSpinBox::fixup(QString &input) const
{
    // Called with a text that is no acceptable amount: the box goes back to
    // the value it held before the edit, and says so.
    int pos = 0;
    if (validate(input, pos) == QValidator::Acceptable)
        return;
    const_cast<DecimalSpinBox *>(this)->set_marked(true);
    // With a maximum of 100 and a value of 10, typing 250 passes through 2 and 25; the box returns
    // to 10, not 25.
    if (m_editing)
        input = prefix() + textFromValue(m_before) + suffix();
}

void DecimalSpinBox::set_marked(bool marked)
{
    // Marking twice would otherwise save the sheet with the red rule as the box's own, and the
    // border would never go.
    if (marked == m_marked)
        return;
    m_marked = marked;
    if (marked) {
        m_own_sheet = styleSheet();
        setStyleSheet(m_own_sheet + QStringLiteral(" QDoubleSpinBox { border: 2px solid #EF4444; }"));
    } else {
        setStyleSheet(m_own_sheet);
    }
}
