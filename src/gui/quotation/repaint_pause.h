#pragma once
// Switches a widget's repainting off for a scope and back on at its end (also
// when the scope ends by an error). Inside a pause of an ancestor it does
// nothing: turning a child off explicitly would keep it off after the
// ancestor's pause ends.
#include <QWidget>

class RepaintPause
{
public:
    explicit RepaintPause(QWidget *widget) : m_widget(widget->updatesEnabled() ? widget : nullptr)
    {
        if (m_widget)
            m_widget->setUpdatesEnabled(false);
    }
    ~RepaintPause()
    {
        if (m_widget)
            m_widget->setUpdatesEnabled(true);
    }
    RepaintPause(const RepaintPause &) = delete;
    RepaintPause &operator=(const RepaintPause &) = delete;

private:
    QWidget *m_widget;
};

// Hides a shown widget for a scope and shows it again at its end. Children
// added meanwhile are laid out once, when it shows: a child shown inside a
// shown parent lays out every ancestor again, once per child.
class HiddenForScope
{
public:
    explicit HiddenForScope(QWidget *widget) : m_widget(widget->isVisible() ? widget : nullptr)
    {
        if (m_widget)
            m_widget->hide();
    }
    ~HiddenForScope()
    {
        if (m_widget)
            m_widget->show();
    }
    HiddenForScope(const HiddenForScope &) = delete;
    HiddenForScope &operator=(const HiddenForScope &) = delete;

private:
    QWidget *m_widget;
};
