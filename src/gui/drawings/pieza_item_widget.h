#pragma once
// One row of the drawings list: the piece's machining id in a badge, its
// material as the title, its size and a count of its drilling and cutting
// work as the subtitle, its label in a pill, a preview button and the tick
// box that puts the piece into the preview and the export. The row holds its
// piece by shared ownership and never changes it. Its look comes from the
// list's style sheet (drawings_style.h), which styles the parts by object name.
#include "base/core/json.h"
#include "base/cutlist/pieza.h"

#include <QString>
#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;

class PiezaItemWidget : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PiezaItemWidget)

public:
    // `etiqueta` shows in upper case; the other texts unchanged. Only the
    // piece's datos_plano is read (a null piece shows no summary). Built
    // ticked, every part enabled; building emits nothing.
    PiezaItemWidget(std::shared_ptr<Pieza> pieza, const QString &id_texto, const QString &titulo,
                    const QString &subtitulo, const QString &etiqueta, QWidget *parent = nullptr);

    bool is_selected() const;
    // Whether the row shows these texts (as the constructor takes them).
    bool shows(const QString &id_texto, const QString &titulo, const QString &subtitulo,
               const QString &etiqueta) const;
    // Ticks the row and enables its parts, as built; emits nothing.
    void tick_quietly();

    // "🕳️ n Taladro(s) | ➖ m Ranura/Corte(s)" with empty parts left out:
    // drills are the "taladros" entries, cuts the "cortes" plus "rutas" ones.
    static QString machining_summary(const Json &datos_plano);

    const std::shared_ptr<Pieza> pieza;
    QLabel *lbl_id = nullptr;
    QLabel *lbl_titulo = nullptr;
    QLabel *lbl_subtitulo = nullptr;
    QLabel *lbl_etiqueta = nullptr;
    QPushButton *btn_preview_ind = nullptr;
    QCheckBox *chk_export = nullptr;

signals:
    void sig_preview_requested(const std::shared_ptr<Pieza> &pieza);
    void sig_toggled();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void _on_toggle(int state);
    void enable_parts(bool on);
};
