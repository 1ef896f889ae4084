// The process list (platform/process_list.h) from a Toolhelp snapshot.
#include "platform/process_list.h"

#include "platform/win32/process.h"
#include "platform/win32/qt/qt_text.h"

namespace platform {

QStringList ProcessList::names() const
{
    QStringList out;
    const auto names = win32::process_image_names();
    if (names)
        for (const std::wstring &name : names.value())
            out.append(win32::qt(name));
    return out;
}

} // namespace platform
