#pragma once
// The saved cost modules as a ticked list: the ticked records become
// proposal areas (selected_modules after acceptance); "X" deletes a module
// for good after a question. Reads the store once; writes it only after a
// confirmed deletion. Boxes go through Prompts.
#include "base/core/json.h"

#include <QDialog>

#include <utility>
#include <vector>

class Prompts;
class QCheckBox;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QLabel;

class ImportModuleDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImportModuleDialog)

public:
    explicit ImportModuleDialog(QWidget *parent = nullptr, Prompts *prompts = nullptr);

    void init_ui();
    void refresh_list();
    void delete_module(int idx);
    void accept_selection();

    // The cost as the list shows it: a number, or a text holding one; else 0.0.
    static double cost_of(const Json &module);

    Json selected_modules = Json::array();
    Json modules_data = Json::array();
    std::vector<std::pair<QCheckBox *, Json>> checkboxes;
    QVBoxLayout *main_layout = nullptr;
    QScrollArea *scroll = nullptr;
    QWidget *container = nullptr;
    QVBoxLayout *container_layout = nullptr;
    QPushButton *btn_cancel = nullptr;
    QPushButton *btn_import = nullptr;

private:
    Prompts *m_prompts;
};
