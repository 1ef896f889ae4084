// Known folders, folder creation, the shell's open and the user's name.
#include <windows.h>
#include <shellapi.h>

#include "check.h"
#include "support.h"

#include "platform/win32/registry.h"
#include "platform/win32/shell.h"

using namespace platform::win32;

// Runs the Win32 shell helpers against the live system and compares independent sources of one
// fact: folder paths with the user's name, the registry's text with the folder it names. Folder
// creation and opening are then driven to chosen error codes, using scratch folders from the
// support code. Results are checked with ok() before value() or error() is read.
TEST(known_folders_are_existing_folders_of_the_user)
{
    const auto documents = known_folder(KnownFolder::Documents);
    const auto local = known_folder(KnownFolder::LocalAppData);
    const auto temp = temp_folder();
    const auto user = user_name();
    CHECK_OK(documents);
    CHECK_OK(local);
    CHECK_OK(temp);
    CHECK_OK(user);
    if (!documents.ok() || !local.ok() || !temp.ok() || !user.ok())
        return;
    for (const std::wstring &folder : {documents.value(), local.value(), temp.value()}) {
        CHECK(support::is_folder(folder));
        CHECK(folder.size() > 3 && folder[1] == L':' && folder.back() != L'\\');
        // Inside the user's profile folder.
        CHECK(folder.find(L"\\" + user.value()) != std::wstring::npos);
    }
    CHECK(documents.value() != local.value());
}

TEST(registry_documents_value_expands_to_the_documents_folder)
{
    const auto personal =
        read_value(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", L"Personal");
    CHECK_OK(personal);
    if (!personal.ok())
        return;
    CHECK(personal.value().kind == ValueKind::ExpandString);
    const auto expanded = expand_environment(personal.value().text);
    const auto documents = known_folder(KnownFolder::Documents);
    CHECK(expanded.ok() && documents.ok());
    // Compared without regard to case, since Windows paths that differ only in case name the same
    // folder.
    if (expanded.ok() && documents.ok())
        CHECK_EQ(_wcsicmp(expanded.value().c_str(), documents.value().c_str()), 0);
    // An undefined variable is no failure: its text comes back as written, percent signs included.
    const auto plain = expand_environment(L"sin variables %NO_EXISTE_VD%");
    CHECK(plain.ok() && plain.value() == L"sin variables %NO_EXISTE_VD%");
}

TEST(folder_creation_result_codes)
{
    const std::wstring root = support::scratch_folder(L"carpetas");
    CHECK_EQ(create_directory_tree(root + L"\\TornalyStudio\\a\\b"), 0);
    CHECK(support::is_folder(root + L"\\TornalyStudio\\a\\b"));
    // The call above made this folder on its way to a\b, so asking for it again gives 183: an
    // existing target is reported apart from the 0 of a new one.
    CHECK_EQ(create_directory_tree(root + L"\\TornalyStudio"), 183);
    CHECK(support::write_file(root + L"\\archivo", "x"));
    const int over_file = create_directory_tree(root + L"\\archivo");
    CHECK(over_file == 183 || over_file == 80);
    CHECK_EQ(create_directory_tree(L"relativa\\TornalyStudio"), 161);
}

TEST(opening_a_missing_file_is_an_error_with_the_system_text)
{
    const auto opened = open_with_shell(support::scratch_folder(L"abrir") + L"\\no existe.pdf");
    CHECK(!opened.ok());
    if (!opened.ok()) {
        CHECK(opened.error().code == 2 || opened.error().code == 3);
        // The message has to be the system's own text for the code that was returned, not wording
        // of the helper's.
        CHECK_EQ(opened.error().message, system_message(opened.error().code));
    }
    CHECK(!open_with_shell(L"").ok());
}

// Wine opens files with its own programs and never answers "no program for
// this kind of file": ShellExecuteW's failure results are mapped here.
TEST(shell_execute_failures_become_system_errors)
{
    struct Row
    {
        long long result;
        unsigned long code;
    };
    // Two results may share one system code, as SE_ERR_NOASSOC and SE_ERR_ASSOCINCOMPLETE do, so
    // the mapping cannot be reversed.
    const Row rows[] = {
        {SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
        {SE_ERR_PNF, ERROR_PATH_NOT_FOUND},
        {SE_ERR_ACCESSDENIED, ERROR_ACCESS_DENIED},
        {SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
        {SE_ERR_ASSOCINCOMPLETE, ERROR_NO_ASSOCIATION},
        {SE_ERR_SHARE, ERROR_SHARING_VIOLATION},
        {SE_ERR_DDEBUSY, ERROR_DDE_FAIL},
        {0, ERROR_OUTOFMEMORY},
    };
    for (const Row &row : rows) {
        const WinError e = shell_execute_error(row.result);
        CHECK_EQ(e.code, row.code);
        CHECK(!e.message.empty());
    }
}
