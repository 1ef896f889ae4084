#include "gui/editor/piece_editor_drawer.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

const char *const kKeys[] = {"mat", "cant", "l", "a", "v", "l1", "l2", "a1", "a2",
                             "bl", "bc", "rl", "rd", "rp", "re", "corte", "etiq"};
// PieceRow position of each key above.
const int kRowIndex[] = {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};

bool dash_means_empty(int row_index)
{
    return row_index == 0 || (row_index >= 7 && row_index <= 17);
}

} // namespace

PieceEditorDrawer::PieceEditorDrawer(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("EditorDrawer"));
    setMinimumWidth(0);
    setMaximumWidth(0);

    auto *layout = new QVBoxLayout(this);
    m_title = new QLabel(QStringLiteral("Añadir Nueva Pieza"), this);
    m_title->setObjectName(QStringLiteral("DrawerTitle"));
    m_summary = new QLabel(this);
    m_summary->setWordWrap(true);
    m_summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    auto *save_button = new QPushButton(QStringLiteral("Guardar"), this);
    save_button->setObjectName(QStringLiteral("BtnPrimary"));
    buttons->addWidget(cancel);
    buttons->addWidget(save_button);
    layout->addWidget(m_title);
    layout->addWidget(m_summary, 1);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &PieceEditorDrawer::close_drawer);
    connect(save_button, &QPushButton::clicked, this, &PieceEditorDrawer::save);
    m_values = new_piece_values();
}

PieceEditData PieceEditorDrawer::new_piece_values()
{
    PieceEditData data = Json::object();
    for (const char *key : kKeys)
        data[key] = "";
    data["cant"] = "1";
    data["v"] = "LARGO";
    data["rd"] = "18";
    data["rp"] = "8";
    data["re"] = "4";
    return data;
}

PieceEditData PieceEditorDrawer::values_from_row(const QStringList &piece_data)
{
    static const QRegularExpression tags(QStringLiteral("^(\\s*\\[MEC-\\d+\\])+\\s*"));
    PieceEditData data = Json::object();
    for (size_t k = 0; k < std::size(kKeys); ++k) {
        const int index = kRowIndex[k];
        QString text = piece_data.value(index);
        if (dash_means_empty(index) && text.trimmed() == QStringLiteral("-"))
            text.clear();
        if (index == 17)
            text.remove(tags);
        data[kKeys[k]] = text.toStdString();
    }
    return data;
}

void PieceEditorDrawer::open_drawer(int row_idx, const std::optional<QStringList> &piece_data,
                                    const std::optional<QStringList> &mats,
                                    const std::optional<QStringList> &edges)
{
    m_row_idx = row_idx;
    m_mats = mats.value_or(QStringList());
    m_edges = edges.value_or(QStringList());
    if (piece_data) {
        m_title->setText(QStringLiteral("Editar Pieza"));
        m_values = values_from_row(*piece_data);
    } else {
        m_title->setText(QStringLiteral("Añadir Nueva Pieza"));
        m_values = new_piece_values();
    }
    refresh_preview();
    m_is_open = true;
    slide_to(kOpenWidth, 300, true);
}

void PieceEditorDrawer::close_drawer()
{
    slide_to(0, 250, false);
    m_is_open = false;
    emit closed();
}

QString PieceEditorDrawer::title_text() const
{
    return m_title->text();
}

void PieceEditorDrawer::set_value(const std::string &key, const QString &text)
{
    m_values[key] = text.toStdString();
    refresh_summary();
}

void PieceEditorDrawer::refresh_preview()
{
    refresh_summary();
}

void PieceEditorDrawer::save()
{
    const PieceEditData data = m_values;
    emit saved(m_row_idx, data);
    close_drawer();
}

void PieceEditorDrawer::refresh_summary()
{
    QStringList lines;
    for (auto it = m_values.begin(); it != m_values.end(); ++it)
        lines << QString::fromStdString(it.key()) + QStringLiteral(": ")
                     + QString::fromStdString(it.value().is_string() ? it.value().get<std::string>() : it.value().dump());
    m_summary->setText(lines.join(u'\n'));
}

void PieceEditorDrawer::slide_to(int width, int duration_ms, bool opening)
{
    if (m_anim)
        m_anim->stop();
    else
        m_anim = new QPropertyAnimation(this, "maximumWidth", this);
    m_anim->setDuration(duration_ms);
    m_anim->setStartValue(maximumWidth());
    m_anim->setEndValue(width);
    m_anim->setEasingCurve(opening ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
    setMinimumWidth(0);
    m_anim->start();
}
