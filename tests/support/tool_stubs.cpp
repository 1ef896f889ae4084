/*
 * Makes programs looked up by name resolve to generated shell scripts, by pointing the
 * environment's PATH at a single folder and writing the scripts there. The public scripting
 * methods differ only in the body they pass to write(), which puts the logging in front of it.
 * Scripts leave their traces in that same folder, and calls() and reg_input() read them back from
 * disk.
 */
#include "support/tool_stubs.h"

#include <QDir>
#include <QFile>

#include "support/test_env.h"

namespace {

// Single-quotes text for sh. A quote inside closes the string, adds an escaped quote and reopens
// it: it's becomes 'it'\''s'.
QString quoted(const QString &text)
{
    QString out = text;
    out.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return u'\'' + out + u'\'';
}

// A file that can't be opened reads as empty, so a tool that was never called has an empty call
// list.
QByteArray read_all(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

ToolStubs::ToolStubs(TestEnv &env) : m_bin(env.file(QStringLiteral("bin")))
{
    QDir().mkpath(m_bin);
    env.set("PATH", m_bin);
}

void ToolStubs::write(const QString &tool, const QString &body)
{
    const QString log = quoted(m_bin + u'/' + tool + QStringLiteral(".calls"));
    // The inherited PATH may hold only the stubs, so the script sets its own to find cp, cat and
    // sleep.
    QString script = QStringLiteral("#!/bin/sh\nPATH=/usr/bin:/bin\n");
    script += QStringLiteral("sep=''; for a in \"$@\"; do printf '%s%s' \"$sep\" \"$a\"; sep='|'; done >> ") + log
        + QStringLiteral("\necho >> ") + log + u'\n';
    if (tool == QLatin1String("reg.exe"))
        script += QStringLiteral("[ -n \"$2\" ] && cp \"$2\" ") + quoted(m_bin + QStringLiteral("/reg_input"))
            + QStringLiteral(" 2>/dev/null\n");
    script += body;
    const QString path = m_bin + u'/' + tool;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(script.toUtf8()) < 0)
        qFatal("cannot write %s", qPrintable(path));
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void ToolStubs::prints(const QString &tool, const QString &out, int exit_code, const QString &err)
{
    const QString out_file = m_bin + u'/' + tool + QStringLiteral(".out");
    const QString err_file = m_bin + u'/' + tool + QStringLiteral(".err");
    // The texts go through files, so their contents need no shell escaping.
    for (const auto &[path, text] : {std::pair{out_file, out}, std::pair{err_file, err}}) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        f.write(text.toLocal8Bit());
    }
    write(tool,
          QStringLiteral("cat ") + quoted(out_file) + QStringLiteral("\ncat ") + quoted(err_file)
              + QStringLiteral(" >&2\nexit ") + QString::number(exit_code) + u'\n');
}

void ToolStubs::hangs(const QString &tool)
{
    // With exec the sleep takes over the shell's process, so killing the tool leaves no child
    // behind.
    write(tool, QStringLiteral("exec sleep 60\n"));
}

void ToolStubs::imports(const QString &tool)
{
    write(tool,
          QStringLiteral("exec ") + quoted(QStringLiteral(VD_BUILD_DIR "/tools/reg.exe"))
              + QStringLiteral(" \"$@\"\n"));
}

void ToolStubs::remove(const QString &tool)
{
    QFile::remove(m_bin + u'/' + tool);
}

QStringList ToolStubs::calls(const QString &tool) const
{
    QStringList lines = QString::fromLocal8Bit(read_all(m_bin + u'/' + tool + QStringLiteral(".calls"))).split(u'\n');
    lines.removeAll(QString());
    return lines;
}

QByteArray ToolStubs::reg_input() const
{
    return read_all(m_bin + QStringLiteral("/reg_input"));
}
