#pragma once
#include <QObject>

#include <functional>
#include <memory>

#include "support/loopback_http_server.h"
#include "support/test_env.h"

namespace online {
class SendToken;
}

// Runs `request` on a thread of its own, as the program's callers do, while
// this thread serves the loopback servers (at most 20 s).
void serve_while(const std::function<void(online::SendToken &)> &request);

class TestServiceSettings : public QObject
{
    Q_OBJECT
private slots:
    void missing_file_gives_build_defaults();
    void values_from_file();
    void usable_url_data();
    void usable_url();
};

class TestHttpExchange : public QObject
{
    Q_OBJECT
private slots:
    void body_cap_data();
    void body_cap();
};

class TestNoRedirect : public QObject
{
    Q_OBJECT
private slots:
    void exchange_data();
    void exchange();
    void every_request_data();
    void every_request();
};

class TestDeviceId : public QObject
{
    Q_OBJECT
private slots:
    void stable_and_stored();
    void follows_the_user_folder();
    void damaged_file_is_replaced();
    void concurrent_first_use_agrees();
};

class TestUsageReporter : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void constructor_makes_folder_and_sends_nothing();
    void immediate_event_keys_and_headers();
    void lookup_country_data();
    void lookup_country();
    void lookup_times_out();
    void immediate_reply_data();
    void immediate_reply();
    void immediate_refused();
    void immediate_times_out();
    void empty_endpoint_sends_nothing();

    void queue_entry_keys();
    void queue_replaces_foreign_value();
    void queue_needs_an_endpoint();
    void queue_keeps_the_newest_data();
    void queue_keeps_the_newest();
    void queue_posted_form();
    void queue_second_of_three_fails();
    void queue_kept_across_failed_sends();
    void queue_empty_or_absent_sends_and_writes_nothing_data();
    void queue_empty_or_absent_sends_and_writes_nothing();
    void queue_refused_keeps_entries();
    void queue_entry_added_during_send_stays();
    void queue_removes_one_equal_entry_per_delivery();
    void queue_sends_one_at_a_time_and_reruns();
    void queue_concurrent_writers_lose_nothing();
    void queue_final_cycle_is_locked();

    void shutdown_aborts_and_joins_quickly();
    void helpers_data();
    void helpers();

private:
    void write_service(const QString &usage, const QString &geoip);
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<LoopbackHttpServer> m_server;
};
