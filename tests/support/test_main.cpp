/*
 * Runs several QtTest classes from one program as if they were one. run() narrows the classes by
 * VD_TEST_CLASS, splits the command line into options and function names, and answers listing
 * requests without running tests. Otherwise it deals the names out to the classes that have them
 * and calls exec() for each class in turn. The options go to every class, with OutputFiles
 * swapping in a file per class so that later classes do not overwrite earlier results.
 */
#include "support/test_main.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QMetaMethod>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

namespace vd_test {
namespace {

// QtTest's options whose value is the next argument.
bool takes_value(const QByteArray &option)
{
    // split() relies on this list: in "-seed 5 load" the 5 stays with its option and "load" is a
    // function name. An option with a value that is not listed here would have that value taken
    // for a name.
    static const QList<QByteArray> options = {
        "-o",           "-eventdelay",   "-keydelay",     "-mousedelay", "-maxwarnings",
        "-perfcounter", "-minimumvalue", "-minimumtotal", "-iterations", "-median",
        "-seed",        "-platform",     "-import",       "-plugins",    "-input",
        "-translation", "-file-selector"};
    return options.contains(option);
}

// What QtTest counts as a test function: a private slot without parameters that
// is neither a data function nor one of the four fixtures.
bool is_test_function(const QMetaMethod &method)
{
    if (method.access() != QMetaMethod::Private || method.parameterCount() != 0
        || method.returnType() != QMetaType::Void || method.methodType() != QMetaMethod::Slot)
        return false;
    const QByteArray name = method.name();
    return !(name.isEmpty() || name.endsWith("_data") || name == "initTestCase" || name == "cleanupTestCase"
             || name == "init" || name == "cleanup");
}

// Whether `meta` has the function of a command-line name ("function" or "function:tag").
bool has_function(const QMetaObject &meta, const QByteArray &name)
{
    const qsizetype colon = name.indexOf(':');
    // The tag is cut off and "()" added to form the signature Qt looks up: "load:empty" becomes
    // "load()". Inherited methods are found too, such as deleteLater(), but is_test_function()
    // turns that one down because it is public.
    const int index = meta.indexOfMethod(QByteArray((colon < 0 ? name : name.left(colon)) + "()").constData());
    return index >= 0 && is_test_function(meta.method(index));
}

// The command line taken apart, because names are dealt out by class while options are repeated
// for each.
struct Arguments
{
    QList<QByteArray> options; // in order, each with its value
    QList<QByteArray> names;
};

Arguments split(int argc, char **argv)
{
    Arguments args;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (!arg.startsWith('-')) {
            args.names.append(arg);
            continue;
        }
        args.options.append(arg);
        // The value is stored right behind its option, the pairing OutputFiles depends on. An
        // option at the very end has no value to take and is passed on alone.
        if (takes_value(arg) && i + 1 < argc)
            args.options.append(argv[++i]);
    }
    return args;
}

int exec(const TestClass &test_class, const char *program, const QList<QByteArray> &options,
         const QList<QByteArray> &names)
{
    // Owns the bytes that argv points into, so it must not change once the pointers are taken and
    // has to live until qExec() returns.
    QList<QByteArray> storage{program};
    storage << options << names;
    std::vector<char *> argv;
    for (QByteArray &arg : storage)
        argv.push_back(arg.data());
    // Ends the array as in main(); it is not part of the count, which comes from storage.
    argv.push_back(nullptr);
    const std::unique_ptr<QObject> object = test_class.make();
    return QTest::qExec(object.get(), int(storage.size()), argv.data());
}

void print_functions(const QMetaObject &meta)
{
    for (int i = 0; i < meta.methodCount(); ++i)
        if (is_test_function(meta.method(i)))
            std::printf("%s\n", meta.method(i).methodSignature().constData());
}

// QtTest prints the data tags of one class and exits: each class prints its own
// in a run of this program of its own.
int print_data_tags(const std::vector<TestClass> &classes, int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    int status = 0;
    for (const TestClass &test_class : classes) {
        // Text still buffered here would otherwise appear after the child's output, which goes
        // straight to the same channels.
        std::fflush(stdout);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Leaves the child with a single class, so it passes the size() > 1 test in run() and lets
        // QtTest print the tags instead of starting children again.
        env.insert(QStringLiteral("VD_TEST_CLASS"), QString::fromLatin1(test_class.meta->className()));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), arguments);
        // Waits without a time limit. A child that cannot start, crashes or returns nonzero makes
        // the whole listing fail, but the remaining classes still print theirs.
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            status = 1;
    }
    return status;
}

// Where each "-o file[,format]" of several classes goes: a file per class, joined
// into the named file in class order once all have run ("-" is standard output).
class OutputFiles
{
public:
    OutputFiles(const QList<QByteArray> &options, bool several)
    {
        // With a single class m_targets stays empty, so the options pass through unchanged, QtTest
        // writes the named file itself and join() has nothing to do. Both "-" and "-,format" mean
        // standard output and need no joining.
        for (qsizetype i = 0; several && i + 1 < options.size(); ++i)
            if (options[i] == "-o" && !options[i + 1].startsWith("-,") && options[i + 1] != "-")
                m_targets.append(i + 1);
    }

    QList<QByteArray> options_for(QList<QByteArray> options, int class_index)
    {
        for (const qsizetype at : std::as_const(m_targets)) {
            const QByteArray value = options[at];
            const qsizetype comma = value.indexOf(',');
            const QByteArray part = QFile::encodeName(m_dir.filePath(QStringLiteral("%1_%2").arg(at).arg(class_index)));
            // Only the file name is replaced and the format is kept: for options "-o" and
            // "r.xml,xml", class 2 gets "1_2,xml" in the temporary folder, 1 being the index of
            // the value.
            options[at] = comma < 0 ? part : QByteArray(part + value.mid(comma));
            m_parts[at].append(part);
        }
        return options;
    }

    // Nonzero when a named file could not be written.
    int join(const QList<QByteArray> &options)
    {
        int status = 0;
        for (const qsizetype at : std::as_const(m_targets)) {
            const QByteArray value = options[at];
            QFile target(QFile::decodeName(value.left(value.indexOf(',') < 0 ? value.size() : value.indexOf(','))));
            if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                std::fprintf(stderr, "Cannot write '%s'.\n", qPrintable(target.fileName()));
                status = 1;
                // The other named files are still joined, and the nonzero status reaches the
                // program's result.
                continue;
            }
            for (const QByteArray &part : std::as_const(m_parts[at])) {
                QFile file(QFile::decodeName(part));
                if (file.open(QIODevice::ReadOnly))
                    target.write(file.readAll());
            }
        }
        return status;
    }

private:
    QList<qsizetype> m_targets; // indexes of the values of "-o" that name files
    std::map<qsizetype, QList<QByteArray>> m_parts;
    // Deletes the parts along with this object, so join() has to run before it goes.
    QTemporaryDir m_dir;
};

} // namespace

int run(int argc, char **argv, std::initializer_list<TestClass> listed)
{
    std::vector<TestClass> classes(listed);
    if (argc == 2 && qstrcmp(argv[1], "-classes") == 0) {
        for (const TestClass &test_class : classes)
            std::printf("%s\n", test_class.meta->className());
        return 0;
    }
    const QByteArray only = qgetenv("VD_TEST_CLASS");
    if (!only.isEmpty()) {
        // A name that matches no class is an error, which also guarantees that front() below has
        // an element when the variable is set.
        std::erase_if(classes, [&](const TestClass &c) { return only != c.meta->className(); });
        if (classes.empty()) {
            std::fprintf(stderr, "No test class '%s' in this program.\n", only.constData());
            return 1;
        }
    }
    const Arguments args = split(argc, argv);
    if (args.options.contains("-functions")) {
        for (const TestClass &test_class : classes)
            print_functions(*test_class.meta);
        return 0;
    }
    if (args.options.contains("-help") || args.options.contains("-perfcounterlist"))
        return exec(classes.front(), argv[0], args.options, {}); // QtTest prints and exits
    if (args.options.contains("-datatags") && classes.size() > 1)
        return print_data_tags(classes, argc, argv);

    // The names each class runs; none: all of its functions.
    std::vector<QList<QByteArray>> names(classes.size());
    for (const QByteArray &name : args.names) {
        bool found = false;
        // A name found in several classes runs in each of them.
        for (size_t i = 0; i < classes.size(); ++i)
            if (has_function(*classes[i].meta, name)) {
                names[i].append(name);
                found = true;
            }
        if (!found)
            names.front().append(name); // QtTest reports it
    }
    std::vector<size_t> running;
    for (size_t i = 0; i < classes.size(); ++i)
        if (args.names.isEmpty() || !names[i].isEmpty())
            running.push_back(i);

    OutputFiles outputs(args.options, running.size() > 1);
    int status = 0;
    // Results are combined bit by bit: nonzero if any class failed, but not a total, since 1 and 1
    // give 1.
    for (const size_t i : running)
        status |= exec(classes[i], argv[0], outputs.options_for(args.options, int(i)), names[i]);
    return status | outputs.join(args.options);
}

} // namespace vd_test
