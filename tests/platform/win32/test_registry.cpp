// The current user's registry through the core, and reg.exe import.
#include <windows.h>

#include "check.h"
#include "support.h"

#include "platform/win32/process.h"
#include "platform/win32/registry.h"

using namespace platform::win32;

namespace {

// The tests write values and keys below a scratch key of the current user and read them back
// through the same functions, while stored_type asks Windows directly for the raw type and size.
// Further tests cover names in another case, the errors for absent keys and values, and deletion
// with sub-keys. For reg.exe they build a registry file, import it in a child process and read the
// result back from the registry. The last test reads the machine's identifier twice and checks its
// form.
RegistryValue binary(std::vector<std::uint8_t> bytes)
{
    RegistryValue v;
    v.kind = ValueKind::Binary;
    v.bytes = std::move(bytes);
    return v;
}

// The strings are held without terminators; these are added on storing, as the sizes in the
// round-trip table show.
RegistryValue multi(std::vector<std::wstring> strings)
{
    RegistryValue v;
    v.kind = ValueKind::MultiString;
    v.strings = std::move(strings);
    return v;
}

// The raw type and bytes the system stored, to see the core wrote what Windows expects.
DWORD stored_type(const std::wstring &key, const std::wstring &name, DWORD *size)
{
    DWORD type = 0;
    *size = 0;
    // RRF_RT_ANY accepts every type, and RRF_NOEXPAND keeps an expandable string from being
    // expanded and measured in that form. With no data buffer the call reports just the type and
    // the size.
    RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, size);
    return type;
}

} // namespace

TEST(registry_round_trip_of_every_value_type)
{
    const std::wstring key = support::scratch_key() + L"\\Tipos";
    struct Row
    {
        const wchar_t *name;
        RegistryValue value;
        DWORD type;
        DWORD size; // bytes as stored
    };
    // Text sizes count two bytes per UTF-16 unit, terminator included: "Cocina Ó 18mm" has 13
    // characters, so 14 * 2 = 28 bytes. A list has a terminator after each string and one more at
    // the end: (8 + 10 + 10 + 1) * 2 = 58. An empty text or list is therefore 2 bytes, while empty
    // binary data is 0.
    const Row rows[] = {
        {L"texto", string_value(L"Cocina Ó 18mm"), REG_SZ, 14 * 2},
        {L"vacío", string_value(L""), REG_SZ, 2},
        {L"expandible", string_value(L"%USERPROFILE%\\Documents\\TornalyStudio", ValueKind::ExpandString),
         REG_EXPAND_SZ, 38 * 2},
        {L"dword", number_value(0xFFFFFFFFu), REG_DWORD, 4},
        {L"qword", number_value(0x0123456789ABCDEFull, ValueKind::QWord), REG_QWORD, 8},
        {L"binario", binary({0x00, 0xFF, 0x10, 0x00}), REG_BINARY, 4},
        {L"binario vacío", binary({}), REG_BINARY, 0},
        {L"lista", multi({L"Library", L"Materials", L"Texture ñ"}), REG_MULTI_SZ, (8 + 10 + 10 + 1) * 2},
        {L"lista vacía", multi({}), REG_MULTI_SZ, 2},
    };
    for (const Row &row : rows) {
        CHECK_OK(write_value(key, row.name, row.value));
        const auto back = read_value(key, row.name);
        CHECK_OK(back);
        if (back.ok())
            CHECK(back.value() == row.value);
        DWORD size = 0;
        CHECK_EQ(stored_type(key, row.name, &size), row.type);
        CHECK_EQ(size, row.size);
    }
}

TEST(registry_refuses_values_it_cannot_store)
{
    const std::wstring key = support::scratch_key() + L"\\Tipos";
    // One above 0xFFFFFFFF, the largest number a DWORD holds. It must be refused with
    // ERROR_INVALID_PARAMETER (87); cut to 32 bits it would be stored as 0.
    const auto too_big = write_value(key, L"dword", number_value(0x100000000ull));
    CHECK(!too_big.ok());
    if (!too_big.ok())
        CHECK_EQ(too_big.error().code, 87ul);
    // An empty entry would end the list early on reading.
    CHECK(!write_value(key, L"lista", multi({L"a", L"", L"b"})).ok());
}

TEST(registry_polyboard_tree_as_the_installer_leaves_it)
{
    const std::wstring base = support::scratch_key() + L"\\Boole & Partners";
    for (const wchar_t *version : {L"7", L"8"}) {
        const std::wstring key = base + L"\\PolyBoard " + version;
        const std::wstring library =
            std::wstring(L"C:\\Users\\Public\\Documents\\Polyboard ") + version + L"\\Methods\\";
        // No key is created beforehand: write_value has to make the missing keys along the path.
        CHECK_OK(write_value(key + L"\\Folders", L"Library", string_value(library)));
        CHECK_OK(write_value(key + L"\\Export\\33", L".Folder",
                             string_value(L"%USERPROFILE%\\Documents\\TornalyStudio", ValueKind::ExpandString)));
    }
    // A key without values or sub-keys, which the listing below must include too.
    CHECK_OK(create_key(base + L"\\Otro programa"));

    // Only direct children are expected, so Folders and Export do not appear. The order is by
    // name, not by creation: "Otro programa" was made last and comes first.
    const auto versions = subkeys(base);
    CHECK_OK(versions);
    if (versions.ok())
        CHECK(versions.value() == (std::vector<std::wstring>{L"Otro programa", L"PolyBoard 7", L"PolyBoard 8"}));
    // This key was never written to itself; it came into being as the parent of Folders and
    // Export.
    const auto version_8 = key_exists(base + L"\\PolyBoard 8");
    CHECK(version_8.ok() && version_8.value());
    const auto folder = read_value(base + L"\\PolyBoard 8\\Export\\33", L".Folder");
    CHECK_OK(folder);
    if (folder.ok()) {
        CHECK(folder.value().kind == ValueKind::ExpandString);
        CHECK_EQ(folder.value().text, std::wstring(L"%USERPROFILE%\\Documents\\TornalyStudio")); // not expanded
    }
    const auto library = read_value(base + L"\\PolyBoard 7\\Folders", L"Library");
    CHECK_OK(library);
    if (library.ok())
        CHECK_EQ(library.value().text, std::wstring(L"C:\\Users\\Public\\Documents\\Polyboard 7\\Methods\\"));
}

TEST(registry_key_and_value_names_in_another_case)
{
    const std::wstring key = support::scratch_key() + L"\\Mayúsculas\\PolyBoard 8\\Folders";
    CHECK_OK(write_value(key, L"Materials", string_value(L"D:\\PB\\Materials")));
    // The accented letter changes case as well, so matching cannot stop at ASCII. The path comes
    // from a second call of scratch_key, which has to return the same key again.
    const std::wstring other_case = support::scratch_key() + L"\\MAYÚSCULAS\\polyboard 8\\folders";
    const auto exists = key_exists(other_case);
    CHECK(exists.ok() && exists.value());
    const auto value = read_value(other_case, L"MATERIALS");
    CHECK_OK(value);
    if (value.ok())
        CHECK_EQ(value.value().text, std::wstring(L"D:\\PB\\Materials"));
    // Writing in another case changes the one value, the key keeps its spelling.
    CHECK_OK(write_value(other_case, L"materials", string_value(L"E:\\PB\\Materials")));
    // A key made anew under the other spelling would add an entry here or change this one to
    // "folders".
    const auto names = subkeys(support::scratch_key() + L"\\Mayúsculas\\PolyBoard 8");
    CHECK(names.ok() && names.value() == std::vector<std::wstring>{L"Folders"});
    // Reading by the first spelling must give the E: path, which shows that the value was
    // replaced, not added beside the old one.
    const auto again = read_value(key, L"Materials");
    CHECK(again.ok() && again.value().text == L"E:\\PB\\Materials");
}

TEST(registry_missing_key_and_value_are_errors_with_the_system_text)
{
    const std::wstring missing_key = support::scratch_key() + L"\\No existe";
    const auto exists = key_exists(missing_key);
    CHECK(exists.ok() && !exists.value()); // absent is an answer, not an error

    const auto no_key = read_value(missing_key, L"Library");
    CHECK(!no_key.ok());
    if (!no_key.ok()) {
        // Code 2 is ERROR_FILE_NOT_FOUND. A missing key and a missing value both give it, so a
        // caller that must tell them apart has to ask key_exists.
        CHECK_EQ(no_key.error().code, 2ul);
        CHECK_EQ(no_key.error().message, system_message(2));
        CHECK(no_key.error().message.find(L"Error 2") == std::wstring::npos); // a real text
    }
    const std::wstring key = support::scratch_key() + L"\\Vacía";
    CHECK_OK(create_key(key));
    const auto no_value = read_value(key, L"Library");
    CHECK(!no_value.ok());
    if (!no_value.ok())
        CHECK_EQ(no_value.error().code, 2ul);
    // A missing key is an error, not an empty list, which keeps it distinct from a key that has no
    // sub-keys.
    CHECK(!subkeys(missing_key).ok());
    // The key exists here but the value does not: deleting something absent is reported as a
    // failure.
    CHECK(!delete_value(key, L"Library").ok());
}

TEST(registry_delete_value_and_key_with_its_sub_keys)
{
    const std::wstring key = support::scratch_key() + L"\\Borrar";
    // Two levels below the key to be deleted, so delete_key must go down the tree: the plain
    // Windows call refuses a key that still has sub-keys.
    CHECK_OK(write_value(key + L"\\Hija\\Nieta", L"x", number_value(1)));
    CHECK_OK(write_value(key, L"y", number_value(2)));
    CHECK_OK(delete_value(key, L"y"));
    CHECK(!read_value(key, L"y").ok());
    CHECK_OK(delete_key(key));
    const auto gone = key_exists(key);
    CHECK(gone.ok() && !gone.value());
    CHECK(!delete_key(L"").ok()); // never the whole root
}

TEST(reg_exe_imports_a_utf16_file_as_the_installer_writes_it)
{
    const std::wstring reg_exe = system_program(L"reg.exe");
    CHECK(!reg_exe.empty());
    if (reg_exe.empty())
        return;
    const std::wstring key = support::scratch_key() + L"\\Importado\\PolyBoard 8";
    // In the file's syntax, backslashes are doubled inside quoted values but stay single in key
    // paths. The hex(2) form marks an expandable string, given as its UTF-16 bytes with the
    // terminator.
    const std::wstring text = L"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\" + key
        + L"\\Folders]\r\n\"Library\"=\"C:\\\\Users\\\\Public\\\\Documents\\\\Polyboard 8\\\\Methods\"\r\n"
          L"\"Versión\"=dword:00000008\r\n\r\n[HKEY_CURRENT_USER\\"
        + key
        + L"\\Export\\33]\r\n\".Folder\"=hex(2):25,00,55,00,53,00,45,00,52,00,50,00,52,00,"
          L"4f,00,46,00,49,00,4c,00,45,00,25,00,5c,00,44,00,6f,00,63,00,73,00,00,00\r\n";
    // The byte order mark of little-endian UTF-16, which tells reg.exe how to read the text that
    // follows.
    std::string bytes = "\xFF\xFE";
    // On Windows wchar_t is a two-byte UTF-16 unit, low byte first, so the text's memory is
    // already in the file's format. The length is in bytes and leaves out the terminator.
    bytes.append(reinterpret_cast<const char *>(text.data()), text.size() * sizeof(wchar_t));
    // A folder with a space and an accent: the argument must reach reg.exe whole.
    const std::wstring file = support::scratch_folder(L"paquete Ó") + L"\\Polyboard 8 config.reg";
    CHECK(support::write_file(file, bytes));

    const ProcessRun run = reg_import(reg_exe, file, 20000);
    CHECK(run.finished());
    CHECK_EQ(run.exit_code, 0ul);
    // The doubled backslashes of the file must have become single ones.
    const auto library = read_value(key + L"\\Folders", L"Library");
    CHECK(library.ok() && library.value().text == L"C:\\Users\\Public\\Documents\\Polyboard 8\\Methods");
    // Finding the value by its accented name shows that the file's encoding was understood.
    const auto version = read_value(key + L"\\Folders", L"Versión");
    CHECK(version.ok() && version.value().kind == ValueKind::DWord && version.value().number == 8);
    const auto folder = read_value(key + L"\\Export\\33", L".Folder");
    CHECK(folder.ok() && folder.value().kind == ValueKind::ExpandString
          && folder.value().text == L"%USERPROFILE%\\Docs");
}

TEST(reg_exe_refuses_a_file_that_is_not_a_registry_file)
{
    const std::wstring reg_exe = system_program(L"reg.exe");
    const std::wstring file = support::scratch_folder(L"reg") + L"\\roto.reg";
    CHECK(support::write_file(file, "esto no es un archivo de registro\r\n"));
    const ProcessRun run = reg_import(reg_exe, file, 20000);
    CHECK(run.finished());
    // finished says that reg.exe ran to its end, not that it imported anything; a refusal shows in
    // the exit code alone, so both have to be looked at.
    CHECK(run.exit_code != 0);
    // A file that does not exist is refused in the same way, since reg.exe itself does start.
    const ProcessRun missing = reg_import(reg_exe, file + L".no", 20000);
    CHECK(missing.finished() && missing.exit_code != 0);
}

TEST(machine_guid_has_the_guid_form)
{
    const auto guid = machine_guid();
    CHECK_OK(guid);
    if (!guid.ok())
        return;
    const std::wstring &g = guid.value();
    CHECK_EQ(g.size(), size_t(36));
    bool form = g.size() == 36;
    // The form is 8-4-4-4-12: 32 hexadecimal digits and 4 hyphens make 36 characters, with hyphens
    // at 8, 13, 18 and 23. Digits of either case pass, and the loop ends at the first character
    // that does not fit.
    for (size_t i = 0; form && i < g.size(); ++i)
        form = (i == 8 || i == 13 || i == 18 || i == 23) ? g[i] == L'-' : iswxdigit(g[i]) != 0;
    CHECK(form);
    // The identifier has to be stable: a second call returns the same text.
    const auto again = machine_guid();
    CHECK(again.ok() && again.value() == g);
}
