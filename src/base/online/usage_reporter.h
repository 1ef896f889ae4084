#pragma once
// Reports usage events to the maker's usage endpoint without showing anything;
// failures end in the log. Two roads:
//  - send_telemetry: one event, completed with the country, posted at once from
//    a thread of its own; an undelivered event is dropped (one error line).
//  - queue_telemetry + sync_telemetry_silently: entries wait in the settings key
//    "telemetry_queue" until a post of them is delivered, across runs too.
// The reporter keeps nothing between calls, so any number of instances share
// the one queue. Not a QObject; cheap to copy.
//
// Addresses come from the service settings ("service/usage_endpoint",
// "service/geoip_url"): an empty usage endpoint sends nothing; an empty lookup
// address gives the country "Desconocido".
//
// Threads: each send runs on a thread owned by a process-wide registry.
// shutdown_all() (called by the controller at exit, and again when the
// QCoreApplication is destroyed) aborts their requests and joins them within 2 s.
#include <QString>

#include <functional>

#include "base/core/json.h"

class UsageReporter
{
public:
    // Makes sure the per-user folder exists and takes the settings file's path.
    // Sends nothing and reads no settings.
    UsageReporter();

    // Returns at once; the lookup and the post run on a thread of their own.
    void send_telemetry(const QString &hwid, const QString &rol, const QString &accion, qint64 piezas,
                        int uso_cnc) const;

    // Appends {"hardware_id", "rol", "accion", "piezas", "uso_cnc"} to the queue in
    // one locked load-change-save cycle of the settings store, on the caller's
    // thread. No network work; a failure is logged, never passed on. With no
    // usable usage endpoint nothing is queued; the queue keeps the newest
    // QUEUE_LIMIT entries (the dropped ones are counted in the log).
    static constexpr size_t QUEUE_LIMIT = 1000;
    void queue_telemetry(const QString &rol, const QString &accion, qint64 piezas, int uso_cnc) const;

    // Returns at once; posts the queued entries on a thread of its own. Only one
    // queue send runs at a time in the process: a call while one runs makes it
    // run once more when it has finished.
    void sync_telemetry_silently() const;

    QString config_path() const { return m_config_path; }

    // The installation's device identifier, the value to hand to send_telemetry
    // (queue_telemetry takes the same one itself). Ask afresh for each event.
    static QString device_id();

    // The role label of a settings map (its "rol" text), or DEFAULT_ROLE_LABEL.
    static QString role_label(const Json &settings);
    static constexpr const char *DEFAULT_ROLE_LABEL = "Invitado";

    // "<system name> <release>", e.g. "Windows 10", "Linux 6.1.0-18-amd64".
    static QString os_version();

    // At exit: aborts every running send and joins it within 2 s; later calls of
    // send_telemetry / sync_telemetry_silently do nothing.
    static void shutdown_all();

    // Tests: whether no send thread runs; shorter time-outs (milliseconds,
    // 0 restores the real 2 s lookup and 15 s post); sends allowed again after
    // shutdown_all.
    static bool idle();
    static void set_timeouts_for_tests(int lookup_ms, int post_ms);
    static void resume_after_shutdown_for_tests();
    // Tests: runs inside a queue send's final locked cycle, after the re-read.
    static void set_queue_save_hook_for_tests(std::function<void()> hook);

private:
    QString m_config_path;
};
