#pragma once
// Recording stand-ins of reg.exe and tasklist for the installer's tests: small
// shell scripts in a folder of the test that is the whole search path. Each
// call is logged (its arguments, and for reg.exe a copy of the file given);
// each answers with scripted output and exit code, hangs, or (reg.exe) runs the
// build's real stand-in. A tool never scripted is missing from the path.
#include <QByteArray>
#include <QString>
#include <QStringList>

class TestEnv;

class ToolStubs
{
public:
    explicit ToolStubs(TestEnv &env);

    void prints(const QString &tool, const QString &out, int exit_code = 0, const QString &err = QString());
    void hangs(const QString &tool);
    // reg.exe that imports into the registry stand-in (the build's own tool).
    void imports(const QString &tool = QStringLiteral("reg.exe"));
    void remove(const QString &tool);

    QString folder() const { return m_bin; }
    // One entry per call: the arguments joined with "|".
    QStringList calls(const QString &tool) const;
    // The bytes of the file reg.exe was last given.
    QByteArray reg_input() const;

private:
    void write(const QString &tool, const QString &body);
    QString m_bin;
};
