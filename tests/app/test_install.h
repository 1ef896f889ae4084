#pragma once
#include <QObject>

class TestInstall : public QObject
{
    Q_OBJECT
private slots:
    void request_record_data();
    void request_record();
    void busy_dialog();
    void outcome_after_dialog_data();
    void outcome_after_dialog();
    void one_installation_at_a_time();
    void request_before_the_outcome_is_shown();
    void quitting_mid_download();
    void no_box_after_shutdown_data();
    void no_box_after_shutdown();
};
