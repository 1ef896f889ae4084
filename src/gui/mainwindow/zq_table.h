#pragma once
// The piece grid: a tick column and the 19 values of each piece's PieceRow.
// It keeps no piece data; the controller rebuilds it whole after every change.
#include "gui/mainwindow/piece_row.h"

#include <array>

#include <QList>
#include <QStringList>
#include <QTableWidget>

class ZQTable : public QTableWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ZQTable)

public:
    explicit ZQTable(QWidget *parent = nullptr);

    // Default width of each column, in pixels.
    static const int kDefaultWidths[20];

    QStringList headers;

    void update_table(const std::vector<PieceRow> &rows);
    QList<int> get_checked_rows() const;

    int last_checked_row() const { return _last_checked_row; }

signals:
    void sig_row_selected(int row);

public slots:
    void _sync_checkbox_with_selection();

private:
    void setup_table();
    // Widens each column to its rule width for `max_lens` characters; never narrows.
    void fit_widths(const std::array<qsizetype, 20> &max_lens);
    std::array<qsizetype, 20> header_lengths() const;

    int _last_checked_row = -1;
};
