#pragma once
// Keeps the piece-table page's action bar whole at any width. With room, every
// button shows its icon and text; below that, the primary buttons show the icon
// alone with the text as tooltip (as the collapsed sidebar does) and the export
// toggle its mode alone ("NETAS", "TOTALES"); below that again, the toggle and
// the secondary box move to a second row under the first.
#include <QList>
#include <QObject>
#include <QString>

class QBoxLayout;
class QPushButton;
class QWidget;

class ActionBarFit : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActionBarFit)

public:
    enum class Mode { Full, Icons, TwoRows };

    // `row` is the bar's own layout: the primaries, a stretch, `toggle`, a
    // stretch and `secondary_box`. `second_row` is an empty frame below the
    // bar, hidden until the two-row mode needs it. `toggle_texts` are the
    // toggle's two full texts (checked, unchecked). Watches the bar's width.
    ActionBarFit(QWidget *bar, QBoxLayout *row, QWidget *second_row, QList<QPushButton *> primaries,
                 QPushButton *toggle, const QStringList &toggle_texts, QWidget *secondary_box);

    Mode mode() const { return m_mode; }
    // Picks the mode for the bar's current width.
    void refit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Widths
    {
        int full = 0;
        int icons = 0;
        int first_row = 0;
    };
    Widths measure();
    void apply(Mode mode);
    void apply_toggle_text();
    void place_right_group(bool second_row);

    QWidget *m_bar;
    QBoxLayout *m_row;
    QWidget *m_second_row;
    QList<QPushButton *> m_primaries;
    QStringList m_primary_texts;
    QPushButton *m_toggle;
    QStringList m_toggle_texts;
    QWidget *m_secondary_box;
    Mode m_mode = Mode::Full;
    bool m_measured = false;
    Widths m_widths;
};
