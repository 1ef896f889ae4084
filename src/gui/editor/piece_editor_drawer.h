#pragma once
// The slide-in piece editor on the right of the piece grid.
// This build holds a small form (title, values, Guardar/Cancelar); the full
// editor with its preview replaces the inside, the interface stays.
#include "gui/mainwindow/piece_row.h"

#include <QFrame>
#include <QStringList>

#include <optional>

class QLabel;
class QPropertyAnimation;

class PieceEditorDrawer : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PieceEditorDrawer)

public:
    static constexpr int kOpenWidth = 420;

    explicit PieceEditorDrawer(QWidget *parent = nullptr);

    // Opens the editor for `row_idx` (-1: a new piece) with the 19 PieceRow
    // texts (none: the new-piece values), the materials and edge-band codes offered.
    void open_drawer(int row_idx = -1, const std::optional<QStringList> &piece_data = std::nullopt,
                     const std::optional<QStringList> &mats = std::nullopt,
                     const std::optional<QStringList> &edges = std::nullopt);
    void close_drawer();

    bool is_open() const { return m_is_open; }
    int row_idx() const { return m_row_idx; }
    QString title_text() const;
    QStringList materials() const { return m_mats; }
    QStringList edgebands() const { return m_edges; }

    // The 17 values the editor would save now.
    PieceEditData values() const { return m_values; }
    void set_value(const std::string &key, const QString &text);

    // Redraws the preview after the edge-band catalogue changed.
    void refresh_preview();

    // What the Guardar button does: emits `saved`, then closes.
    void save();

    // The editor's reading of a PieceRow: "-" is empty in the material, edge-band,
    // hinge, groove and special-cut positions; leading "[MEC-nn]" tags are dropped.
    static PieceEditData values_from_row(const QStringList &piece_data);
    static PieceEditData new_piece_values();

signals:
    void saved(int row_idx, const PieceEditData &data);
    void closed();

private:
    void slide_to(int width, int duration_ms, bool opening);
    void refresh_summary();

    QLabel *m_title = nullptr;
    QLabel *m_summary = nullptr;
    QPropertyAnimation *m_anim = nullptr;
    bool m_is_open = false;
    int m_row_idx = -1;
    QStringList m_mats;
    QStringList m_edges;
    PieceEditData m_values;
};
