// The process runner: quoting, captured output, time-out; tasklist.
#include <windows.h>
#include <shellapi.h>

#include "check.h"
#include "support.h"

#include "platform/win32/process.h"

using namespace platform::win32;

namespace {

// Command-line quoting is checked against a table, through the system's own parser and through a
// real child process, the last two with this same argument list. The process tests run a helper
// program from the test folder to see captured output, exit codes, start failures and time-outs.
// The tasklist tests start a program under a known image name, ask for it by pattern and then look
// for the name in the captured text. The parsing of that text is also checked alone, on fixed
// lines.
const std::vector<std::wstring> kArguments = {
    L"simple",
    L"con espacio",
    L"",
    L"comilla\"dentro",
    L"C:\\Program Files\\PolyBoard 8\\",
    L"barra final\\",
    L"dos\\\\\"comillas",
    L"\\\\servidor\\recurso",
    L"tab\there",
    L"IMAGENAME eq Polyboard*",
    L"Diseño Ó ü",
    L"\"",
};

std::wstring helper()
{
    return support::program_folder() + L"\\win32_helper.exe";
}

std::wstring tasklist_standin()
{
    return support::program_folder() + L"\\standin\\tasklist.exe";
}

// Gives the UTF-8 bytes of the argument as two lowercase digits apiece and a newline, so "Ó"
// becomes "c393". An empty argument still gives a line of its own, so losing one in transit shows
// up in the comparison.
std::string hex_line(const std::wstring &argument)
{
    static const char digits[] = "0123456789abcdef";
    std::string line;
    // The unsigned type matters: as a negative char, a byte such as 0xC3 would index before the
    // start of digits.
    for (const unsigned char c : to_utf8(argument)) {
        line += digits[c >> 4];
        line += digits[c & 15];
    }
    return line + "\n";
}

} // namespace

TEST(quoting_table)
{
    struct Row
    {
        const wchar_t *argument;
        const wchar_t *quoted;
    };
    // Quotes are added for a space, a quote or an empty argument. Backslashes are doubled only
    // where a quote follows, the closing one included. In the last row the two backslashes before
    // the inner quote become four, and a fifth escapes the quote itself.
    const Row rows[] = {
        {L"simple", L"simple"},
        {L"con espacio", L"\"con espacio\""},
        {L"", L"\"\""},
        {L"comilla\"dentro", L"\"comilla\\\"dentro\""},
        {L"barra final\\", L"\"barra final\\\\\""},
        {L"sin\\espacio\\", L"sin\\espacio\\"}, // backslashes alone stay as they are
        {L"dos\\\\\"x", L"\"dos\\\\\\\\\\\"x\""},
    };
    for (const Row &row : rows)
        CHECK_EQ(quote_argument(row.argument), std::wstring(row.quoted));
}

TEST(quoting_survives_the_system_parser)
{
    const std::wstring line = command_line(L"C:\\Program Files\\x.exe", kArguments);
    int count = 0;
    wchar_t **parsed = CommandLineToArgvW(line.c_str(), &count);
    CHECK(parsed != nullptr);
    if (!parsed)
        return;
    // One more than the list, because the program path comes first in the parsed result.
    CHECK_EQ(count, int(kArguments.size()) + 1);
    CHECK_EQ(std::wstring(parsed[0]), std::wstring(L"C:\\Program Files\\x.exe"));
    // Bounded by both sizes, so a line that splits into too many parts cannot read past
    // kArguments.
    for (int i = 1; i < count && size_t(i) <= kArguments.size(); ++i)
        CHECK_EQ(std::wstring(parsed[i]), kArguments[size_t(i - 1)]);
    // CommandLineToArgvW returns the array and its strings as one block, which the caller frees
    // with LocalFree.
    LocalFree(parsed);
}

TEST(arguments_reach_the_child_unchanged)
{
    std::vector<std::wstring> arguments = {L"args"};
    arguments.insert(arguments.end(), kArguments.begin(), kArguments.end());
    const ProcessRun run = run_process(helper(), arguments, 20000);
    CHECK(run.finished());
    CHECK_EQ(run.exit_code, 0ul);
    std::string expected;
    // The leading "args" is left out: it tells the helper what to do and is not expected back.
    for (const std::wstring &a : kArguments)
        expected += hex_line(a);
    CHECK_EQ(run.out, expected);
}

TEST(output_error_and_exit_code_are_captured)
{
    const ProcessRun run = run_process(helper(), {L"output", L"3"}, 20000);
    CHECK(run.finished());
    CHECK_EQ(run.exit_code, 3ul);
    CHECK_EQ(run.out, std::string("salida\n"));
    CHECK_EQ(run.err, std::string("error\n"));

    // More than a pipe holds: read while the child writes, nothing lost.
    const ProcessRun flood = run_process(helper(), {L"flood", L"1000000"}, 20000);
    // A runner that waited for the exit before reading would block against a child stuck on a full
    // pipe, and the outcome would be a time-out.
    CHECK(flood.finished());
    CHECK_EQ(flood.out.size(), size_t(1000000));
}

TEST(a_missing_program_does_not_start)
{
    const ProcessRun run = run_process(L"C:\\no\\existe\\tasklist.exe", {L"/NH"}, 5000);
    CHECK(run.outcome == ProcessRun::Outcome::NotStarted);
    // Windows reports 2 when the file is missing and 3 when a folder on its path is.
    CHECK(run.error.code == 2 || run.error.code == 3);
    CHECK_EQ(run.error.message, system_message(run.error.code));
}

TEST(a_program_that_hangs_is_ended_after_its_time_out)
{
    const auto start = support::now_ms();
    const ProcessRun run = run_process(helper(), {L"sleep", L"60000"}, 1000);
    const auto took = support::now_ms() - start;
    CHECK(run.outcome == ProcessRun::Outcome::TimedOut);
    CHECK_EQ(run.error.code, 1460ul); // ERROR_TIMEOUT
    // The lower bound allows some slack in the clock below 1000 ms; the upper one is far under the
    // child's 60 seconds, so waiting for the child to end by itself would fail.
    CHECK(took >= 900 && took < 8000);
}

TEST(system_tasklist_runs_with_the_installer_arguments)
{
    // Wine's own tasklist prints nothing (it is a stub there); this shows
    // that it is found and runs with these arguments and ends.
    const std::wstring program = system_program(L"tasklist.exe");
    CHECK(!program.empty());
    if (program.empty())
        return;
    const ProcessRun run = tasklist(program, L"Polyboard*", 20000);
    CHECK(run.finished());
}

TEST(tasklist_finds_a_started_program_by_its_image_name_in_any_case)
{
    const std::wstring folder = support::scratch_folder(L"tasklist");
    const std::wstring probe = folder + L"\\PolyBoardProbe.exe";
    // The copy gives the running process an image name of its own to search for.
    CHECK(support::copy_file(helper(), probe));
    support::Background running(probe, L"sleep 30000");
    CHECK(running.started());

    for (const wchar_t *pattern : {L"PolyBoardProbe*", L"polyboardprobe*", L"POLYBOARDPROBE.EXE"}) {
        const ProcessRun run = tasklist(tasklist_standin(), pattern, 20000);
        CHECK(run.finished());
        // The pattern may hold a wildcard, but the name looked up in the output is a full image
        // name.
        CHECK(tasklist_lists(run.out, L"polyboardprobe.exe"));
        CHECK(tasklist_lists(run.out, L"POLYBOARDPROBE.EXE"));
    }
    // The same process must also show up in the list obtained without tasklist.
    const auto names = process_image_names();
    CHECK_OK(names);
    bool listed = false;
    if (names.ok())
        for (const std::wstring &n : names.value())
            listed = listed || _wcsicmp(n.c_str(), L"PolyBoardProbe.exe") == 0;
    CHECK(listed);
    CHECK(process_alive(running.pid()));
}

TEST(tasklist_does_not_find_a_name_that_is_not_running)
{
    const ProcessRun run = tasklist(tasklist_standin(), L"NoCorreNunca*", 20000);
    CHECK(run.finished());
    CHECK(!run.out.empty()); // the line that says no task matches
    CHECK(!tasklist_lists(run.out, L"NoCorreNunca.exe"));
}

TEST(tasklist_output_lines)
{
    const std::string out = "\r\nPolyBoard.exe                 4312 Console                    1    210.332 K\r\n"
                            "PolyBoard8.exe                4313 Console                    1     10.332 K\r\n";
    struct Row
    {
        const wchar_t *name;
        bool listed;
    };
    // The whole image name must match, in any case. "PolyBoard" is just the start of a listed name
    // and "Board.exe" just its end, so neither counts, and an empty name matches nothing.
    const Row rows[] = {
        {L"PolyBoard.exe", true}, {L"polyboard.exe", true}, {L"POLYBOARD8.EXE", true},
        {L"PolyBoard", false},    {L"Board.exe", false},    {L"", false},
    };
    for (const Row &row : rows)
        CHECK_EQ(tasklist_lists(out, row.name), row.listed);
    const std::string none = "INFO: No tasks are running which match the specified criteria.\r\n";
    CHECK(!tasklist_lists(none, L"PolyBoard.exe"));
    // "No" is a word of the message, which must not be taken for an image name.
    CHECK(!tasklist_lists(none, L"No"));
}

TEST(a_hung_tasklist_is_given_up_after_its_time_out)
{
    SetEnvironmentVariableW(L"VD_TASKLIST_SLEEP_MS", L"60000");
    const auto start = support::now_ms();
    const ProcessRun run = tasklist(tasklist_standin(), L"Polyboard*", 1500);
    const auto took = support::now_ms() - start;
    // Cleared straight after the run, so that programs started by later tests do not inherit the
    // delay.
    SetEnvironmentVariableW(L"VD_TASKLIST_SLEEP_MS", nullptr);
    CHECK(run.outcome == ProcessRun::Outcome::TimedOut);
    CHECK(took >= 1400 && took < 8000);
    // It said who it was before it hung; it must be gone now.
    const size_t at = run.err.find("pid ");
    CHECK(at != std::string::npos);
    // What the child wrote before the time-out is still in run.err. The offset 4 skips "pid ", and
    // stoul stops at the first character that is not a digit.
    if (at != std::string::npos)
        CHECK(!process_alive(std::stoul(run.err.substr(at + 4))));
}
