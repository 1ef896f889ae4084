#pragma once
#include <QObject>

class TestDiscovery : public QObject
{
    Q_OBJECT
private slots:
    void installed_versions_data();
    void installed_versions();
    void library_parent_data();
    void library_parent();
    void library_folder_data();
    void library_folder();
    void polyboard_running_data();
    void polyboard_running();
};

class TestDownload : public QObject
{
    Q_OBJECT
private slots:
    void request_body_and_headers();
    void replies_data();
    void replies();
    void polyboard_running_sends_nothing();
};

class TestUnpack : public QObject
{
    Q_OBJECT
private slots:
    void entry_names_data();
    void entry_names();
    void limits_data();
    void limits();
    void links_become_files();
    void whole_package_data();
    void whole_package();
    void run_messages_data();
    void run_messages();
};

class TestRegFile : public QObject
{
    Q_OBJECT
private slots:
    void utf16_with_bom_byte_for_byte();
    void encodings_data();
    void encodings();
    void retarget_data();
    void retarget();
    void allow_list_data();
    void allow_list();
    void reg_exe_data();
    void reg_exe();
};

class TestMerge : public QObject
{
    Q_OBJECT
private slots:
    void registry_files_and_subfolders();
    void passed_over_data();
    void passed_over();
    void replaces_links_and_keeps_stamps();
    void export_folder_failure_is_told();
};
