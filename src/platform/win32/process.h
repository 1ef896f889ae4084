#pragma once
// Running a program with an argument list (no shell): the command line is
// built with the quoting the C runtime's argument parser undoes, standard
// output and error are captured, and a program (with whatever it started)
// that outlives its time-out is ended. No console window is shown.
#include <string>
#include <vector>

#include "platform/win32/error.h"

namespace platform::win32 {

struct ProcessRun
{
    enum class Outcome { Finished, NotStarted, TimedOut };
    Outcome outcome = Outcome::NotStarted;
    unsigned long exit_code = 0; // when Finished
    std::string out; // the bytes written, as written
    std::string err;
    WinError error; // why it did not start (NotStarted) or ERROR_TIMEOUT (TimedOut)

    bool finished() const { return outcome == Outcome::Finished; }
};

// One argument as it must appear on a command line to reach the program unchanged.
std::wstring quote_argument(const std::wstring &argument);
// The quoted program followed by the quoted arguments, separated by spaces.
std::wstring command_line(const std::wstring &program, const std::vector<std::wstring> &arguments);

// `program` is a full path (never looked up on the search path). Blocks the
// calling thread for at most `timeout_ms` plus the time to end the program.
ProcessRun run_process(const std::wstring &program, const std::vector<std::wstring> &arguments,
                       unsigned long timeout_ms);

// "<system folder>\<file>" (GetSystemDirectoryW) when that file exists, else empty.
std::wstring system_program(const std::wstring &file);

// reg.exe import <file>.
ProcessRun reg_import(const std::wstring &reg_exe, const std::wstring &reg_file, unsigned long timeout_ms);
// tasklist /FI "IMAGENAME eq <pattern>" /NH; `pattern` may end in "*".
ProcessRun tasklist(const std::wstring &tasklist_exe, const std::wstring &image_pattern, unsigned long timeout_ms);
// Whether tasklist's output lists a process whose image name is `image_name`,
// compared in any case (the line that says no task matches lists none).
bool tasklist_lists(const std::string &output, const std::wstring &image_name);

// The image names of the running processes ("PolyBoard.exe"), from a Toolhelp snapshot.
WinResult<std::vector<std::wstring>> process_image_names();
// True while a process with this id runs.
bool process_alive(unsigned long pid);
// The full path of this process's program.
std::wstring current_program_path();
// The full path of the program of the process with this id; empty when it cannot be asked.
std::wstring process_program_path(unsigned long pid);

} // namespace platform::win32
