#pragma once
// The modal edge-band catalogue dialog: one table row per code with its real
// thickness (mm) and display colour. The table is a working copy; only a save
// rebuilds the catalogue, in place under project_config["enchapes_config"], and
// then tells the creator which codes were renamed.
#include "base/core/json.h"
#include "gui/mainwindow/piece_row.h"

#include <QColor>
#include <QDialog>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <variant>
#include <vector>

class Pieza;
class Prompts;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

class EdgeManagerUI : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EdgeManagerUI)

public:
    using PieceList = std::vector<std::shared_ptr<Pieza>>;
    // A callback that takes the renames, one that takes nothing, or none.
    using SaveCallback = std::variant<std::monostate, std::function<void(const EdgeRenames &)>, std::function<void()>>;

    static constexpr const char *NUEVO_CANTO = "NUEVO_CANTO";

    // `project_config` is the window's settings map itself (kept by reference,
    // the catalogue looked up in it at each use); `active_pieces` the live
    // piece list, only read by "Limpiar No Usados"; `prompts` answers the boxes
    // (the process default when null).
    EdgeManagerUI(Json &project_config, SaveCallback save_callback, QWidget *parent = nullptr,
                  const PieceList *active_pieces = nullptr, Prompts *prompts = nullptr);

    // Seams: the colour dialog (an invalid colour means cancelled) and the
    // random pick among the PALETA entries (gives an index below its argument).
    std::function<QColor(const QColor &initial, QWidget *parent, const QString &title)> pick_color;
    std::function<int(int bound)> random_index;

    QTableWidget *table = nullptr;
    QPushButton *btn_add = nullptr;
    QPushButton *btn_purge = nullptr;
    QPushButton *btn_cancel = nullptr;
    QPushButton *btn_save = nullptr;

    void add_new_row();
    void purge_unused();
    void save_and_close();
    void _choose_color(QPushButton *button);
    void _delete_row_safely(QPushButton *button);
    void populate_table();
    void _add_row_ui(const QString &code, const QString &espesor, const QString &color_hex);

    static bool _is_light(const QString &hex_color);
    // A stored thickness as the table shows it: floats in shortest form (1.0,
    // 0.45), integers as written, texts unchanged.
    static QString thickness_text(const Json &value);

    // The colour button of a row (null when the row has none).
    QPushButton *color_button(int row) const;

private:
    void init_ui();
    void set_button_color(QPushButton *button, const QString &hex);
    Json &catalogue();
    int row_of_serial(qint64 serial) const;

    Json &m_project_config;
    SaveCallback m_save_callback;
    const PieceList *m_active_pieces = nullptr;
    Prompts *m_prompts = nullptr;
    qint64 m_next_serial = 0;
    std::shared_ptr<QSize> m_delete_hint = std::make_shared<QSize>();
};
