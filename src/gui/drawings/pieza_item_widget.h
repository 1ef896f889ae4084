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
    bool shows(const QString &id_texto, const QString &titulo, const QString &subtitulo, const QString &etiqueta) const;
    // Ticks the row and enables its parts, as built; emits nothing.
    void tick_quietly();

    // "🕳️ n Taladro(s) | ➖ m Ranura/Corte(s)" with empty parts left out:
    // drills are the "taladros" entries, cuts the "cortes" plus "rutas" ones.
    static QString machining_summary(const Json &datos_plano);

    // The row's parts. A list keeps hundreds of rows of which a screenful is
    // in view, so a row makes its parts when it is first polished (first
    // shown, or measured) or when one of them is asked for, whichever comes
    // first; until then it keeps its texts and its tick itself.
    QLabel *lbl_id() const;
    QLabel *lbl_titulo() const;
    QLabel *lbl_subtitulo() const;
    QLabel *lbl_etiqueta() const;
    QPushButton *btn_preview_ind() const;
    QCheckBox *chk_export() const;
    bool parts_made() const { return m_chk_export != nullptr; }

    const std::shared_ptr<Pieza> pieza;

signals:
    void sig_preview_requested(const std::shared_ptr<Pieza> &pieza);
    void sig_toggled();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void make_parts();
    const PiezaItemWidget &made() const; // with its parts made
    void _on_toggle(int state);
    void enable_parts(bool on);

    const QString m_id_texto;
    const QString m_titulo;
    const QString m_subtitulo; // with the machining summary
    const QString m_etiqueta; // upper case
    bool m_ticked = true; // the tick while the parts are not made
    QLabel *m_lbl_id = nullptr;
    QLabel *m_lbl_titulo = nullptr;
    QLabel *m_lbl_subtitulo = nullptr;
    QLabel *m_lbl_etiqueta = nullptr;
    QPushButton *m_btn_preview_ind = nullptr;
    QCheckBox *m_chk_export = nullptr;
};
