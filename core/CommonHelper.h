#pragma once

#include <QColor>
#include <QHostInfo>
#include <QMap>
#include <QObject>

#include <functional>

class QTimer;

// Holds the current project type (robot model code) and announces every set of it; runs delayed
// callbacks, tests internet reachability, and derives colours of a given brightness.
class CommonHelper : public QObject
{
    Q_OBJECT
public:
    static CommonHelper* getInstance();

    int getProjectType() const { return m_projectType; }
    void setProjectType(int type);

    void wait(int ms, std::function<void()> callback);
    void checkNetWorkOnline();

    static QColor colorWithBrightness(QColor color, int brightness);
    QString mapProjectTypeName(int type);

    // The host whose name lookup stands for internet reachability: the setting under
    // ReachabilityHostKey, else DefaultReachabilityHost.
    static const QString ReachabilityHostKey;
    static const QString DefaultReachabilityHost;
    static QString reachabilityHost();

    int pendingWaits() const { return m_waits.size(); }

signals:
    void projectTypeChanged(int p_type);
    void sigLookUpHostResult(bool);

private slots:
    void onTimeout();
    void onLookupHost(QHostInfo host);

private:
    CommonHelper() = default;

    int m_projectType = 0;
    QMap<QTimer*, std::function<void()>> m_waits;
};

int clamp(int value, int low, int high);
int intervalMap(int inLow, int inHigh, int outLow, int outHigh, int value);
