#pragma once
// A collapsible section of the install page: a full-width title row (title and
// an arrow, in the given colour) and below it a bordered area holding one row
// per package. Starts collapsed; each click on the title row shows or hides the
// rows. Knows nothing of the catalogue.
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

class SeccionAcordeon : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SeccionAcordeon)

public:
    SeccionAcordeon(const QString &titulo, const QString &color_hex, QWidget *parent = nullptr);

    // Appends a row below those added before.
    void agregar_recurso(QWidget *widget);
    // The same for a row that is made only when the section first opens (a
    // catalogue of hundreds of rows costs nothing until it is looked at).
    void add_row_when_opened(std::function<QWidget *()> make_row);

    QString titulo_base;
    QString flecha;
    QVBoxLayout *layout_principal = nullptr;
    QPushButton *btn_toggle = nullptr;
    QLabel *lbl_toggle = nullptr;
    QWidget *content_area = nullptr;
    QVBoxLayout *content_layout = nullptr;

public slots:
    // Flips the section, reading the content area's effective visibility.
    void toggle();

private:
    void make_pending_rows();
    std::vector<std::function<QWidget *()>> m_pending;
};
