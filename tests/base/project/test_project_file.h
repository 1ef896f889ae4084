#pragma once
#include <QObject>

class TestProjectLimits : public QObject
{
    Q_OBJECT
private slots:
    void readRefusesDeepJson_data();
    void readRefusesDeepJson();
    void writeRefusesWhatReadWouldRefuse_data();
    void writeRefusesWhatReadWouldRefuse();
};
