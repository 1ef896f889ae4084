#pragma once
// Scratch folders, the helper programs beside the test program, and a
// process started in the background.
#include <string>

namespace support {

// The folder of the running test program (helpers are built beside it).
std::wstring program_folder();
// A fresh folder below the temporary folder, removed with its content at exit.
std::wstring scratch_folder(const std::wstring &stem);
bool write_file(const std::wstring &path, const std::string &bytes);
// The first 4 KiB of a file, read while others hold it; "(no se abre)" when it does not open.
std::string read_file(const std::wstring &path);
bool is_folder(const std::wstring &path);
bool copy_file(const std::wstring &from, const std::wstring &to);
// A registry key below HKCU for this run, deleted at exit.
std::wstring scratch_key();

// A program running in the background, ended when this goes.
class Background
{
public:
    Background(const std::wstring &program, const std::wstring &arguments);
    ~Background();
    Background(const Background &) = delete;
    Background &operator=(const Background &) = delete;
    bool started() const { return m_process != nullptr; }
    unsigned long pid() const { return m_pid; }
    // Waits for the end; false on time-out.
    bool wait(unsigned long timeout_ms);

private:
    void *m_process = nullptr;
    unsigned long m_pid = 0;
};

// Milliseconds since some fixed point.
unsigned long long now_ms();

} // namespace support
