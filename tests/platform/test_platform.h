#pragma once
#include <QObject>

class TestProjectFile : public QObject
{
    Q_OBJECT
private slots:
    void round_trip_through_a_real_zip();
    void empty_quotation_is_written_as_empty_object();
    void reopened_equals_written();
    void zip_without_project_json_is_refused();
    void zip_without_quotation_json_has_no_proposal();
    void project_json_over_the_cap_is_refused();
    void quotation_json_over_the_cap_is_left_out();
    void zip_bomb_at_the_real_cap_is_refused();
    void plain_json_project_is_read();
    void plain_json_over_the_cap_is_refused();
    void bad_input_is_refused_data();
    void bad_input_is_refused();
    void plain_json_read_is_sized_by_the_file();
    void save_over_the_cap_is_refused_data();
    void save_over_the_cap_is_refused();
    void other_members_are_never_unpacked();
    void failed_save_keeps_the_previous_file();
};

class TestFolderCreation : public QObject
{
    Q_OBJECT
private slots:
    void result_codes();
    void accepted_codes_data();
    void accepted_codes();
};

class TestFolderObserver : public QObject
{
    Q_OBJECT
private slots:
    void reports_created_and_modified_files();
    void covers_sub_folders_created_after_start();
    void files_of_a_fresh_deep_folder_are_not_missed();
    void ignores_the_unwatched_and_stops_quickly();
};

class TestInstanceLock : public QObject
{
    Q_OBJECT
private slots:
    void first_lock_is_created_and_released();
    void lock_of_a_live_process_is_not_taken();
    void lock_of_a_dead_process_is_taken_over();
    void recycled_pid_of_another_program_counts_as_dead();
    void user_name_is_safe_for_file_names();
};

class TestRegistry : public QObject
{
    Q_OBJECT
private slots:
    void values_round_trip_in_the_per_user_file();
    void deeply_nested_file_is_refused();
    void refused_store_is_kept_data();
    void refused_store_is_kept();
    void reg_file_is_imported();
    void bad_reg_file_changes_nothing_data();
    void bad_reg_file_changes_nothing();
    void running_processes_are_listed();
};

class TestPrivateTemp : public QObject
{
    Q_OBJECT
private slots:
    void bases_in_order_data();
    void bases_in_order();
    void missing_tmpdir_uses_the_system_folder();
    void cache_folder_when_no_temporary_folder_serves();
    void never_the_root();
};

class TestFileTimes : public QObject
{
    Q_OBJECT
private slots:
    void reads_the_fraction_of_a_second();
    void folders_are_read_too();
    void nothing_for_what_cannot_be_reached();
};

class TestFileLock : public QObject
{
    Q_OBJECT
private slots:
    void heldOnceAndReadableWhileHeld();
    void leftoverFileTakenAtOnce();
    void missingFolderIsUnavailable();
};

class TestFileOps : public QObject
{
    Q_OBJECT
private slots:
    void held_file_is_new_and_held_until_closed();
    void state_tells_size_and_last_write();
    void replace_keeps_the_descriptor_on_the_old_file();
    void only_a_plain_file_is_held_for_its_replacement();
    void flush_way_of_the_file_system();
};

class TestProcessStart : public QObject
{
    Q_OBJECT
private slots:
    void decimal_text_of_a_number_data();
    void decimal_text_of_a_number();
    void crash_file_is_emptied_and_only_its_owner_reads_it();
    void standard_output_that_is_closed_is_none();
};

class TestProgramRun : public QObject
{
    Q_OBJECT
private slots:
    void outcome_of_a_run_data();
    void outcome_of_a_run();
    void a_hung_program_is_ended_at_its_time_out();
};

class TestNativePath : public QObject
{
    Q_OBJECT
private slots:
    void listed_names_come_back_as_they_were();
};
