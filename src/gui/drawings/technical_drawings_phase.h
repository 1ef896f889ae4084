#pragma once
// Phase 1 of the main window: the pieces that need a workshop drawing.
// This build holds the page's two navigation buttons and the piece count
// badge; the drawing list, previews and exports replace the inside.
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class Pieza;
class QLabel;

class TechnicalDrawingsPhase : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TechnicalDrawingsPhase)

public:
    explicit TechnicalDrawingsPhase(QWidget *parent = nullptr);

    // Shows the pieces whose requiere_plano is set (the live pieces, not copies).
    void load_data(const std::vector<std::shared_ptr<Pieza>> &piezas, const QString &current_filepath);

    QString badge_text() const;
    QString base_path() const { return m_base_path; }
    const std::vector<std::shared_ptr<Pieza>> &piezas() const { return m_piezas; }

signals:
    void sig_go_back();
    void sig_go_quote();

private:
    QLabel *m_badge = nullptr;
    QString m_base_path;
    std::vector<std::shared_ptr<Pieza>> m_piezas;
};
