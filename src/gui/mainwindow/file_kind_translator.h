#pragma once
// The file-kind texts of Qt's file picker ("Folder", "Drive"...) in Spanish:
// Qt asks for them in the context "QAbstractFileIconProvider", which the
// Debian catalogue qtbase_es.qm lacks. Answers nothing else, so the system's
// catalogue keeps every other text.
#include <QTranslator>

class FileKindTranslator : public QTranslator
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileKindTranslator)
public:
    explicit FileKindTranslator(QObject *parent = nullptr);

    QString translate(const char *context, const char *source_text, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};
