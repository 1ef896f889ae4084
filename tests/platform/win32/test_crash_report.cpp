// The crash file of a process that dies of an unhandled exception.
#include <windows.h>

#include <string>

#include "check.h"
#include "support.h"

#include "platform/win32/crash_report.h"

using namespace platform::win32;

TEST(crash_report_of_an_access_violation)
{
    const std::wstring folder = support::scratch_folder(L"fallo");
    const std::wstring crash = folder + L"\\vadovada_crash_c++_1234.log";
    // Left by an earlier run of the same process id: emptied first.
    CHECK(support::write_file(crash, std::string(5000, 'x')));
    support::Background helper(support::program_folder() + L"\\win32_helper.exe", L"fault \"" + crash + L"\"");
    CHECK(helper.started());
    CHECK(helper.wait(20000));
    const std::string text = support::read_file(crash);
    // The code as the handler writes it: 0xC0000005 as a signed 32-bit number.
    const std::string head = "Fatal fault: exception -1073741819\n\nCurrent thread ";
    CHECK_EQ(text.substr(0, head.size()), head);
    CHECK(text.find(", fault address ") != std::string::npos);
    CHECK(text.size() < 200);
    CHECK_EQ(text.back(), '\n');
}

TEST(crash_report_that_cannot_be_made_is_the_systems_error)
{
    const std::wstring folder = support::scratch_folder(L"fallo-sin-carpeta");
    const auto refused = open_crash_report(folder + L"\\falta\\vadovada_crash_c++_1.log");
    CHECK(!refused.ok());
    if (!refused.ok()) {
        CHECK_EQ(refused.error().code, 3UL); // ERROR_PATH_NOT_FOUND
        CHECK(!refused.error().message.empty());
    }
    // Nothing is open: writing is a no-op, not a fault.
    write_crash_report("nada");
}
