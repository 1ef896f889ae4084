#pragma once
// The conformance test classes (bodies in conformance_*.cpp).
#include <QObject>

class ConfPieza : public QObject
{
    Q_OBJECT
private slots:
    void default_piece();
    void to_dict_data();
    void to_dict();
    void numbers_data();
    void numbers();
    void format_dim_data();
    void format_dim();
    void refused_values_data();
    void refused_values();
    void round_trip();
    void refill_from_editor_map();
};

class ConfEngine : public QObject
{
    Q_OBJECT
private slots:
    void sort_order();
    void machining_ids();
    void machining_ids_past_99();
    void update_unknown_id_resorts_stored_list();
    void summary();
    void unique_materials();
    void unique_edgebands();
    void rename_does_not_chain();
    void thicknesses_data();
    void thicknesses();
    void rename_then_thickness_merges();
};

class ConfProject : public QObject
{
    Q_OBJECT
private slots:
    void empty_engine_package();
    void round_trip_keeps_kinds_and_order();
    void load_empty_package();
    void null_and_empty_entries_are_default_pieces();
    void stored_machining_id_kept_without_drawing();
    void null_quantity_is_kept();
    void refused_packages_data();
    void refused_packages();
    void accepted_catalogue_forms();
};

class ConfReport : public QObject
{
    Q_OBJECT
private slots:
    void whole_job();
    void parse_canto_data();
    void parse_canto();
    void rows_data();
    void rows();
    void blank_and_short_lines_only();
    void missing_report_changes_nothing();
    void bad_catalogue_entry_changes_nothing_data();
    void bad_catalogue_entry_changes_nothing();
    void append_resorts_everything();
    void second_report_uses_codes_of_the_first();
    void windows_1252_report();
    void byte_order_mark_before_windows_1252_text();
    void cix_lookup_data();
    void cix_lookup();
    void shared_cix_file_read_per_piece();
    void broken_cix_leaves_piece_plain();
};

class ConfCix : public QObject
{
    Q_OBJECT
private slots:
    void read_data();
    void read();
};
