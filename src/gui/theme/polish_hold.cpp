#include "gui/theme/polish_hold.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace {

// Watches a tree of widgets: keeps their Polish events, and hands them back
// at the first Show of any of them or when released.
class PolishHold : public QObject
{
public:
    explicit PolishHold(QWidget *root) : QObject(root)
    {
        m_watched.emplace_back(root);
        for (QWidget *w : root->findChildren<QWidget *>())
            m_watched.emplace_back(w);
        for (const QPointer<QWidget> &w : m_watched)
            w->installEventFilter(this);
    }

    bool holds() const { return !m_released; }

    void release()
    {
        if (m_released)
            return;
        m_released = true;
        for (const QPointer<QWidget> &w : m_watched)
            if (w)
                w->removeEventFilter(this);
        // In the order they came, which is the order ensurePolished() sends
        // them: a widget before the widgets inside it.
        const std::vector<QPointer<QWidget>> held = std::move(m_held);
        for (const QPointer<QWidget> &w : held) {
            if (!w)
                continue;
            QEvent polish(QEvent::Polish);
            QCoreApplication::sendEvent(w.data(), &polish);
        }
        deleteLater();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_released)
            return false;
        if (event->type() == QEvent::Polish) {
            m_held.emplace_back(static_cast<QWidget *>(watched));
            return true;
        }
        if (event->type() == QEvent::Show)
            release(); // before the widget is painted
        return false;
    }

private:
    std::vector<QPointer<QWidget>> m_watched;
    std::vector<QPointer<QWidget>> m_held;
    bool m_released = false;
};

PolishHold *hold_of(const QWidget *root)
{
    for (QObject *child : root->children())
        if (auto *hold = dynamic_cast<PolishHold *>(child); hold && hold->holds())
            return hold;
    return nullptr;
}

} // namespace

void hold_polish(QWidget *root)
{
    if (root && !hold_of(root))
        new PolishHold(root);
}

void release_polish(QWidget *root)
{
    if (root)
        if (PolishHold *hold = hold_of(root))
            hold->release();
}

bool polish_held(const QWidget *root)
{
    return root && hold_of(root);
}
