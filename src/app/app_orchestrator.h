#pragma once
// The process's application object: owns the Qt application, the single-instance
// check and the application controller. main() builds exactly one, after the log,
// the resource bundle and the crash handler are in place:
//
//     AppOrchestrator app(argc, argv);   // may throw: log "CRASH FATAL: ", exit 1
//     return app.run();                  // 0 after a normal end or a hand-over
//
// With "--script FILE" the first instance runs the script's steps once the
// window shows and quits; run() then returns the script's exit code
// (script_runner.h).
//
// Errors that make the start impossible (the per-user folder cannot be created,
// the watch cannot be set up on a created folder) leave the constructor or run()
// as std::exception; everything else is handled and logged inside.
#include <memory>

class AppController;

class AppOrchestrator
{
public:
    // argc must outlive the object (QApplication keeps a reference to it).
    AppOrchestrator(int &argc, char **argv);
    ~AppOrchestrator(); // runs cleanup() when run() did not
    AppOrchestrator(const AppOrchestrator &) = delete;
    AppOrchestrator &operator=(const AppOrchestrator &) = delete;

    // Wires the window, starts the folder watch, shows the window maximised and
    // runs the event loop; then cleanup(). Returns the process exit code (0;
    // a scripted run's own code).
    int run();

    // Stops the folder watch (2 s), waits for running worker tasks (30 s),
    // stops the usage sends (2 s), closes the window when it is still shown and
    // releases the single-instance lock. Safe to call more than once.
    void cleanup();

    AppController *controller() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
    bool m_handed_over = false;
    bool m_cleaned_up = false;
};
