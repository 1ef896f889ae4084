#pragma once
#include <QObject>

class TestSeccionAcordeon : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void built_collapsed_data();
    void built_collapsed();
    void toggles();
    void click_on_title_text_toggles();
    void rows_in_order();
    void deferred_rows_made_on_first_opening();
};

class TestCatalogue : public QObject
{
    Q_OBJECT
private slots:
    void shapes_data();
    void shapes();
    void redirect_not_followed();
    void section_colours();
    void request_headers();
    void no_service_address_data();
    void no_service_address();
    void second_opening_during_fetch();
    void page_goes_during_fetch();
    void drawer_builds_page_zero_and_relays();
};

class TestDownloadRequest : public QObject
{
    Q_OBJECT
private slots:
    void versions_data();
    void versions();
    void refused_registry_store();
};
