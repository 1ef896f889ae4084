#pragma once
#include <QObject>

namespace platform {
class RecordingDesktop;
}

class TestPolyboardHandler : public QObject
{
    Q_OBJECT
private slots:
    void filter_rules_data();
    void filter_rules();
    void seeded_report_passes_only_when_rewritten();
    void accepted_report_is_logged_with_the_account_masked();
};

class TestFolderWatch : public QObject
{
    Q_OBJECT
private slots:
    void folder_resolution_data();
    void folder_resolution();
    void creation_codes_data();
    void creation_codes();
    void report_in_a_new_sub_folder_is_reported();
    void refused_creation_starts_no_watch();
    void a_new_watch_runs_beside_the_old();
};

class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void names_carry_the_user();
    void second_start_wakes_the_first();
    void only_the_exact_message_wakes_data();
    void only_the_exact_message_wakes();
    void a_silent_client_never_blocks_the_gui_thread();
    void stale_lock_is_a_previous_crash();
    void live_instance_that_does_not_answer_is_left_alone();
    void two_processes();
};

class TestCrashHandler : public QObject
{
    Q_OBJECT
public:
    explicit TestCrashHandler(platform::RecordingDesktop &desktop) : m_desktop(desktop) {}
private slots:
    void run_process_exit_codes_data();
    void run_process_exit_codes();
    void error_in_an_event_handler_shows_the_box_and_the_loop_goes_on();
    void fatal_error_at_start_exits_1();
    void fatal_signal_writes_the_crash_file();
    void resource_bundle_registration_data();
    void resource_bundle_registration();
    void log_is_opened_in_the_local_data_folder_and_appended();
private:
    platform::RecordingDesktop &m_desktop;
};

// The real program as a later start (needs a first instance to hand over to).
class TestEntry : public QObject
{
    Q_OBJECT
private slots:
    void second_start_hands_over_and_exits_0();
    void two_runs_append_to_one_log();
    void error_while_starting_exits_1();
    void the_program_wakes_itself();
};
