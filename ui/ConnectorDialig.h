#pragma once

#include "core/LanguageListener.h"
#include "net/Connector.h"

#include <QDialog>
#include <QPoint>
#include <QString>

#include <functional>

class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QPushButton;
class QTimer;

// The modal dialog through which the user links to the robot of the current project type: by
// cable (serial port or USB, by model) or through the robot's hotspot, whose name and password
// are asked for when none are stored. It creates the connector through the facade and starts the
// link, then shows a rotating spinner until its owner closes it; it never listens to the facade.
// Closed by the user while the spinner turns (Escape, the close button), it abandons the link:
// the facade drops the connector.
class ConnectorDialig : public QDialog, public LanguageListener
{
    Q_OBJECT
public:
    // Makes a chosen connection; by default the facade's Create followed by its linkToRobot.
    using LinkFunction = std::function<void(Net::CONNECT_TYPE type, const Net::Attribute_t& attributes)>;

    explicit ConnectorDialig(QWidget* parent = nullptr);

    void setProgressVisible(bool visible);
    void setSettingButtonVisible(bool visible);
    void startProgressAnimation();

    // Loads the stored hotspot name and password into the dialog.
    void readSsid();
    // Stores the name in the configuration and the password in the credential store.
    static void saveSsid(QString ssid, QString pwd);

    void languageChanged(LanguageChanger* changer) override;

    // What the project type means for the connection.
    static Net::CONNECT_TYPE wiredConnectType(int projectType);
    static bool isWiredOnly(int projectType);
    static bool hasHotspotSettings(int projectType);

    // The dialog's top-left corner in the primary screen's available area: centred in it.
    static QPoint placement(const QRect& available);

    // Replaces how every dialog makes its connection (tests record instead of linking); an
    // empty function puts the facade back.
    static void setLinkFunction(LinkFunction function);

    // Closing the dialog while connecting abandons the link.
    void done(int result) override;

    static constexpr int Width = 575;
    static constexpr int Height = 356;
    static constexpr int ProgressIntervalMs = 50;

public slots:
    void onCloseButtonClicked();
    void onWireButtonClicked();
    void onWirelessButtonClicked();
    void onProgressTimeout();
    void onSettingButtonClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void retranslate();
    void setChoosingWidgetsVisible(bool visible);
    // Runs the credentials dialog; on acceptance takes and stores its entries.
    bool askForSsid();

    QString m_ssid;
    QString m_pwd;
    QWidget* m_pBackground = nullptr;
    QPushButton* m_pCloseButton = nullptr;
    QLabel* m_pTitleLabel = nullptr;
    QLabel* m_pLine = nullptr;
    QPushButton* m_pWireButton = nullptr;
    QPushButton* m_pWirelessButton = nullptr;
    QLabel* m_pWireLabel = nullptr;
    QLabel* m_pWirelessLabel = nullptr;
    QWidget* m_pProgressBackground = nullptr;
    QWidget* m_pProgressImage = nullptr;
    QPushButton* m_pSettingButton = nullptr;
    QGraphicsScene* m_pScene = nullptr;
    QGraphicsView* m_pProgressView = nullptr;
    QTimer* m_pProgressTimer = nullptr;
    float m_fRotationStep = 10.0f;
    // A link was started and its owner has not yet reported it made or failed.
    bool m_bLinking = false;
};
